/*
 * Holds the process-wide current view and a counter that moves with every change, so cached
 * per-pass values can be checked by number.
 */
#include "renderer/RenderView.h"

namespace gx {

namespace {

RenderView* s_currentView = nullptr;
uint64_t s_passGeneration = 0;

}  // namespace

RenderView* RenderView::getCurrent()
{
    return s_currentView;
}

void RenderView::setCurrent(RenderView* view)
{
    s_currentView = view;
    ++s_passGeneration;
}

uint64_t RenderView::getPassGeneration()
{
    return s_passGeneration;
}

RenderView::~RenderView()
{
    if (s_currentView == this)
        setCurrent(nullptr);
}

}  // namespace gx
