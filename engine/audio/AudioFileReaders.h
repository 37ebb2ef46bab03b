// Sound files into PCM for OpenAL: the reader for files that already hold
// linear PCM (WAV) and the converting reader for every other format (MP3,
// AIFF, FLAC, Ogg ...), and the choice between them by the name's extension.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace GxSound {

// The most bytes of PCM a file may decode to (about 12 minutes of 44.1 kHz
// stereo): a longer sound is refused rather than filling the memory.
constexpr std::int64_t kGSMaxDecodedBytes = 128LL * 1024 * 1024;

// Decoded sound, ready for alBufferData.
struct GSPcmData {
    std::vector<std::uint8_t> bytes;
    int format = 0;     // AL_FORMAT_MONO8, AL_FORMAT_MONO16, AL_FORMAT_STEREO8 or AL_FORMAT_STEREO16
    int frequency = 0;  // frames per second
    int size() const { return static_cast<int>(bytes.size()); }
};

// Each reader fills `out` and answers true, or answers false with the reason
// in *error (when given). They log nothing.

// A file holding little-endian linear PCM of 8 or 16 bits in one or two
// channels, read as stored (8-bit data comes out unsigned, as OpenAL takes
// it). The size is what could be read.
bool GSLoadLinearPcmFile(const std::string& path, GSPcmData* out, std::string* error = nullptr);

// Any sound file of one or two channels, decoded to signed 16-bit native
// samples at the file's own rate, read to its end.
bool GSLoadConvertedAudioFile(const std::string& path, GSPcmData* out, std::string* error = nullptr);

// The reader for the path: "wav" in any case, or no extension, goes to the
// linear-PCM reader, any other extension to the converting one.
bool GSLoadAudioFileForOpenAL(const std::string& path, GSPcmData* out, std::string* error = nullptr);

// Whether the extension of a path's last component is present and differs
// from "wav" in any case.
bool GSNeedsConversion(const std::string& path);

class GSUtilities {
public:
    // An absolute or empty path as it is; otherwise the file of that name in
    // the application package (its folder, then the name), or the path as
    // given when the package has none.
    static std::string fullPathFromRelativePath(const std::string& relativePath);
};

}  // namespace GxSound
