#include "foundation/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>

#include "host/Log.h"

namespace gx {

namespace {
// Guards the console pointer and every hand-off to it, so that clearing the
// console waits for lines being handed over on other threads.
std::mutex s_consoleMutex;
LogConsole* s_console = nullptr;

constexpr size_t kInitialBufferSize = 16384;
const char kFormatErrorLine[] = "(format error)\n";

void emit(const char* line, size_t length)
{
    std::fwrite(line, 1, length, stdout);
    std::fflush(stdout);
    std::lock_guard<std::mutex> lock(s_consoleMutex);
    if (s_console)
        s_console->queueDebugMessage(std::string(line, length));
}
// host/ reports through this log from the start of the program on.
void logHostLine(const char* line)
{
    gx::log("%s", line);
}

const bool s_hostSinkSet = (host::setLogSink(&logHostLine), true);

}  // namespace

void setLogConsole(LogConsole* console)
{
    std::lock_guard<std::mutex> lock(s_consoleMutex);
    s_console = console;
}

LogConsole* getLogConsole()
{
    std::lock_guard<std::mutex> lock(s_consoleMutex);
    return s_console;
}

void log(const char* format, ...)
{
    size_t size = kInitialBufferSize;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
    if (!buffer)
        return;

    for (;;) {
        va_list args;
        va_start(args, format);
        int written = std::vsnprintf(buffer.get(), size, format, args);
        va_end(args);

        if (written < 0) {
            // An encoding error does not go away with a larger buffer.
            emit(kFormatErrorLine, sizeof(kFormatErrorLine) - 1);
            return;
        }
        size_t length = static_cast<size_t>(written);
        if (length + 2 > size) {
            // Room for the text, the newline and the terminator.
            size = length + 3;
            buffer.reset(new (std::nothrow) char[size]);
            if (!buffer)
                return;
            continue;
        }
        buffer[length] = '\n';
        buffer[length + 1] = '\0';
        emit(buffer.get(), length + 1);
        return;
    }
}

}  // namespace gx
