#include "Check.h"

#include <algorithm>
#include <utility>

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

}  // namespace rescheck
