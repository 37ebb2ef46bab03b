// Writing a whole file so that a failure or a crash never leaves a broken one.
#pragma once

#include <cstddef>
#include <string>

namespace host {

// Replaces the file at `path` with `size` bytes. The bytes go to a new file
// beside it (created with `mode`, less the umask), which is flushed to disk
// and then renamed over the path: readers see the old file or the new one,
// never a part of either, and a failure (full disk, short write, failed
// close) leaves the old file as it was and no temporary file behind.
//
// A path that names something other than a regular file (a device, a pipe)
// is written in place, since it cannot be replaced.
//
// Returns false with a message in *error (when not null) on any failure.
// A failure to write names the path once: "cannot write <path>: <reason>"
// (or "cannot open" / "cannot replace"), never the temporary file.
bool writeFileAtomically(const std::string& path, const void* bytes, size_t size, unsigned mode = 0666,
                         std::string* error = nullptr);

// Removes the temporary files that writers of `path` killed midway left
// beside it: those whose writing process no longer runs. Temporaries of
// running processes (this one included) stay. Returns how many went.
int removeStaleTemporaries(const std::string& path);

}  // namespace host
