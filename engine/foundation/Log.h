// The engine's diagnostic output.
#pragma once

#include <string>

namespace gx {

// What the log hands every line to besides standard output: the director's
// debug console implements it.
class LogConsole {
public:
    virtual ~LogConsole() = default;
    // Receives one formatted line, with its trailing newline. May be called
    // from any thread.
    virtual void queueDebugMessage(const std::string& message) = 0;
};

// Sets the console that receives every logged line (null for none). The
// director sets it once the console exists and clears it before the console
// is deleted.
void setLogConsole(LogConsole* console);
LogConsole* getLogConsole();

// Formats printf-style, appends "\n", writes the line to standard output,
// flushes, and hands the line to the log console when one is set. Callable
// from any thread. Never pass outside text as the format: log it with "%s".
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace gx
