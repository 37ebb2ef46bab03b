// Image files made in memory for the image tests and the fuzz seeds: JPEG,
// TIFF and WebP through their libraries, and the GPU texture containers
// (PowerVR versions 2 and 3, PKM, DDS, KTX) with hand-built headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gxtest {

using Bytes = std::vector<uint8_t>;

Bytes readFile(const std::string& path);
void writeFile(const std::string& path, const Bytes& bytes);

// Packed rows, top row first: 3 bytes per pixel, or 1 when grey.
Bytes encodeJpeg(int width, int height, bool grey, const Bytes& pixels, int quality = 95);
// A TIFF of 8-bit samples (3 or 4 per pixel; the fourth unassociated alpha),
// one row per strip, uncompressed.
Bytes encodeTiff(int width, int height, int samples, const Bytes& pixels);
// 3 bytes per pixel, or 4 with alpha.
Bytes encodeWebpLossless(int width, int height, bool alpha, const Bytes& pixels);

// A TGA file: the 18-byte header, then the pixel bytes.
Bytes tgaFile(uint8_t type, int width, int height, uint8_t depth, const Bytes& pixels);

// Little- and big-endian numbers written into a buffer.
void putLE32(Bytes& b, size_t at, uint32_t v);
void putLE64(Bytes& b, size_t at, uint64_t v);
void putBE16(Bytes& b, size_t at, int v);

// PowerVR version 2: the 52-byte header (pixel format code, data length)
// and the payload.
Bytes pvrV2(uint32_t width, uint32_t height, uint32_t code, uint32_t dataLength, const Bytes& payload);
Bytes pvrV2(uint32_t width, uint32_t height, uint32_t code, const Bytes& payload);

constexpr uint64_t kV3Rgba8888 = 0x0808080861626772ULL;
constexpr uint64_t kV3Bgra8888 = 0x0808080861726762ULL;

// PowerVR version 3: header, metadata, payload.
Bytes pvrV3(uint64_t format, uint32_t width, uint32_t height, uint32_t mipmaps, const Bytes& payload,
            uint32_t flags = 0, const Bytes& metadata = {}, uint32_t metadataLength = UINT32_MAX);
// PKM 1.0 (ETC1).
Bytes pkm(int encodedWidth, int encodedHeight, int width, int height, const Bytes& blocks);
// DDS with a FourCC pixel format.
Bytes dds(uint32_t width, uint32_t height, uint32_t mipmaps, const char* fourCC, const Bytes& payload);

constexpr uint32_t kAtcRgb = 0x8C92;
constexpr uint32_t kAtcExplicitAlpha = 0x8C93;

// A KTX file whose levels each follow their own 4-byte size.
Bytes ktx(uint32_t internalFormat, uint32_t width, uint32_t height, uint32_t mipmaps, const Bytes& keyValue,
          const std::vector<Bytes>& levels, uint32_t keyValueLength = UINT32_MAX);

}  // namespace gxtest
