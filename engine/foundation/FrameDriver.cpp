/*
 * Holds the single process-wide driver pointer, null until set and never deleted here.
 */
#include "foundation/FrameDriver.h"

namespace gx {

namespace {

FrameDriver* s_frameDriver = nullptr;

}  // namespace

void setFrameDriver(FrameDriver* driver)
{
    s_frameDriver = driver;
}

FrameDriver* getFrameDriver()
{
    return s_frameDriver;
}

}  // namespace gx
