// Name lookups answered by a list instead of the system's resolver, for the
// network sources of the video player (GStreamer's, which look names up
// through GLib): what libcurl's resolve list is to host::HttpSession.
#pragma once

#include <string>
#include <vector>

namespace host {

// Makes every later lookup of each name answer its address, for the rest of
// the process. Entries are "name:address" (an IPv4 or IPv6 address, which
// may hold colons itself); names compare without case. Other names are
// looked up as before. False, changing nothing, when an entry is malformed.
bool overrideNameLookups(const std::vector<std::string>& entries);

}  // namespace host
