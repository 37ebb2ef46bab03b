/*
 * Stores each message under a mutex, which the queries take too, so threads may log while a test
 * looks.
 */
#include "support/LogCapture.h"

#include <algorithm>

namespace gxtest {

LogCapture::LogCapture() : _previous(gx::getLogConsole())
{
    gx::setLogConsole(this);
}

LogCapture::~LogCapture()
{
    // Restores the console seen at construction, so nested captures must end in reverse order.
    gx::setLogConsole(_previous);
}

void LogCapture::queueDebugMessage(const std::string& message)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _lines.push_back(message);
}

bool LogCapture::contains(const std::string& text) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return std::any_of(_lines.begin(), _lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

bool LogCapture::hasLine(const std::string& line) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Stored lines keep their newline, so "ready" is looked up as "ready\n".
    return std::find(_lines.begin(), _lines.end(), line + "\n") != _lines.end();
}

std::vector<std::string> LogCapture::lines() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Returns a copy, which later messages do not change.
    return _lines;
}

size_t LogCapture::count() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _lines.size();
}

}  // namespace gxtest
