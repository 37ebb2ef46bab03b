/*
 * Builds a whole AVI file in memory and writes it to disk in one go. A small byte buffer appends
 * little-endian values and nests chunks, each opened with a zero size that is filled in on
 * closing. The writer lays down the headers, then per frame one picture chunk and, with sound on,
 * one tone chunk, noting where each begins. Those notes become the index at the end, so it has to
 * follow the frame loop.
 */
#include "support/AviClip.h"

#include <cmath>
#include <cstring>
#include <fstream>

namespace gxtest {

namespace {

// Chunks are tracked by position, not by pointer, since appending can move the buffer. Inner
// chunks must be closed before the outer ones, so that an outer size takes in all their bytes.
class Bytes {
public:
    void u8(uint8_t v) { data.push_back(v); }
    void u16(uint16_t v)
    {
        u8(uint8_t(v));
        u8(uint8_t(v >> 8));
    }
    void u32(uint32_t v)
    {
        u16(uint16_t(v));
        u16(uint16_t(v >> 16));
    }
    void fourcc(const char* c) { data.insert(data.end(), c, c + 4); }
    void bytes(const std::vector<uint8_t>& b) { data.insert(data.end(), b.begin(), b.end()); }
    // Starts a chunk (or a LIST with its type); returns where its size goes.
    size_t open(const char* id, const char* listType = nullptr)
    {
        fourcc(id);
        const size_t at = data.size();
        u32(0);
        if (listType)
            fourcc(listType);
        return at;
    }
    void close(size_t at)
    {
        // The size leaves out the id and the size field itself. It is taken before the pad byte,
        // so 3 bytes of content record 3 but occupy 4, which keeps the next chunk at an even
        // position.
        const auto size = uint32_t(data.size() - at - 4);
        std::memcpy(&data[at], &size, 4);  // little-endian machine
        if (data.size() % 2)
            u8(0);
    }
    std::vector<uint8_t> data;
};

}  // namespace

bool writeAviClip(const std::string& path, const AviClip& clip)
{
    const auto frames = uint32_t(clip.frameColors.size());
    // Rows are padded to a multiple of 4 bytes: width 5 needs 15 and takes 16.
    const int stride = (clip.width * 3 + 3) & ~3;
    const auto frameBytes = uint32_t(stride * clip.height);
    // Whole samples only: 8000 at 20 frames per second gives 400. A rate below the frame rate
    // gives 0, which turns sound off. The frame rate must not be 0, as it divides here and below.
    const uint32_t samplesPerFrame = clip.sampleRate > 0 ? uint32_t(clip.sampleRate / clip.framesPerSecond) : 0;
    const bool sound = samplesPerFrame > 0;

    Bytes b;
    const size_t riff = b.open("RIFF", "AVI ");
    const size_t hdrl = b.open("LIST", "hdrl");
    const size_t avih = b.open("avih");
    b.u32(uint32_t(1000000 / clip.framesPerSecond));
    b.u32(frameBytes * uint32_t(clip.framesPerSecond));
    b.u32(0);
    b.u32(0x10);  // has an index
    b.u32(frames);
    b.u32(0);
    // Must match the number of "strl" lists written below.
    b.u32(sound ? 2 : 1);
    b.u32(frameBytes);
    b.u32(uint32_t(clip.width));
    b.u32(uint32_t(clip.height));
    for (int i = 0; i < 4; ++i)
        b.u32(0);
    b.close(avih);

    const size_t videoList = b.open("LIST", "strl");
    const size_t vstrh = b.open("strh");
    b.fourcc("vids");
    b.fourcc("DIB ");
    b.u32(0);
    b.u16(0);
    b.u16(0);
    b.u32(0);
    // Rate over scale is the frame rate, so the scale stays 1.
    b.u32(1);
    b.u32(uint32_t(clip.framesPerSecond));
    b.u32(0);
    b.u32(frames);
    b.u32(frameBytes);
    b.u32(0xFFFFFFFF);
    b.u32(0);
    b.u16(0);
    b.u16(0);
    b.u16(uint16_t(clip.width));
    b.u16(uint16_t(clip.height));
    b.close(vstrh);
    const size_t vstrf = b.open("strf");
    b.u32(40);
    b.u32(uint32_t(clip.width));
    b.u32(uint32_t(clip.height));  // bottom-up rows
    b.u16(1);
    b.u16(24);
    b.u32(0);  // BI_RGB
    b.u32(frameBytes);
    b.u32(0);
    b.u32(0);
    b.u32(0);
    b.u32(0);
    b.close(vstrf);
    b.close(videoList);

    if (sound) {
        const size_t audioList = b.open("LIST", "strl");
        const size_t astrh = b.open("strh");
        b.fourcc("auds");
        b.u32(0);
        b.u32(0);
        b.u16(0);
        b.u16(0);
        b.u32(0);
        // Here the scale is 2 bytes per sample: 16000 / 2 gives 8000 samples per second, and the
        // length below counts samples, not bytes.
        b.u32(2);                            // block align
        b.u32(uint32_t(clip.sampleRate) * 2);  // bytes per second
        b.u32(0);
        b.u32(samplesPerFrame * frames);
        b.u32(samplesPerFrame * 2);
        b.u32(0xFFFFFFFF);
        b.u32(2);
        b.u16(0);
        b.u16(0);
        b.u16(0);
        b.u16(0);
        b.close(astrh);
        const size_t astrf = b.open("strf");
        b.u16(1);  // PCM
        b.u16(1);
        b.u32(uint32_t(clip.sampleRate));
        b.u32(uint32_t(clip.sampleRate) * 2);
        b.u16(2);
        b.u16(16);
        b.close(astrf);
        b.close(audioList);
    }
    b.close(hdrl);

    struct Entry {
        const char* id;
        uint32_t offset;
        uint32_t size;
    };
    std::vector<Entry> index;
    const size_t movi = b.open("LIST", "movi");
    const size_t moviStart = movi + 4;  // offsets count from the "movi" type
    for (uint32_t f = 0; f < frames; ++f) {
        const uint32_t color = clip.frameColors[f];
        // Zero filled, so the padding at the end of each row stays 0.
        std::vector<uint8_t> pixels(frameBytes, 0);
        for (int y = 0; y < clip.height; ++y) {
            for (int x = 0; x < clip.width; ++x) {
                uint8_t* p = &pixels[size_t(y * stride + x * 3)];
                p[0] = uint8_t(color);        // blue
                p[1] = uint8_t(color >> 8);   // green
                p[2] = uint8_t(color >> 16);  // red
            }
        }
        // Noted before the chunk is opened, so the offset points at its id; the first one is 4,
        // just past "movi".
        index.push_back({"00db", uint32_t(b.data.size() - moviStart), frameBytes});
        const size_t chunk = b.open("00db");
        b.bytes(pixels);
        b.close(chunk);
        if (sound) {
            std::vector<uint8_t> samples;
            for (uint32_t s = 0; s < samplesPerFrame; ++s) {
                // Time runs on from the clip's start, not the frame's, so the tone has no jump
                // between frames: frame 1 begins at 400 / 8000 = 0.05 s.
                const double t = double(f * samplesPerFrame + s) / clip.sampleRate;
                const auto v = int16_t(8000.0 * std::sin(2.0 * 3.14159265 * 440.0 * t));
                samples.push_back(uint8_t(v));
                samples.push_back(uint8_t(uint16_t(v) >> 8));
            }
            index.push_back({"01wb", uint32_t(b.data.size() - moviStart), uint32_t(samples.size())});
            const size_t audio = b.open("01wb");
            b.bytes(samples);
            b.close(audio);
        }
    }
    b.close(movi);
    const size_t idx1 = b.open("idx1");
    for (const Entry& e : index) {
        b.fourcc(e.id);
        // Marks a key frame: every picture is stored whole.
        b.u32(0x10);
        b.u32(e.offset);
        b.u32(e.size);
    }
    b.close(idx1);
    b.close(riff);

    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data.data()), std::streamsize(b.data.size()));
    // A failed open leaves the stream failed through the write, so this reports it too.
    return bool(out);
}

}  // namespace gxtest
