#include "tools/resource-check/Check.h"

#include <algorithm>
#include <utility>

#include "host/PropertyList.h"

namespace rescheck {
namespace {

std::vector<std::pair<std::string, CheckFunction>>& registry()
{
    static std::vector<std::pair<std::string, CheckFunction>> checks;
    return checks;
}

}  // namespace

bool registerCheck(const char* name, CheckFunction check)
{
    registry().emplace_back(name, std::move(check));
    return true;
}

Problems runChecks(const Inputs& inputs, const std::vector<std::string>& only)
{
    Problems problems;
    for (const auto& [name, check] : registry()) {
        if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end())
            continue;
        check(inputs, problems);
    }
    return problems;
}

const std::string* stringEntry(const host::PlistNode& dict, const char* key)
{
    const host::PlistNode* node = dict.find(key);
    return node && node->kind == host::PlistNode::Kind::String ? &node->text : nullptr;
}

}  // namespace rescheck
