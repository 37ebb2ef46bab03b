// How the process's allocator hands memory back to the system.
#pragma once

#include <cstddef>

namespace host {

// Blocks of this size and above are mapped on their own and go back to the
// system when freed. It is below 64 KiB plus the allocator's header, the
// size of the blocks the software GL driver bins each frame's drawing into
// and frees when the frame is drawn, a few per frame.
constexpr std::size_t kOwnMappingThreshold = 64 * 1024;

// Sets the allocator's policy for a long-running process that makes and
// drops big blocks lesson after lesson and frame after frame (decoded
// images, the GL driver's copies of textures and render targets, its
// per-frame bins): every block of kOwnMappingThreshold bytes or more gets a
// mapping of its own, for the whole run. By default glibc maps only blocks
// of 128 KiB and more, and raises that threshold to the size of the biggest
// such block freed so far (a 4 MiB screenshot, after the first one); from
// then on those blocks come from the main heap, where the small long-lived
// blocks allocated between them keep the freed space from going back, and
// resident memory grows with every lesson played while the bytes in use
// stay flat. A MALLOC_MMAP_THRESHOLD_ set in the environment is kept. Call
// it once, first thing in main.
void setMemoryPolicy();

}  // namespace host
