// Fixed-function GL state blocks and the process-wide default block.
#pragma once

#include <cstdint>

#include "foundation/Ref.h"

namespace gx {

// Holds the process-wide default state block, which mirrors the GL state
// that the renderer has set.
class RenderState : public Ref {
public:
    class StateBlock : public Ref {
    public:
        // Override bits: set where the block differs from the engine's
        // defaults.
        enum : uint32_t {
            RS_DEPTH_WRITE = 16,
        };

        // A new autoreleased block with the default values, or null.
        static StateBlock* create();
        // The process-wide default block; null outside initialize/finalize.
        static StateBlock* getDefaultState();

        void setDepthWrite(bool enabled);
        bool isDepthWrite() const { return _depthWriteEnabled; }

        uint32_t getOverrideBits() const { return _bits; }

    private:
        friend class RenderState;
        StateBlock() = default;

        bool _depthWriteEnabled = false;
        uint32_t _bits = 0;
    };

    // Makes the default block when there is none (the director calls it at
    // init and restart).
    static void initialize();
    // Releases the default block (the director's reset).
    static void finalize();

protected:
    RenderState() = default;
};

}  // namespace gx
