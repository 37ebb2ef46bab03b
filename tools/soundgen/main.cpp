// soundgen: synthesises the application's sounds into the package.
//
//   soundgen --manifest FILE --out DIR
//
// writes every sound of the art manifest into DIR: "mp3" sounds as MPEG
// layer III, "wav16" sounds as little-endian 16-bit PCM WAV, mono, 44.1 kHz,
// each under a temporary name renamed into place.
#include <sndfile.h>

#include <cstdio>
#include <string>

#include "tools/artmanifest/ArtManifest.h"
#include "tools/soundgen/Sounds.h"

namespace {

// Encodes into "<path>.tmp" and renames it only once it is complete, so a failed encoding leaves
// any earlier file at `path` as it was. Any format other than "wav16" is set up as MPEG layer III.
// `error` must not be null: the failure paths write to it unchecked.
bool writeSound(const std::string& path, const std::string& format, const soundgen::Buffer& samples, std::string* error)
{
    SF_INFO info{};
    info.samplerate = soundgen::kSampleRate;
    info.channels = 1;
    info.format = format == "wav16" ? (SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE)
                                    : (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
    const std::string temporary = path + ".tmp";
    SNDFILE* file = sf_open(temporary.c_str(), SFM_WRITE, &info);
    if (!file) {
        *error = "cannot create " + temporary + ": " + sf_strerror(nullptr);
        return false;
    }
    if (format == "mp3") {
        // The best quality: these sounds are short.
        double level = 0.0;
        sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof(level));
    }
    const sf_count_t written = sf_write_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    // Read before sf_close, which frees the handle the message comes from.
    const std::string writeError = sf_strerror(file);
    const bool closed = sf_close(file) == 0;
    // The order matters: the rename is tried only when all samples were taken and the close, which
    // completes the file, succeeded.
    if (written != static_cast<sf_count_t>(samples.size()) || !closed ||
        std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        *error = "cannot write " + path + ": " + writeError;
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string manifestPath;
    std::string out;
    // Options are taken in pairs; an unknown one is passed over and leaves a path empty, which the
    // check below turns into the usage message.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--manifest")
            manifestPath = argv[i + 1];
        else if (arg == "--out")
            out = argv[i + 1];
    }
    // Five arguments are the program name and two pairs, so giving "--out" twice also fails, with
    // no manifest path set.
    if (manifestPath.empty() || out.empty() || argc != 5) {
        std::fprintf(stderr, "usage: soundgen --manifest FILE --out DIR\n");
        return 2;
    }
    artmanifest::Manifest manifest;
    std::string error;
    if (!artmanifest::load(manifestPath, manifest, &error)) {
        std::fprintf(stderr, "soundgen: %s\n", error.c_str());
        return 1;
    }
    int failures = 0;
    // A sound that fails is reported and counted, and the loop goes on, so one run names all the
    // failures; the exit status is then 1.
    for (const artmanifest::File& file : manifest.files) {
        if (file.kind != artmanifest::FileKind::Sound)
            continue;
        soundgen::Buffer samples;
        if (!soundgen::makeSound(file.name, samples)) {
            std::fprintf(stderr, "soundgen: no sound is made for %s\n", file.name.c_str());
            ++failures;
        } else if (!writeSound(out + "/" + file.name, file.format, samples, &error)) {
            std::fprintf(stderr, "soundgen: %s\n", error.c_str());
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
