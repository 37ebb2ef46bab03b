/*
 * Formats a message printf-style and passes it as one line to the sink held in an atomic pointer,
 * or to standard error while that is null.
 */
#include "host/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace host {

namespace {

std::atomic<LogSink> s_sink{nullptr};

}  // namespace

void setLogSink(LogSink sink)
{
    s_sink.store(sink);
}

LogSink getLogSink()
{
    return s_sink.load();
}

void log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring pass uses up its va_list, so it gets a copy and the writing pass the original.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line;
    if (length < 0) {
        line = "(format error)";
    } else {
        line.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(&line[0], line.size(), format, args);
        line.resize(static_cast<size_t>(length));
    }
    va_end(args);

    // Loaded once, so that a sink cleared by another thread cannot turn null between test and
    // call.
    if (LogSink sink = s_sink.load())
        sink(line.c_str());
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

std::string loggable(const std::string& text)
{
    std::string out = text.substr(0, 512);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
            c = '?';
    return out;
}

}  // namespace host
