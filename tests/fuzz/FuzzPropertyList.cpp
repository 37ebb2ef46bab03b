// Property lists from outside (lesson data, sprite sheets, particle lists,
// the settings store): the host parser, its tree read back into values, and
// a tree that parsed written again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "host/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gxfuzz::prepareProcess();
    host::PlistNode root;
    std::string error;
    if (host::parsePropertyList(data, size, &root, &error)) {
        std::string again;
        host::serializePropertyList(root, host::PlistFormat::Xml, &again);
        host::serializePropertyList(root, host::PlistFormat::Binary, &again);
    }
    gx::ValueMap map = gxfuzz::valueMapOf(data, size);
    gxfuzz::endFrame();
    return 0;
}
