// The engine's debug console: it receives every logged line.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "foundation/Log.h"
#include "foundation/Ref.h"

namespace gx {

// The director makes one console and hands it to the log (setLogConsole).
// No connection is ever opened: the console never listens on a socket. It
// keeps a copy of each logged line only while debug-message forwarding is
// on, which it is not by default.
class Console : public Ref, public LogConsole {
public:
    Console();
    ~Console() override;

    // Called by the log for every line, from any thread.
    void queueDebugMessage(const std::string& message) override;

private:
    bool _sendDebugStrings = false;
    std::mutex _debugStringsMutex;
    std::vector<std::string> _debugStrings;
};

}  // namespace gx
