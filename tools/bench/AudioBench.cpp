// Times SimpleAudioEngine::playEffect of a sound already loaded, against the
// OpenAL calls that any play of a loaded buffer needs (stop, attach, play)
// on the same source table, and prints both medians and their ratio, with
// the first play of the file (which decodes it) beside them.
//
//   gx_audio_bench [N ...]      N plays per run (1000 by default)
//
// The sound goes to the null output (mixed in real time and dropped), so
// nothing is heard and no sound card is needed. The pass condition compares
// with a decoding play, not with the OpenAL reference (printed to show what
// the engine adds to the bare calls): the program exits non-zero when a play
// of the loaded sound is not at least ten times quicker than the first play
// of another file, a play that decodes. It runs with the application's
// memory set-up.
#include "tools/bench/BenchArgs.h"
#include "tools/bench/BenchClock.h"

#include <AL/al.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "audio/AudioOutput.h"
#include "audio/SimpleAudioEngine.h"
#include "audio/SimpleAudioEnginePlatform.h"
#include "audio/SoundEngine.h"
#include "host/Memory.h"
#include "host/SoundFile.h"

namespace {

using Clock = std::chrono::steady_clock;

double microsecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// A second of a stereo tone as MP3, the format of the interface sounds.
bool writeSound(const std::string& path)
{
    constexpr int kRate = 44100;
    std::vector<int16_t> samples(static_cast<size_t>(kRate) * 2);
    for (int i = 0; i < kRate; ++i) {
        const auto v = static_cast<int16_t>(12000.0 * std::sin(2.0 * M_PI * 440.0 * i / kRate));
        samples[static_cast<size_t>(2 * i)] = v;
        samples[static_cast<size_t>(2 * i + 1)] = v;
    }
    std::string error;
    if (!host::writeSoundFile(path, host::SoundFileType::Mp3, samples.data(), kRate, 2, kRate, &error)) {
        std::fprintf(stderr, "gx_audio_bench: cannot write %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // The application's memory set-up, as its main makes it.
    host::setMemoryPolicy();
    bench::Args args;
    const int exitCode = bench::parseArgs(argc, argv, "gx_audio_bench", {1000}, args);
    if (exitCode >= 0) return exitCode;

    char folder[] = "/tmp/gx_audio_bench.XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        std::perror("gx_audio_bench: mkdtemp");
        return 1;
    }
    const std::string path = std::string(folder) + "/click.mp3";
    if (!writeSound(path)) return 1;

    GxSound::AudioOutput::select(GxSound::AudioOutputKind::Null);
    GxSound::SimpleAudioEngine* audio = GxSound::SimpleAudioEngine::getInstance();

    // The first play makes the audio system and decodes the file; the second
    // file's first play decodes only.
    auto start = Clock::now();
    audio->playEffect(path.c_str());
    const double firstPlay = microsecondsSince(start);
    const std::string second = std::string(folder) + "/tap.mp3";
    if (!writeSound(second)) return 1;
    start = Clock::now();
    audio->playEffect(second.c_str());
    const double decodingPlay = microsecondsSince(start);

    GxSound::GSSoundEngine* engine = GxSound::SimpleAudioEnginePlatform::sharedEngine()->soundEngine();
    ALint buffer = 0;  // the first file's, attached by its first play
    alGetSourcei(engine->sourceName(0), AL_BUFFER, &buffer);

    std::printf("first play of the process (makes the audio system, decodes): %.0f us\n", firstPlay);
    std::printf("first play of another file (decodes):                        %.0f us\n", decodingPlay);
    std::printf("pass: a play of the loaded sound at least 10 times quicker than the decoding play above; the OpenAL\n"
                "calls alone are shown beside it to say what the engine adds to them\n");
    std::printf("%8s %18s %22s %8s %16s\n", "N", "playEffect median", "OpenAL stop+attach+play", "ratio",
                "decoding/loaded");
    int status = 0;
    for (int n : args.counts) {
        std::vector<double> facade;
        std::vector<double> reference;
        facade.reserve(static_cast<size_t>(n));
        reference.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            start = Clock::now();
            const std::uint32_t id = audio->playEffect(path.c_str());
            facade.push_back(microsecondsSince(start));
            if (id == GxSound::kGSPlayRefused || id == GxSound::kGSNoSource) {
                std::fprintf(stderr, "gx_audio_bench: play %d refused (0x%X)\n", i, id);
                return 1;
            }
        }
        for (int i = 0; i < n; ++i) {
            const ALuint source = engine->sourceName(i % engine->sourceTotal());
            start = Clock::now();
            alSourceStop(source);
            alSourcei(source, AL_BUFFER, buffer);
            alSourcePlay(source);
            reference.push_back(microsecondsSince(start));
        }
        const double facadeMedian = bench::median(facade);
        const double referenceMedian = bench::median(reference);
        std::printf("%8d %15.2f us %19.2f us %8.2f %15.0fx\n", n, facadeMedian, referenceMedian,
                    referenceMedian > 0.0 ? facadeMedian / referenceMedian : 0.0,
                    facadeMedian > 0.0 ? decodingPlay / facadeMedian : 0.0);
        if (facadeMedian * 10.0 > decodingPlay) {
            std::fprintf(stderr, "gx_audio_bench: a play of the loaded sound costs %.2f us, a decoding play %.0f us\n",
                         facadeMedian, decodingPlay);
            status = 1;
        }
    }
    GxSound::endAudioEngine();
    ::unlink(path.c_str());
    ::unlink(second.c_str());
    ::rmdir(folder);
    return status;
}
