// Turns the render commands that nodes queue into GL draws.
#pragma once

#include <cstdint>

#include "foundation/Types.h"

namespace gx {

// The director owns one renderer: it clears the frame with it, lets the
// running scene render through it and calls render once more at the end of
// every frame.
class Renderer {
public:
    Renderer();
    ~Renderer();

    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Called when the director gets its GL view; drawing starts from then on.
    void initGLView();
    bool isGLViewAssigned() const { return _isGLViewAssigned; }

    // Clears colour (to the clear colour) and depth, then turns depth writes
    // off.
    void clear();
    // Draws the commands queued since the last render and drops them.
    void render();

    const Color4F& getClearColor() const { return _clearColor; }

    // Statistics of the frame: the director zeroes them before the scene
    // renders and reads them for the statistics display.
    void clearDrawStats()
    {
        _drawnBatches = 0;
        _drawnVertices = 0;
    }
    void addDrawnBatches(int64_t number) { _drawnBatches += number; }
    void addDrawnVertices(int64_t number) { _drawnVertices += number; }
    int64_t getDrawnBatches() const { return _drawnBatches; }
    int64_t getDrawnVertices() const { return _drawnVertices; }

private:
    Color4F _clearColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool _isGLViewAssigned = false;
    int64_t _drawnBatches = 0;
    int64_t _drawnVertices = 0;
};

}  // namespace gx
