// How the process's allocator hands memory back to the system.
#pragma once

#include <cstddef>

namespace host {

// Blocks of this size and above are mapped on their own and go back to the
// system when freed: pictures, textures and render targets, the GL
// driver's copies of them, sprite sheets, label bitmaps, file contents. It
// stays a page above the 64 KiB blocks the software GL driver bins each
// frame's drawing into (65,552 bytes and the allocator's header; several a
// frame, freed when the frame is drawn): mapping and unmapping those every
// frame costs the drawing thread far more than drawing the frame.
constexpr std::size_t kOwnMappingThreshold = 64 * 1024 + 4096;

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
// the driver's per-frame blocks where reusing them costs nothing. The engine's own
// big short-lived buffers are mapped apart from the heap anyway
// (gx::allocateBigBuffer). MALLOC_MMAP_THRESHOLD_ or MALLOC_TRIM_THRESHOLD_
// set in the environment is kept. Call it once, first thing in main.
void setMemoryPolicy();

// Gives the whole pages of the heap's freed memory back to the system
// (glibc's malloc_trim), wherever they lie. The driver's per-frame blocks
// stay in the heap, where small long-lived blocks made meanwhile settle in
// the space they leave; call this where a big piece of work has ended and
// freed what it held (a lesson player leaving), so that such space does not
// stay resident. It costs a walk of the heap's free lists and, later, the
// faulting in of the pages used again.
void releaseFreeMemory();

}  // namespace host
