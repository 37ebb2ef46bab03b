// The argument and environment arrays posix_spawn and exec take: pointers to
// the strings, ending with a null pointer. The strings must outlive the array.
#pragma once

#include <string>
#include <vector>

namespace gxtest {

inline std::vector<char*> nullTerminated(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string& each : strings)
        pointers.push_back(each.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace gxtest
