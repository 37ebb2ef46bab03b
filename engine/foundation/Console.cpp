#include "foundation/Console.h"

namespace gx {

Console::Console() = default;

Console::~Console() = default;

void Console::queueDebugMessage(const std::string& message)
{
    std::lock_guard<std::mutex> lock(_debugStringsMutex);
    if (_sendDebugStrings)
        _debugStrings.push_back(message);
}

}  // namespace gx
