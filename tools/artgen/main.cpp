// artgen: draws the application's art into the package.
//
//   artgen --manifest FILE --texts FILE --out DIR [--part K/N] [--only NAME]...
//
// For every sprite sheet of the art manifest, in every size and language,
// it asks the sheet's painter for each frame and packs them with the sheet
// packer into DIR/<stem>.pv.plist and DIR/<stem>.pvr.gxz (the lesson sheets
// into DIR/<stem>.plist and DIR/<stem>.png); it draws every
// picture file into DIR/<name> (PNG) and writes every particle list. Sounds
// are left to soundgen. With --part K/N it makes the K-th of N shares of the
// work (shares of about equal cost, so that a build runs them side by side);
// with --only, only the sheets and files of those names.
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/artgen/Art.h"
#include "tools/artgen/Canvas.h"
#include "tools/artgen/Texts.h"
#include "tools/artmanifest/ArtManifest.h"

namespace {

struct Job {
    enum class Kind { Sheet, Picture, Particles } kind = Kind::Sheet;
    artmanifest::SheetFile sheetFile;
    const artmanifest::File* file = nullptr;
    std::string label;
    double cost = 0.0;
};

int usage()
{
    std::fprintf(stderr, "usage: artgen --manifest FILE --texts FILE --out DIR [--part K/N] [--only NAME]...\n");
    return 2;
}

bool writeFileAtomically(const std::string& path, const void* data, size_t size, std::string* error)
{
    const std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return artgen::fail(error, "cannot create " + temporary + ": " + std::strerror(errno));
    const bool written = std::fwrite(data, 1, size, file) == size;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return artgen::fail(error, "cannot write " + path);
    }
    return true;
}

bool writePng(const std::string& path, const sheetpack::Picture& picture, std::string* error)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, picture.rgba.data(), 0, nullptr))
        return artgen::fail(error, std::string("cannot encode the PNG: ") + image.message);
    std::vector<unsigned char> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.rgba.data(), 0, nullptr))
        return artgen::fail(error, std::string("cannot encode the PNG: ") + image.message);
    return writeFileAtomically(path, bytes.data(), size, error);
}

double sizeCost(const std::string& sizeClass)
{
    return sizeClass == "hd" ? 2.6 : sizeClass == "1792" ? 1.4 : 1.0;
}

// The jobs of the manifest, each with its estimated cost.
std::vector<Job> allJobs(const artmanifest::Manifest& manifest)
{
    std::vector<Job> jobs;
    for (const artmanifest::SheetFile& sf : manifest.sheetFiles()) {
        Job job;
        job.kind = Job::Kind::Sheet;
        job.sheetFile = sf;
        job.label = sf.stem;
        job.cost = static_cast<double>(manifest.framesOf(*sf.sheet).size()) * sizeCost(sf.size->sizeClass) + 2.0;
        jobs.push_back(job);
    }
    for (const artmanifest::File& file : manifest.files) {
        if (file.kind == artmanifest::FileKind::Sound)
            continue;
        Job job;
        job.kind = file.kind == artmanifest::FileKind::Picture ? Job::Kind::Picture : Job::Kind::Particles;
        job.file = &file;
        job.label = file.name;
        job.cost = 1.0;
        jobs.push_back(job);
    }
    return jobs;
}

// The jobs of share k (0-based) of n: the costliest first, each to the
// share that has the least so far.
std::vector<Job> share(std::vector<Job> jobs, int k, int n)
{
    std::stable_sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.cost > b.cost; });
    std::vector<double> load(static_cast<size_t>(n), 0.0);
    std::vector<Job> mine;
    for (const Job& job : jobs) {
        const size_t least = static_cast<size_t>(std::min_element(load.begin(), load.end()) - load.begin());
        load[least] += job.cost;
        if (static_cast<int>(least) == k)
            mine.push_back(job);
    }
    return mine;
}

