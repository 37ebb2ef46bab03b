#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

int main(int argc, char** argv) {
    // Mesa's software driver is unloaded at exit before the leak checker
    // runs, so what it keeps for the process would be reported without a
    // module name. Pinning it keeps its name for the suppressions.
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL);
    ::testing::InitGoogleTest(&argc, argv);
    // The shared GL context stays until the process ends: tearing it down
    // unloads the GL driver, whose own leftovers the leak checker would then
    // report without a module name to suppress them by.
    return RUN_ALL_TESTS();
}
