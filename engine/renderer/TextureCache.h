// Keeps each texture once, by key.
#pragma once

#include "foundation/Ref.h"

namespace gx {

// The director owns one cache: made in its init, destroyed in its reset
// after waitForQuit.
class TextureCache : public Ref {
public:
    TextureCache();
    ~TextureCache() override;

    // Stops the loader thread and waits for it to end; nothing when it was
    // never started.
    void waitForQuit();
};

}  // namespace gx
