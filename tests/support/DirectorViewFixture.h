// Fixture for tests that drive the director over a view of their own: the
// headless GL context, the director, an emptied release pool before and
// after, and the director ended (and its view gone) at the end.
#pragma once

#include "foundation/Director.h"
#include "foundation/ReleasePool.h"
#include "support/GLTestContext.h"

namespace gxtest {

// `View` is the test's GL view, constructed from a width and a height.
template <class View>
class DirectorViewTest : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        drain();
        director = gx::Director::getInstance();
    }

    void TearDown() override
    {
        director->end();
        director->mainLoop();
        drain();
        GLTest::TearDown();
    }

    static void drain() { gx::ReleasePoolStack::getInstance()->getCurrentPool()->clear(); }

    // A new view of the size, handed to the director (which keeps it).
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
