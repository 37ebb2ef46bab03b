// gxz: packs one file into a GXZ container.
//
//   gxz <input> <output>
//
// Typical use: gxz Sheet.pvr Sheet.pvr.gxz

#include <cstdio>
#include <string>

#include "tools/gxz/GxzWriter.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <input> <output>\n", argc > 0 ? argv[0] : "gxz");
        return 2;
    }
    std::string error;
    if (!gxz::writeContainerFile(argv[1], argv[2], &error)) {
        std::fprintf(stderr, "gxz: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
