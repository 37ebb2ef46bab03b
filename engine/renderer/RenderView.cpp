#include "renderer/RenderView.h"

namespace gx {

namespace {

RenderView* s_currentView = nullptr;

}  // namespace

RenderView* RenderView::getCurrent()
{
    return s_currentView;
}

void RenderView::setCurrent(RenderView* view)
{
    s_currentView = view;
}

RenderView::~RenderView()
{
    if (s_currentView == this)
        s_currentView = nullptr;
}

}  // namespace gx
