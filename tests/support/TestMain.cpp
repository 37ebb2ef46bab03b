#include "support/GLTestContext.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The shared GL context stays until the process ends (host::Surface keeps
    // the GL driver loaded for the process in any case).
    return RUN_ALL_TESTS();
}
