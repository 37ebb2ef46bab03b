// Sound fixtures made by the tests (WAV and AIFF bytes written by hand,
// MP3 and FLAC through the host's writer), and a fixture whose sound goes to
// OpenAL's loopback device, mixed into memory on demand, with a package
// folder of its own and a main run loop on a manual clock.
#pragma once

#include "audio/AudioOutput.h"
#include "audio/SimpleAudioEngine.h"
#include "host/AudioSession.h"
#include "host/RunLoop.h"
#include "host/SoundFile.h"
#include "platform/FileUtils.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace audiotest {

constexpr int kRate = 44100;

// `frames` frames of a sine at `hz` and `amplitude` (0 to 1 of full scale),
// the same in every channel.
inline std::vector<int16_t> sine(int frames, int channels = 1, double hz = 441.0, double amplitude = 0.5,
                                 int rate = kRate)
{
    std::vector<int16_t> samples(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    for (int i = 0; i < frames; ++i) {
        const double v = amplitude * 32767.0 * std::sin(2.0 * M_PI * hz * i / rate);
        for (int c = 0; c < channels; ++c) samples[static_cast<size_t>(i * channels + c)] = static_cast<int16_t>(v);
    }
    return samples;
}

inline void putLE(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline void putBE(std::string& out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A RIFF WAVE file. bits 8 (stored unsigned, from the top byte of each
// sample), 16, or 24 (the sample shifted up); format 3 writes 32-bit floats.
inline std::string wavBytes(const std::vector<int16_t>& samples, int channels, int bits = 16, int rate = kRate,
                            int formatTag = 1)
{
    std::string data;
    for (int16_t s : samples) {
        if (formatTag == 3) {
            float f = s / 32768.0f;
            uint32_t u;
            std::memcpy(&u, &f, 4);
            putLE(data, u, 4);
        } else if (bits == 8) {
            data.push_back(static_cast<char>(static_cast<uint8_t>((s >> 8) + 128)));
        } else if (bits == 24) {
            putLE(data, static_cast<uint32_t>(static_cast<int32_t>(s) * 256), 3);
        } else {
            putLE(data, static_cast<uint16_t>(s), 2);
        }
    }
    const int bytesPerSample = formatTag == 3 ? 4 : bits / 8;
    std::string out = "RIFF";
    putLE(out, static_cast<uint32_t>(36 + data.size()), 4);
    out += "WAVEfmt ";
    putLE(out, 16, 4);
    putLE(out, static_cast<uint32_t>(formatTag), 2);
    putLE(out, static_cast<uint32_t>(channels), 2);
    putLE(out, static_cast<uint32_t>(rate), 4);
    putLE(out, static_cast<uint32_t>(rate * channels * bytesPerSample), 4);
    putLE(out, static_cast<uint32_t>(channels * bytesPerSample), 2);
    putLE(out, static_cast<uint32_t>(bytesPerSample * 8), 2);
    out += "data";
    putLE(out, static_cast<uint32_t>(data.size()), 4);
    return out + data;
}

// An AIFF file of 16-bit big-endian samples.
inline std::string aiffBytes(const std::vector<int16_t>& samples, int channels, int rate = kRate)
{
    std::string ssnd;
    putBE(ssnd, 0, 4);  // offset
    putBE(ssnd, 0, 4);  // block size
    for (int16_t s : samples) putBE(ssnd, static_cast<uint16_t>(s), 2);
    std::string comm;
    putBE(comm, static_cast<uint32_t>(channels), 2);
    putBE(comm, static_cast<uint32_t>(samples.size() / static_cast<size_t>(channels)), 4);
    putBE(comm, 16, 2);
    // The rate as an 80-bit extended float: exponent, then the mantissa with
    // its top bit set.
    int exponent = 0;
    uint32_t mantissa = static_cast<uint32_t>(rate);
    while ((mantissa & 0x80000000u) == 0) {
        mantissa <<= 1;
        ++exponent;
    }
    putBE(comm, static_cast<uint32_t>(16383 + 31 - exponent), 2);
    putBE(comm, mantissa, 4);
    putBE(comm, 0, 4);
    std::string body = "AIFF";
    body += "COMM";
    putBE(body, static_cast<uint32_t>(comm.size()), 4);
    body += comm;
    body += "SSND";
    putBE(body, static_cast<uint32_t>(ssnd.size()), 4);
    body += ssnd;
    std::string out = "FORM";
    putBE(out, static_cast<uint32_t>(body.size()), 4);
    return out + body;
}

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string sampleBytes(const std::vector<int16_t>& samples)
{
    return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
}

// Root mean square of one channel of interleaved stereo frames [from, to).
inline double rms(const std::vector<float>& stereo, int channel, size_t from = 0, size_t to = SIZE_MAX)
{
    const size_t frames = stereo.size() / 2;
    to = std::min(to, frames);
    if (from >= to) return 0.0;
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(stereo[2 * i + channel]) * stereo[2 * i + channel];
    return std::sqrt(sum / static_cast<double>(to - from));
}

// The frame after the last one that is not silent (0 when all are).
inline size_t soundEnd(const std::vector<float>& stereo)
{
    for (size_t i = stereo.size() / 2; i > 0; --i)
        if (std::fabs(stereo[2 * (i - 1)]) > 1e-4f || std::fabs(stereo[2 * (i - 1) + 1]) > 1e-4f) return i;
    return 0;
}

// Sound through the loopback device; files in a package folder of the
// test's own; the main run loop on a manual clock. Everything the audio
// system made is ended after each test.
class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        package = gxtest::tempDir(std::string("audio/") + info->test_suite_name() + "." + info->name()) + "/";
        ::setenv("GX_RESOURCE_PATH", package.c_str(), 1);
        gx::FileUtils::destroyInstance();
        clock = std::make_shared<host::ManualClock>();
        loop = std::make_unique<host::RunLoop>(clock);
        host::RunLoop::setMain(loop.get());
        host::AudioSession::shared().reset();
        GxSound::AudioOutput::select(GxSound::AudioOutputKind::Loopback);
    }

    void TearDown() override
    {
        GxSound::endAudioEngine();
        GxSound::AudioOutput::select(GxSound::AudioOutputKind::System);
        host::AudioSession::shared().reset();
        host::RunLoop::setMain(nullptr);
        loop.reset();
        gx::FileUtils::destroyInstance();
        ::unsetenv("GX_RESOURCE_PATH");
    }

    // Writes a file into the package; returns its full path.
    std::string put(const std::string& name, const std::string& bytes)
    {
        writeFile(package + name, bytes);
        return package + name;
    }

    std::string putSound(const std::string& name, host::SoundFileType type, const std::vector<int16_t>& samples,
                         int channels, int rate = kRate)
    {
        std::string error;
        EXPECT_TRUE(host::writeSoundFile(package + name, type, samples.data(),
                                         static_cast<int64_t>(samples.size()) / channels, channels, rate, &error))
            << error;
        return package + name;
    }

    // Mixes `frames` frames through the loopback device.
    static std::vector<float> render(int frames)
    {
        std::vector<float> out(static_cast<size_t>(frames) * 2, 0.0f);
        EXPECT_TRUE(GxSound::AudioOutput::render(out.data(), frames));
        return out;
    }

    // Moves the manual clock and runs what became due on the main loop.
    void advance(double seconds)
    {
        clock->advance(seconds);
        loop->runOnce();
    }

    std::string package;
    std::shared_ptr<host::ManualClock> clock;
    std::unique_ptr<host::RunLoop> loop;
};

}  // namespace audiotest