bool runSheet(const Job& job, const artmanifest::Manifest& manifest, const artgen::Texts& texts, const std::string& out,
              std::string* error)
{
    const artmanifest::Sheet& sheet = *job.sheetFile.sheet;
    const artgen::FramePainter* painter = artgen::sheetPainter(sheet.name);
    if (!painter)
        return artgen::fail(error, "no painter draws the sheet " + sheet.name);
    artgen::Context context;
    context.sizeClass = job.sheetFile.size->sizeClass;
    context.language = job.sheetFile.language;
    context.texts = &texts;
    context.manifest = &manifest;
    std::vector<std::string> missing;
    context.missingTexts = &missing;
    const artgen::TextLanguage textLanguage(context.language);
    std::vector<sheetpack::Picture> pictures;
    for (const std::string& frame : manifest.framesOf(sheet)) {
        sheetpack::Picture picture;
        std::string message;
        if (!(*painter)(frame, context, picture, &message))
            return artgen::fail(error, frame + ": " + message);
        if (!missing.empty())
            return artgen::fail(error, frame + ": texts.txt has no " + context.language + " text for " + missing[0]);
        picture.name = frame;
        pictures.push_back(std::move(picture));
    }
    sheetpack::Options options;
    options.padding = 2;
    // A quarter of the time of the smallest level, for 6 % more bytes.
    options.compressionLevel = 6;
    if (job.sheetFile.size->sizeClass != "lesson")
        return sheetpack::writeSheet(pictures, options, out + "/" + job.sheetFile.stem, error);
    // The form of the lessons' frame sheets: a PNG texture, the texture
    // first, so that a failed run leaves no frame list without it.
    sheetpack::Sheet packed;
    if (!sheetpack::pack(pictures, options, packed, error))
        return false;
    sheetpack::Picture texture;
    texture.width = packed.width;
    texture.height = packed.height;
    texture.rgba = std::move(packed.rgba);
    const std::string plist = sheetpack::framesPlist(packed, options, job.sheetFile.textureFile());
    return writePng(out + "/" + job.sheetFile.textureFile(), texture, error) &&
           writeFileAtomically(out + "/" + job.sheetFile.framesFile(), plist.data(), plist.size(), error);
}

bool runFile(const Job& job, const artmanifest::Manifest& manifest, const artgen::Texts& texts, const std::string& out,
             std::string* error)
{
    const std::string& name = job.file->name;
    if (job.kind == Job::Kind::Particles) {
        const artgen::ParticlesWriter* writer = artgen::particlesWriter(name);
        if (!writer)
            return artgen::fail(error, "nothing writes the particle list " + name);
        std::string contents;
        return (*writer)(name, contents, error) &&
               writeFileAtomically(out + "/" + name, contents.data(), contents.size(), error);
    }
    const artgen::PicturePainter* painter = artgen::picturePainter(name);
    if (!painter)
        return artgen::fail(error, "no painter draws the picture " + name);
    artgen::Context context;
    context.sizeClass = "one";
    context.language = "cn";
    context.texts = &texts;
    context.manifest = &manifest;
    const artgen::TextLanguage textLanguage(context.language);
    sheetpack::Picture picture;
    if (!(*painter)(name, context, picture, error))
        return false;
    picture.name = name;
    return writePng(out + "/" + name, picture, error);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string manifestPath;
    std::string textsPath;
    std::string out;
    int part = 1;
    int parts = 1;
    std::vector<std::string> only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--manifest" && hasValue) {
            manifestPath = argv[++i];
        } else if (arg == "--texts" && hasValue) {
            textsPath = argv[++i];
        } else if (arg == "--out" && hasValue) {
            out = argv[++i];
        } else if (arg == "--only" && hasValue) {
            only.emplace_back(argv[++i]);
        } else if (arg == "--part" && hasValue) {
            if (std::sscanf(argv[++i], "%d/%d", &part, &parts) != 2 || parts < 1 || part < 1 || part > parts)
                return usage();
        } else {
            return usage();
        }
    }
    if (manifestPath.empty() || textsPath.empty() || out.empty())
        return usage();

    std::string error;
    artmanifest::Manifest manifest;
    artgen::Texts texts;
    if (!artmanifest::load(manifestPath, manifest, &error) || !texts.load(textsPath, &error)) {
        std::fprintf(stderr, "artgen: %s\n", error.c_str());
        return 1;
    }

    std::vector<Job> jobs = share(allJobs(manifest), part - 1, parts);
    int failures = 0;
    for (const Job& job : jobs) {
        if (!only.empty()) {
            const std::string name = job.kind == Job::Kind::Sheet ? job.sheetFile.sheet->name : job.file->name;
            if (std::find(only.begin(), only.end(), name) == only.end())
                continue;
        }
        const bool ok = job.kind == Job::Kind::Sheet ? runSheet(job, manifest, texts, out, &error)
                                                     : runFile(job, manifest, texts, out, &error);
        if (!ok) {
            std::fprintf(stderr, "artgen: %s: %s\n", job.label.c_str(), error.c_str());
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
