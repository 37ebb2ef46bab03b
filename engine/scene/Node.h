// The base of everything that is drawn or groups drawn things.
#pragma once

#include "foundation/Ref.h"

namespace gx {

// A node is entered when its scene starts running (onEnter, then
// onEnterTransitionDidFinish once the scene is fully shown) and exited when
// it stops (onExitTransitionDidStart, then onExit); cleanup stops what the
// node has scheduled.
class Node : public Ref {
public:
    // A new autoreleased node, or null.
    static Node* create();

    ~Node() override;

    virtual bool init();

    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    virtual void cleanup();

    // The per-frame update, when scheduled.
    virtual void update(float delta);

    // Between onEnter and onExit.
    bool isRunning() const { return _running; }

protected:
    Node();

    bool _running = false;
    // Set by onEnterTransitionDidFinish, cleared by onEnter.
    bool _isTransitionFinished = false;
};

}  // namespace gx
