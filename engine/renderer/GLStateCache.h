// The GL state cache: skips GL calls that would change nothing.
#pragma once

namespace gx {
namespace GL {

// Forgets every cached binding and resets the director's matrix stacks (the
// director's reset calls it).
void invalidateStateCache();

}  // namespace GL
}  // namespace gx
