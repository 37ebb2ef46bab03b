// Sound files (libsndfile underneath): what a file holds and its samples,
// either as the bytes it stores or converted to signed 16-bit integers; and
// writing 16-bit samples into a new file.
//
// Objects of this file belong to the thread that made them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace host {

// What a sound file says of its samples.
struct SoundFileFormat {
    bool linearPcm = false;      // samples stored as plain integers or floats (not compressed or companded)
    bool floatingPoint = false;  // linear PCM in floats
    bool signedInteger = false;  // linear PCM in signed integers (8-bit data may be unsigned)
    bool bigEndian = false;      // the stored samples are big-endian
    int channels = 0;
    int bitsPerChannel = 0;  // of linear PCM; 0 for any other encoding
    int sampleRate = 0;
    std::int64_t frames = 0;  // as the file says; an estimate for compressed formats
};

class SoundFile {
public:
    SoundFile();
    ~SoundFile();
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    // Opens a file for reading, its type taken from its content. False, with
    // the reason in error(), when it cannot be opened or read as sound.
    bool open(const std::string& path);
    bool isOpen() const;
    void close();
    const SoundFileFormat& format() const { return _format; }
    const std::string& error() const { return _error; }

    // Reads the next bytes of linear PCM as the file stores them, at most
    // `bytes` (rounded down to whole frames). Returns the bytes read, always
    // whole frames (a frame the file ends inside is dropped): 0 at the end,
    // -1 on an error (the reason in error()).
    std::int64_t readBytes(void* destination, std::int64_t bytes);
    // Reads the next frames converted to signed 16-bit native-endian
    // integers, channels interleaved. Returns the frames read: 0 at the end,
    // -1 on an error.
    std::int64_t readFrames16(std::int16_t* destination, std::int64_t frames);

private:
    // What a read answered: its count, or -1 with the reason kept.
    std::int64_t readResult(std::int64_t read);

    struct Impl;
    std::unique_ptr<Impl> _impl;
    SoundFileFormat _format;
    std::string _error;
};

enum class SoundFileType {
    Wav16,   // RIFF WAVE, 16-bit little-endian PCM
    Mp3,     // MPEG-1 layer III
    Flac16,  // FLAC of 16-bit samples
};

// Writes `frames` frames of interleaved signed 16-bit samples (1 to 8
// channels) into a new file at `path`, replacing any file there. False,
// with the reason in *error, when it cannot be written.
bool writeSoundFile(const std::string& path, SoundFileType type, const std::int16_t* samples, std::int64_t frames,
                    int channels, int sampleRate, std::string* error = nullptr);

}  // namespace host
