#include "platform/Application.h"

namespace gx {

namespace {
Application* s_sharedApplication = nullptr;
}

Application::Application()
{
    s_sharedApplication = this;
}

Application::~Application()
{
    if (s_sharedApplication == this)
        s_sharedApplication = nullptr;
}

Application* Application::getInstance()
{
    return s_sharedApplication;
}

void Application::setAnimationInterval(float /*interval*/)
{
    // The frame driver comes with the platform's application loop.
}

void Application::setAnimationInterval(float interval, SetIntervalReason /*reason*/)
{
    setAnimationInterval(interval);
}

}  // namespace gx
