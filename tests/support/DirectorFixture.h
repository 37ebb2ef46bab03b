// The fixture of every test that drives a director: the headless GL context
// (the director's frame clears through the renderer), a fresh director per
// test with the release pool emptied first, and the director ended, with its
// view and scenes, at the end.
#pragma once

#include "foundation/Director.h"
#include "foundation/ReleasePool.h"
#include "support/GLTestContext.h"
#include "support/TestGLView.h"

namespace gxtest {

class DirectorFixture : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        if (HasFatalFailure())
            return;
        drain();
        director = gx::Director::getInstance();
    }

    void TearDown() override
    {
        drain();
        endDirector();
        drain();
        GLTest::TearDown();
    }

    // Releases everything autoreleased so far.
    static void drain() { gx::ReleasePoolStack::getInstance()->getCurrentPool()->clear(); }

    // One frame of `dt` seconds: update, clear, the running scene's passes.
    void frame(float dt = 1.0f / 60.0f) { director->mainLoop(dt); }

    // Ends the director and runs the tick that purges it (its reset, its
    // view's end); the next Director::getInstance makes a new one.
    void endDirector()
    {
        if (director) {
            director->end();
            director->mainLoop();
            director = nullptr;
        }
    }

    // A new view of width x height (constructed from the two), handed to the
    // director, which keeps it.
    template <class View = TestGLView>
    View* setView(float width, float height)
    {
        auto* view = new View(width, height);
        director->setOpenGLView(view);
        view->release();
        return view;
    }

    gx::Director* director = nullptr;
};

}  // namespace gxtest
