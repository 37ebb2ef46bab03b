// The "art" check: the package against the art manifest (art/manifest.txt of
// the content sources). Every sheet of the manifest exists in every size and
// language, its frame list reads and its texture decodes the way the engine
// decodes it, and it holds every frame the manifest names, inside its
// texture; every picture exists and decodes; every sound opens in its format
// and holds sound; every particle list reads and finds its texture. When the
// package has its config.plist, no chapter has more lessons than the lists
// have lesson pictures for.
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "host/PropertyList.h"
#include "tools/artmanifest/ArtManifest.h"
#include "tools/resource-check/Check.h"
#include "tools/sheetreader/SheetReader.h"

namespace {

using artmanifest::FileKind;
using Problems = rescheck::Problems;

// Follows symbolic links, since stat does, so a link to a regular file counts. A directory of that
// name does not, and neither does a path that stat fails on.
bool exists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool readPlist(const std::string& path, host::PlistNode& root, std::string* error)
{
    // Binary mode keeps the bytes as they are, which a property list in binary form needs. When
    // the file does not open, the function returns false with `error` untouched, so callers pass
    // an empty string.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // The braces keep this a variable: with parentheses around the two iterators the line would
    // declare a function.
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return host::parsePropertyList(bytes.data(), bytes.size(), &root, error);
}

// One sheet file: its frame list, its texture and its frames.
void checkSheet(const artmanifest::Manifest& manifest, const artmanifest::SheetFile& sf, const std::string& package,
                Problems& problems)
{
    const std::string plist = sf.framesFile();
    const std::string texture = sf.textureFile();
    std::string error;
    sheetreader::FrameList list;
    // Existence is tested before reading so that a missing file and a damaged one give different
    // problem lines. A sheet yields at most one such line, because the frames can only be judged
    // with both the list and the texture at hand.
    if (!exists(package + "/" + plist))
        return problems.add("art: " + plist + ": missing (sheet " + sf.sheet->name + ")");
    if (!sheetreader::readFrameList(package + "/" + plist, list, &error))
        return problems.add("art: " + plist + ": does not read: " + error);
    sheetreader::Texture pixels;
    if (!exists(package + "/" + texture))
        return problems.add("art: " + texture + ": missing (sheet " + sf.sheet->name + ")");
    if (!sheetreader::readTexture(package + "/" + texture, pixels, &error, false))
        return problems.add("art: " + texture + ": does not decode");
    // A missing frame does not end the loop, so one run names all the frames a sheet lacks.
    for (const std::string& name : manifest.framesOf(*sf.sheet)) {
        const sheetreader::Frame* frame = list.find(name);
        if (!frame) {
            problems.add("art: " + plist + ": the frame " + name + " is missing");
            continue;
        }
        // The frame's width and height are those of the upright picture; a rotated frame lies on
        // its side in the texture, so the two change places there. A 30 by 50 frame stored rotated
        // at x 100 covers 50 pixels across and reaches x 150.
        const int w = frame->rotated ? frame->height : frame->width;
        const int h = frame->rotated ? frame->width : frame->height;
        // A frame may end exactly at the texture's edge: x 100 plus 50 passes in a texture 150
        // wide and fails in one 149 wide. The untrimmed size is compared only for frames that pass
        // this test, so a frame gets at most one line.
        if (frame->width <= 0 || frame->height <= 0 || frame->x < 0 || frame->y < 0 || frame->x + w > pixels.width ||
            frame->y + h > pixels.height)
            problems.add("art: " + plist + ": the frame " + name + " lies outside its texture");
        else if (frame->sourceWidth < frame->width || frame->sourceHeight < frame->height)
            problems.add("art: " + plist + ": the frame " + name + " is larger than its untrimmed size");
    }
}

// Every sheet file, decoded on a few threads; the problems in the
// manifest's order.
void checkSheets(const artmanifest::Manifest& manifest, const std::string& package, Problems& problems)
{
    const std::vector<artmanifest::SheetFile> files = manifest.sheetFiles();
    // One list of problems per sheet file, made at full size before a thread starts. Each thread
    // writes only to the slot of the file it took, so no lock is needed; growing the vector while
    // they work would move the slots under them.
    std::vector<Problems> found(files.size());
    // Hands out the file indexes. `next++` is atomic, so no two threads get the same file, and a
    // thread that finishes early simply takes the next one.
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < files.size(); i = next++)
            checkSheet(manifest, files[i], package, found[i]);
    };
    // hardware_concurrency may return 0 when the number is unknown, which becomes 1 here; 16
    // becomes 4.
    const unsigned threads = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread works too: with `threads` at 4, three are started.
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    // The joins must come before `found` is read, and before the locals that `work` holds by
    // reference go out of scope.
    for (std::thread& thread : pool)
        thread.join();
    for (const Problems& p : found) {
        for (const std::string& line : p.lines())
            problems.add(line);
    }
}

