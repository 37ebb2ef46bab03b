// Collects the engine's log lines while it exists (lines keep their
// trailing newline). Installs itself as the log console and puts the
// previous one back when it goes.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/Log.h"

namespace gxtest {

class LogCapture : public gx::LogConsole {
public:
    LogCapture();
    ~LogCapture() override;
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void queueDebugMessage(const std::string& message) override;

    // Whether some line contains `text`.
    bool contains(const std::string& text) const;
    // Whether some line reads exactly `line` (its newline aside).
    bool hasLine(const std::string& line) const;
    // The lines so far, oldest first.
    std::vector<std::string> lines() const;
    size_t count() const;

private:
    gx::LogConsole* _previous;
    mutable std::mutex _mutex;
    std::vector<std::string> _lines;
};

}  // namespace gxtest
