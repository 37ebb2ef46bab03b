/*
 * Reads sound files through libsndfile and writes 16-bit samples into new ones. open() fills
 * _format, and its linearPcm flag decides whether readBytes() may hand out the stored bytes;
 * readFrames16() has the library decode and convert, whatever the encoding. Both advance the same
 * position in the file and pass the library's counts through readResult(), which turns a failure
 * into -1 with the reason in _error. writeSoundFile() stands apart and opens and closes its own
 * handle within one call.
 */
#include "host/SoundFile.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace host {

namespace {

bool cpuIsBigEndian()
{
    // The value 1 has its set bit in the low byte. A little-endian CPU stores that byte first, so
    // `first` is 1; a big-endian one gives 0.
    const std::uint16_t probe = 1;
    std::uint8_t first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 0;
}

// Containers whose samples are coded, whatever sample size they announce.
bool codedContainer(int major)
{
    // FLAC, for one, announces a PCM subtype such as 16-bit, yet its raw bytes are compressed and
    // cannot be handed out as samples.
    return major == SF_FORMAT_FLAC || major == SF_FORMAT_OGG || major == SF_FORMAT_MPEG;
}

// With a null file, libsndfile reports why the last open failed, which is the only source when
// sf_open returned no handle.
std::string sndfileError(SNDFILE* file)
{
    const char* message = sf_strerror(file);
    return message != nullptr && message[0] != '\0' ? message : "unknown error";
}

}  // namespace

struct SoundFile::Impl {
    SNDFILE* file = nullptr;
    SF_INFO info{};
    int bytesPerFrame = 0;  // of linear PCM as stored
    // The start of a frame that the last raw read ended inside, handed out
    // with its rest at the next read (and dropped at the end of the file).
    std::vector<unsigned char> partialFrame;
};

SoundFile::SoundFile() : _impl(std::make_unique<Impl>()) {}

SoundFile::~SoundFile() { close(); }

bool SoundFile::isOpen() const { return _impl->file != nullptr; }

// May be called repeatedly, as the handle is nulled after closing. _error is left alone, so the
// reason for an earlier failure can still be read.
void SoundFile::close()
{
    if (_impl->file != nullptr) sf_close(_impl->file);
    _impl->file = nullptr;
    _impl->bytesPerFrame = 0;
    _impl->partialFrame.clear();
    _format = SoundFileFormat();
}

bool SoundFile::open(const std::string& path)
{
    // Closing first means a failed open leaves the object closed with an empty format, not still
    // on the previous file.
    close();
    _error.clear();
    if (path.empty()) {
        _error = "no file name";
        return false;
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        struct stat status {};
        _error = sndfileError(nullptr);
        // Looked at only after a failure, to choose the message. A directory or a device counts as
        // "no such file" too.
        if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            _error = "no such file";
        else if (_error.find("does not exist") != std::string::npos)
            _error = "not a sound file that can be read";  // libsndfile's words for a file it cannot make out
        return false;
    }
    // A channel count of 0 would make the frame size 0, and readBytes() divides by it.
    if (info.channels <= 0 || info.samplerate <= 0) {
        sf_close(file);
        _error = "no channels or no sample rate";
        return false;
    }
    // The object owns the handle from here on; the exits above had to close it themselves.
    _impl->file = file;
    _impl->info = info;

    SoundFileFormat format;
    format.channels = info.channels;
    format.sampleRate = info.samplerate;
    format.frames = info.frames;
    const int major = info.format & SF_FORMAT_TYPEMASK;
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    int bits = 0;
    switch (subtype) {
    case SF_FORMAT_PCM_S8: bits = 8; format.signedInteger = true; break;
    case SF_FORMAT_PCM_U8: bits = 8; break;
    case SF_FORMAT_PCM_16: bits = 16; format.signedInteger = true; break;
    case SF_FORMAT_PCM_24: bits = 24; format.signedInteger = true; break;
    case SF_FORMAT_PCM_32: bits = 32; format.signedInteger = true; break;
    case SF_FORMAT_FLOAT: bits = 32; format.floatingPoint = true; break;
    case SF_FORMAT_DOUBLE: bits = 64; format.floatingPoint = true; break;
    default: break;
    }
    // bits is still 0 for compressed and companded subtypes, so these keep linearPcm false and
    // bitsPerChannel 0.
    if (bits != 0 && !codedContainer(major)) {
        format.linearPcm = true;
        format.bitsPerChannel = bits;
        const bool swapped = sf_command(file, SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) == SF_TRUE;
        // The library says whether the stored order differs from the CPU's. On a little-endian CPU
        // a needed swap means big-endian data; on a big-endian CPU it is the lack of one that
        // does.
        format.bigEndian = swapped != cpuIsBigEndian();
        // 16-bit stereo gives 16 / 8 * 2 = 4 bytes.
        _impl->bytesPerFrame = bits / 8 * info.channels;
    } else {
        // The switch may have set this for a coded container such as FLAC, but it describes linear
        // PCM only.
        format.signedInteger = false;
    }
    _format = format;
    return true;
}

