// Where host/ reports what goes wrong: through the sink the engine sets (its
// log), one line at a time.
#pragma once

#include <string>

namespace host {

// Receives one line, without its newline. May be called from any thread.
using LogSink = void (*)(const char* line);

// Sets the sink (null: standard error, which is what a program without the
// engine gets). The engine's log sets itself when the program starts.
void setLogSink(LogSink sink);
LogSink getLogSink();

// Formats printf-style and hands the line to the sink, in the house form
// "Class: message". Callable from any thread. Never pass outside text as the
// format: log it with "%s".
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Outside text (an address, a server's words) as a log line may show it: at
// most 512 bytes, and every byte that is not printable ASCII as '?', so that
// it can neither steer the terminal nor begin a line of its own.
std::string loggable(const std::string& text);

}  // namespace host
