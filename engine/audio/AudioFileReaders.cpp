/*
 * Loads a whole sound file into memory as 8- or 16-bit PCM for OpenAL, and resolves relative names
 * to paths in the package. The file's extension decides between a reader that takes the stored
 * samples as they are and one that has the host decode to 16-bit frames. Both read in chunks until
 * a read returns zero, give up beyond kGSMaxDecodedBytes, and fill the output only after the last
 * read, so a failed load leaves it unchanged. Failures return false, with the reason in the error
 * string if the caller passed one.
 */
#include "audio/AudioFileReaders.h"

#include "host/Paths.h"
#include "host/SoundFile.h"

#include <AL/al.h>

#include <algorithm>

namespace GxSound {

namespace {

constexpr std::int64_t kReadChunkBytes = 256 * 1024;

bool fail(std::string* error, const std::string& reason)
{
    if (error != nullptr) *error = reason;
    return false;
}

// Relies on the four OpenAL constants being consecutive: 16-bit stereo adds 1 and 2 to
// AL_FORMAT_MONO8. Callers must already have limited the input to 8 or 16 bits and two channels.
int alFormat(int channels, int bits)
{
    int format = AL_FORMAT_MONO8;
    if (bits == 16) format += 1;       // AL_FORMAT_MONO16
    if (channels > 1) format += 2;     // AL_FORMAT_STEREO8 / AL_FORMAT_STEREO16
    return format;
}

// Room for what the header announces, within reason: the header may lie,
// and the vector grows when more is there.
size_t reservation(std::int64_t frames, std::int64_t bytesPerFrame)
{
    constexpr std::int64_t kMaxReservation = 16LL * 1024 * 1024;
    // This also keeps a zero frame size out of the division below.
    if (frames <= 0 || bytesPerFrame <= 0) return 0;
    // Comparing by division avoids overflow from a huge frame count. At 4 bytes a frame, anything
    // above 4194304 frames gets the 16 MiB cap.
    return static_cast<size_t>(frames > kMaxReservation / bytesPerFrame ? kMaxReservation : frames * bytesPerFrame);
}

std::string tooLong()
{
    return "decodes to more than " + std::to_string(kGSMaxDecodedBytes / (1024 * 1024)) + " MiB";
}

}  // namespace

bool GSLoadLinearPcmFile(const std::string& path, GSPcmData* out, std::string* error)
{
    host::SoundFile file;
    if (!file.open(path)) return fail(error, file.error());
    const host::SoundFileFormat& f = file.format();
    // Samples are not converted here beyond the 8-bit sign, so each layout OpenAL could not take
    // directly is turned down before reading.
    if (!f.linearPcm) return fail(error, "not linear PCM");
    if (f.floatingPoint) return fail(error, "floating-point samples");
    if (f.bigEndian) return fail(error, "big-endian samples");
    if (f.channels > 2) return fail(error, std::to_string(f.channels) + " channels (at most 2)");
    if (f.bitsPerChannel != 8 && f.bitsPerChannel != 16)
        return fail(error, std::to_string(f.bitsPerChannel) + "-bit samples (8 or 16 only)");

    // The header's size is a hint: read what is there, to the end.
    std::vector<std::uint8_t> bytes;
    bytes.reserve(reservation(f.frames, f.channels * (f.bitsPerChannel / 8)));
    const int bytesPerFrame = f.channels * (f.bitsPerChannel / 8);
    for (;;) {
        const size_t used = bytes.size();
        // At the limit, one more frame is tried: a file that ends exactly there is accepted, a
        // longer one is refused. The 4-byte probe holds the largest frame allowed, two 16-bit
        // channels.
        if (static_cast<std::int64_t>(used) >= kGSMaxDecodedBytes) {
            std::uint8_t probe[4];
            const std::int64_t more = file.readBytes(probe, bytesPerFrame);
            if (more == 0) break;
            return fail(error, more < 0 ? file.error() : tooLong());
        }
        const std::int64_t chunk = std::min(kReadChunkBytes, kGSMaxDecodedBytes - static_cast<std::int64_t>(used));
        bytes.resize(used + static_cast<size_t>(chunk));
        const std::int64_t read = file.readBytes(bytes.data() + used, chunk);
        if (read < 0) return fail(error, file.error());
        // Drops the part of the chunk that was not filled. A short read does not end the loop;
        // only zero does.
        bytes.resize(used + static_cast<size_t>(read));
        if (read == 0) break;
    }
    if (f.bitsPerChannel == 8 && f.signedInteger) {
        // Flipping the top bit adds 128: -128 becomes 0, 0 becomes 128 and 127 becomes 255.
        for (std::uint8_t& b : bytes) b ^= 0x80;  // OpenAL takes 8-bit samples unsigned
    }
    out->bytes = std::move(bytes);
    out->format = alFormat(f.channels, f.bitsPerChannel);
    out->frequency = f.sampleRate;
    return true;
}

bool GSLoadConvertedAudioFile(const std::string& path, GSPcmData* out, std::string* error)
{
    host::SoundFile file;
    if (!file.open(path)) return fail(error, file.error());
    const host::SoundFileFormat& f = file.format();
    if (f.channels > 2) return fail(error, std::to_string(f.channels) + " channels (at most 2)");

    const std::int64_t bytesPerFrame = 2 * f.channels;
    const std::int64_t maxFrames = kGSMaxDecodedBytes / bytesPerFrame;
    // Limits here count frames, not bytes: a stereo chunk is 262144 / 4 = 65536 frames.
    const std::int64_t chunkFrames = kReadChunkBytes / bytesPerFrame;
    // Frame counts of compressed files are estimates: read to the end.
    std::vector<std::int16_t> samples;
    // reservation answers in bytes, while this vector counts 16-bit samples.
    samples.reserve(reservation(f.frames, bytesPerFrame) / sizeof(std::int16_t));
    std::int64_t frames = 0;
    for (;;) {
        if (frames >= maxFrames) {
            std::int16_t probe[2];
            const std::int64_t more = file.readFrames16(probe, 1);
            if (more == 0) break;
            return fail(error, more < 0 ? file.error() : tooLong());
        }
        const std::int64_t want = std::min(chunkFrames, maxFrames - frames);
        // The vector is sized in samples, so frame counts are multiplied by the channels here and
        // in the read offset.
        samples.resize(static_cast<size_t>((frames + want) * f.channels));
        const std::int64_t read = file.readFrames16(samples.data() + frames * f.channels, want);
        if (read < 0) return fail(error, file.error());
        frames += read;
        samples.resize(static_cast<size_t>(frames * f.channels));
        if (read == 0) break;
    }
    // Both buffers exist during this copy, so the peak is about twice the decoded size.
    out->bytes.resize(samples.size() * sizeof(std::int16_t));
    std::copy(reinterpret_cast<const std::uint8_t*>(samples.data()),
              reinterpret_cast<const std::uint8_t*>(samples.data()) + out->bytes.size(), out->bytes.begin());
    out->format = f.channels < 2 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    out->frequency = f.sampleRate;
    return true;
}

bool GSNeedsConversion(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    // The folder is cut off first, so the dot in "a.b/click" is not taken for an extension.
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    // Names such as "click", ".wav" and "click." have no usable extension and go to the linear
    // reader.
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return false;
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return extension != "wav";
}

// The choice rests on the name alone, with no second attempt: a "wav" holding compressed audio
// fails as not linear PCM.
bool GSLoadAudioFileForOpenAL(const std::string& path, GSPcmData* out, std::string* error)
{
    return GSNeedsConversion(path) ? GSLoadConvertedAudioFile(path, out, error)
                                   : GSLoadLinearPcmFile(path, out, error);
}

// Empty and absolute paths come back unchanged. "sfx/click.wav" is looked up as folder "sfx" and
// name "click.wav"; if the lookup gives nothing, the relative path itself is returned.
std::string GSUtilities::fullPathFromRelativePath(const std::string& relativePath)
{
    if (relativePath.empty() || relativePath[0] == '/') return relativePath;
    const size_t slash = relativePath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : relativePath.substr(0, slash);
    const std::string name = slash == std::string::npos ? relativePath : relativePath.substr(slash + 1);
    const std::string inPackage = host::pathForResource(folder, name);
    return inPackage.empty() ? relativePath : inPackage;
}

}  // namespace GxSound