std::int64_t SoundFile::readBytes(void* destination, std::int64_t bytes)
{
    if (_impl->file == nullptr || !_format.linearPcm) {
        _error = "not linear PCM";
        return -1;
    }
    const std::int64_t frame = _impl->bytesPerFrame;
    // With 4-byte frames a request for 10 bytes becomes 8. A request smaller than one frame
    // returns 0, just as the end of the file does.
    const std::int64_t whole = bytes / frame * frame;
    if (whole <= 0) return 0;
    // Raw reads count bytes, not frames: a file cut inside a frame, or one
    // whose container ends with a byte of its own (VOC's terminator), gives
    // a count that is no whole number of frames. Only whole frames go out.
    auto* out = static_cast<unsigned char*>(destination);
    std::vector<unsigned char>& partial = _impl->partialFrame;
    std::int64_t have = static_cast<std::int64_t>(partial.size());
    // The kept bytes are fewer than one frame and `whole` is at least one, so they fit in the
    // destination.
    std::copy(partial.begin(), partial.end(), out);
    partial.clear();
    while (have < whole) {
        const std::int64_t read = readResult(sf_read_raw(_impl->file, out + have, whole - have));
        if (read < 0)
            return -1;
        if (read == 0)
            break;
        have += read;
    }
    // If 10 bytes are there and frames take 4, 8 are returned and 2 are kept for the next call.
    // Those 2 also remain in the destination beyond the returned count, where the caller must
    // ignore them.
    const std::int64_t complete = have / frame * frame;
    partial.assign(out + complete, out + have);
    return complete;
}

std::int64_t SoundFile::readFrames16(std::int16_t* destination, std::int64_t frames)
{
    if (_impl->file == nullptr) {
        _error = "not open";
        return -1;
    }
    if (frames <= 0) return 0;
    // The count is in frames, so the destination needs room for `frames` times the channel count.
    return readResult(sf_readf_short(_impl->file, destination, frames));
}

std::int64_t SoundFile::readResult(std::int64_t read)
{
    // The library returns 0 both at the end of the file and on a failure; only sf_error tells them
    // apart.
    if (read < 0 || (read == 0 && sf_error(_impl->file) != SF_ERR_NO_ERROR)) {
        _error = sndfileError(_impl->file);
        return -1;
    }
    return read;
}

bool writeSoundFile(const std::string& path, SoundFileType type, const std::int16_t* samples, std::int64_t frames,
                    int channels, int sampleRate, std::string* error)
{
    auto fail = [error](const std::string& reason) {
        if (error != nullptr) *error = reason;
        return false;
    };
    if (channels < 1 || channels > 8 || sampleRate <= 0 || frames < 0 || (frames > 0 && samples == nullptr))
        return fail("bad sample description");
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sampleRate;
    switch (type) {
    case SoundFileType::Wav16: info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16; break;
    case SoundFileType::Mp3: info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III; break;
    case SoundFileType::Flac16: info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16; break;
    }
    // Checked before opening, because opening for writing truncates a file already at the path.
    if (!sf_format_check(&info)) return fail("this build of libsndfile cannot write the format");
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) return fail(sndfileError(nullptr));
    sf_count_t written = 0;
    if (frames > 0 && type == SoundFileType::Mp3) {
        // libsndfile's MPEG encoder garbles interleaved 16-bit input; floats
        // go through whole.
        std::vector<float> floats(static_cast<size_t>(frames) * static_cast<size_t>(channels));
        // Scales to the range from -1.0 up to just below 1.0: -32768 becomes -1.0 and 16384
        // becomes 0.5.
        for (size_t i = 0; i < floats.size(); ++i) floats[i] = samples[i] / 32768.0f;
        written = sf_writef_float(file, floats.data(), frames);
    } else if (frames > 0) {
        written = sf_writef_short(file, samples, frames);
    }
    // The text has to be fetched before sf_close, which frees the handle it comes from.
    const std::string writeError = written != frames ? sndfileError(file) : std::string();
    const int closed = sf_close(file);
    if (written != frames) return fail(writeError);
    // Closing writes out what is still buffered and completes the header, so a file counts as
    // written only once this has succeeded.
    if (closed != 0) return fail("cannot finish the file");
    return true;
}

}  // namespace host
