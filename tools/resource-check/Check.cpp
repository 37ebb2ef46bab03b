/*
 * Keeps the list of named checks and runs them, and reads single entries out of property list
 * dictionaries for them. Checks enter the list during static initialisation; runChecks later calls
 * them in that order, and they all add to one Problems object. The entry readers turn a missing
 * key into null, an empty text, 0 or false.
 */
#include "tools/resource-check/Check.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "host/PropertyList.h"

namespace rescheck {
namespace {

std::vector<std::pair<std::string, CheckFunction>>& registry()
{
    // Built on the first call, so a check file's initialiser can register whichever source file is
    // initialised first.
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
        // An empty `only` selects all checks; a name that matches none is passed over silently.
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

std::string textEntry(const host::PlistNode& dict, const char* key)
{
    const std::string* entry = stringEntry(dict, key);
    return entry ? *entry : std::string();
}

long integerEntry(const host::PlistNode& dict, const char* key)
{
    const host::PlistNode* v = dict.find(key);
    if (!v)
        return 0;
    if (v->kind == host::PlistNode::Kind::Integer)
        return long(v->integer);
    if (v->kind == host::PlistNode::Kind::Real)
        return long(v->real);
    if (v->kind == host::PlistNode::Kind::String)
        return std::atol(v->text.c_str());
    return 0;
}

bool flagEntry(const host::PlistNode& dict, const char* key)
{
    const host::PlistNode* v = dict.find(key);
    if (!v)
        return false;
    if (v->kind == host::PlistNode::Kind::Boolean)
        return v->boolean;
    if (v->kind == host::PlistNode::Kind::Integer)
        return v->integer != 0;
    // Other texts count as true, the empty one included.
    if (v->kind == host::PlistNode::Kind::String)
        return v->text != "0" && v->text != "false";
    return false;
}

}  // namespace rescheck