void checkSound(const artmanifest::File& file, const std::string& path, Problems& problems)
{
    // Must be zeroed: libsndfile expects `format` to be 0 when it opens a file for reading.
    SF_INFO info{};
    SNDFILE* sound = sf_open(path.c_str(), SFM_READ, &info);
    if (!sound) {
        // With no handle to ask, the null argument makes libsndfile give the error of the last
        // failed open.
        problems.add("art: " + file.name + ": does not open as sound: " + sf_strerror(nullptr));
        return;
    }
    // libsndfile packs the container, the sample coding and the byte order into one integer; the
    // masks take them apart.
    const int major = info.format & SF_FORMAT_TYPEMASK;
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    const int endian = info.format & SF_FORMAT_ENDMASK;
    // Only an explicit big-endian mark is refused, as a plain WAV file reports the default byte
    // order of its format. A file whose manifest format is neither "wav16" nor "mp3" gets just the
    // opening and silence tests.
    if (file.format == "wav16" &&
        (major != SF_FORMAT_WAV || subtype != SF_FORMAT_PCM_16 || endian == SF_ENDIAN_BIG || info.channels > 2))
        problems.add("art: " + file.name + ": not a little-endian 16-bit PCM WAV file of one or two channels");
    else if (file.format == "mp3" && major != SF_FORMAT_MPEG)
        problems.add("art: " + file.name + ": not an MPEG audio file");
    // Sound, not silence: read it all (MPEG frame counts are estimates).
    std::vector<float> block(4096);
    float peak = 0.0f;
    sf_count_t frames = 0;
    sf_count_t read = 0;
    // The call counts frames, not samples, so the block is divided by the channels: in stereo 2048
    // frames fill the 4096 floats. It returns 0 at the end of the sound, which ends the loop.
    while ((read = sf_readf_float(sound, block.data(), static_cast<sf_count_t>(block.size()) / info.channels)) > 0) {
        frames += read;
        for (sf_count_t i = 0; i < read * info.channels; ++i)
            peak = std::max(peak, std::fabs(block[static_cast<size_t>(i)]));
    }
    sf_close(sound);
    // Samples are read as floats with full scale at 1.0, so a peak below one hundredth counts as
    // silence. For 16-bit sound that means a highest sample of 327 fails and 328 passes.
    if (frames == 0 || peak < 0.01f)
        problems.add("art: " + file.name + ": holds no sound");
}

void checkParticles(const artmanifest::File& file, const std::string& package, Problems& problems)
{
    host::PlistNode root;
    std::string error;
    if (!readPlist(package + "/" + file.name, root, &error) || root.kind != host::PlistNode::Kind::Dictionary) {
        problems.add("art: " + file.name + ": not a property list");
        return;
    }
    // A missing key reads as 0. The tests below therefore report a missing maxParticles or
    // particleLifespan, while a missing emitterType passes as type 0.
    auto number = [&root](const char* key) -> double {
        const host::PlistNode* node = root.find(key);
        if (!node)
            return 0.0;
        return node->kind == host::PlistNode::Kind::Real ? node->real : static_cast<double>(node->integer);
    };
    if (number("maxParticles") < 1)
        problems.add("art: " + file.name + ": maxParticles is not above 0");
    const double type = number("emitterType");
    if (type != 0 && type != 1)
        problems.add("art: " + file.name + ": emitterType is neither 0 nor 1");
    if (number("particleLifespan") <= 0)
        problems.add("art: " + file.name + ": particleLifespan is not above 0");
    const host::PlistNode* texture = root.find("textureFileName");
    const host::PlistNode* data = root.find("textureImageData");
    const bool embedded = data && !data->text.empty();
    // A named texture is looked up from the package root, not from the particle list's own folder,
    // and it must exist and decode even when the list also embeds image data.
    if (texture && !texture->text.empty()) {
        sheetreader::Texture pixels;
        if (!exists(package + "/" + texture->text))
            problems.add("art: " + file.name + ": its texture " + texture->text + " is missing");
        else if (!sheetreader::readTexture(package + "/" + texture->text, pixels, &error, false))
            problems.add("art: " + file.name + ": its texture " + texture->text + " does not decode");
    } else if (!embedded) {
        // Reached only when no texture file is named and there is no embedded data either.
        problems.add("art: " + file.name + ": names no texture");
    }
}

