// Writes GXZ containers: a 16-byte big-endian header ("GXZ!", compression
// type 0, version, reserved, uncompressed length) followed by the zlib
// stream of the content. The engine reads them with
// gx::ZipUtils::inflateGXZBuffer.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace gxz {

// The version written into new containers.
constexpr unsigned VERSION = 2;

// Packs size bytes of content into a container, compressed at a zlib level
// from 1 (fastest) to 9 (smallest). Fails, with a message in *error when
// error is not null, for empty content, content larger than the engine
// reads, a level out of range, or a zlib failure.
bool makeContainer(const unsigned char* data, size_t size, std::vector<unsigned char>& out,
                   std::string* error = nullptr, int level = 9);

// Reads inputPath whole and writes its container to outputPath. The output
// is written beside it under a temporary name and renamed into place, so a
// failed run leaves no partial file and keeps an older output intact.
bool writeContainerFile(const std::string& inputPath, const std::string& outputPath, std::string* error = nullptr);

}  // namespace gxz
