// How the process's allocator hands memory back to the system.
#pragma once

#include <cstddef>

namespace host {

// Blocks of this size and above are mapped on their own and go back to the
// system when freed: pictures, textures and render targets, the GL
// driver's copies of them, sprite sheets. It stays above the 64 KiB blocks
// the software GL driver bins each frame's drawing into (many a frame, freed
// when the frame is drawn): mapping those afresh every frame would fault in
// their pages every frame.
constexpr std::size_t kOwnMappingThreshold = 256 * 1024;

// Free memory at the top of the heap is kept up to this size instead of
// being given back at once. The driver's bins of one frame are freed
// together and asked for again by the next; given back and taken again each
// frame, their pages would be faulted in anew every frame. glibc's default
// is 128 KiB, raised only as big mapped blocks are freed.
constexpr std::size_t kKeptTopOfHeap = 32 * 1024 * 1024;

// Sets the allocator's policy for a long-running process that makes and
// drops big blocks lesson after lesson and frame after frame. By default
// glibc maps only blocks of 128 KiB and more on their own, and raises that
// threshold to the size of the biggest such block freed so far (a 4 MiB
// screenshot's texture, after the first one); from then on those blocks
// come from the main heap, where the small long-lived blocks allocated
// between them keep the freed space from going back, and resident memory
// grows with every lesson played while the bytes in use stay flat. Fixed
// thresholds keep big blocks out of the heap for the whole run and leave
// the per-frame blocks where reusing them costs nothing. The engine's own
// big short-lived buffers are mapped apart from the heap anyway
// (gx::allocateBigBuffer). MALLOC_MMAP_THRESHOLD_ or MALLOC_TRIM_THRESHOLD_
// set in the environment is kept. Call it once, first thing in main.
void setMemoryPolicy();

}  // namespace host