void checkFiles(const artmanifest::Manifest& manifest, const std::string& package, Problems& problems)
{
    for (const artmanifest::File& file : manifest.files) {
        const std::string path = package + "/" + file.name;
        if (!exists(path)) {
            problems.add("art: " + file.name + ": missing");
            continue;
        }
        sheetreader::Texture pixels;
        std::string error;
        switch (file.kind) {
        case FileKind::Picture:
            if (!sheetreader::readTexture(path, pixels, &error, false))
                problems.add("art: " + file.name + ": does not decode");
            break;
        case FileKind::Sound:
            checkSound(file, path, problems);
            break;
        case FileKind::Particles:
            checkParticles(file, package, problems);
            break;
        }
    }
}

// The lesson counts of config.plist against the lesson pictures drawn.
void checkLessonCounts(const artmanifest::Manifest& manifest, const std::string& package, Problems& problems)
{
    const std::string path = package + "/config.plist";
    if (!exists(path))
        return;
    host::PlistNode root;
    std::string error;
    if (!readPlist(path, root, &error))
        return;  // the course check reports a config.plist that does not read
    static const char* const prefixes[] = {"", "swiftui_", "swift_", "objectivec_", "iosgithub_"};
    for (const auto& [course, drawn] : manifest.lessonCounts) {
        // Keeps the index into `prefixes` within its five entries; lesson counts of other course
        // numbers are passed over.
        if (course < 1 || course > 5)
            continue;
        // Course 1 has a second list under a key that is not built from a prefix. Both lists are
        // held against the same drawn pictures.
        std::vector<std::string> keys = {std::string(prefixes[course - 1]) + "quantityOfLessonsOfLeftMenus"};
        if (course == 1)
            keys.emplace_back("EnQuantityOfLessonsOfLeftMenus");
        for (const std::string& key : keys) {
            const host::PlistNode* counts = root.find(key);
            if (!counts || counts->kind != host::PlistNode::Kind::Array)
                continue;
            for (size_t i = 0; i < counts->children.size(); ++i) {
                const std::int64_t listed = counts->children[i].integer;
                const int chapter = static_cast<int>(i) + 1;
                // A chapter beyond the manifest's list has no pictures. With 8 and 6 drawn and 8,
                // 7 and 2 listed, chapter 2 fails as 7 is above 6, and chapter 3 as 2 is above 0.
                // More pictures than lessons is no problem.
                const std::int64_t pictures = i < drawn.size() ? drawn[i] : 0;
                if (listed > pictures)
                    problems.add("art: config.plist gives course " + std::to_string(course) + " chapter " +
                                 std::to_string(chapter) + " " + std::to_string(listed) + " lessons (" + key +
                                 "), the art manifest draws " + std::to_string(pictures) +
                                 " lesson pictures (\"course " + std::to_string(course) + " lessons\")");
            }
        }
    }
}

void checkArt(const rescheck::Inputs& inputs, Problems& problems)
{
    artmanifest::Manifest manifest;
    std::string error;
    // The three checks below all work from the manifest, so when it does not load this one line is
    // the whole result.
    if (!artmanifest::load(inputs.sources + "/art/manifest.txt", manifest, &error)) {
        problems.add("art: the manifest does not read: " + error);
        return;
    }
    checkSheets(manifest, inputs.package, problems);
    checkFiles(manifest, inputs.package, problems);
    checkLessonCounts(manifest, inputs.package, problems);
}

// The variable exists for its initialiser, which registers the check during static initialisation,
// before main asks for the checks to run.
const bool artRegistered = rescheck::registerCheck("art", checkArt);

}  // namespace
