/*
 * Keeps three tables from names to drawing or writing functions, filled by the register functions
 * and read by the three lookups. Entries live for the whole run, and a later registration under
 * the same name replaces the earlier one. Painters receive a Context, which resolves texts and
 * per-size values for them.
 */
#include "tools/artgen/Art.h"

#include <map>
#include <utility>
#include <vector>

#include "tools/artgen/Texts.h"
#include "tools/artmanifest/ArtManifest.h"

namespace artgen {

namespace {

// Built on first call, so a static initialiser in another source file can register before this
// file's own statics are set up.
std::map<std::string, FramePainter>& sheets()
{
    static std::map<std::string, FramePainter> painters;
    return painters;
}

std::map<std::string, PicturePainter>& pictures()
{
    static std::map<std::string, PicturePainter> painters;
    return painters;
}

std::map<std::string, ParticlesWriter>& particles()
{
    static std::map<std::string, ParticlesWriter> writers;
    return writers;
}

}  // namespace

std::string Context::text(const std::string& key) const
{
    const std::string* value = texts ? texts->find(key, language) : nullptr;
    if (value)
        return *value;
    // A key is added on each failed lookup, so repeats stay in the list.
    if (missingTexts)
        missingTexts->push_back(key);
    return key;
}

double Context::pick(double v1334, double v1792, double vHd) const
{
    if (sizeClass == "hd")
        return vHd;
    if (sizeClass == "1792")
        return v1792;
    return v1334;
}

bool registerSheet(const char* sheet, FramePainter painter)
{
    sheets()[sheet] = std::move(painter);
    return true;
}

bool registerPicture(const char* names, PicturePainter painter)
{
    std::vector<std::string> files;
    if (!artmanifest::expandBraces(names, files))
        return false;
    // Every file name gets its own copy, so the painter cannot be moved here.
    for (const std::string& file : files)
        pictures()[file] = painter;
    return true;
}

bool registerParticles(const char* file, ParticlesWriter writer)
{
    particles()[file] = std::move(writer);
    return true;
}

const FramePainter* sheetPainter(const std::string& sheet)
{
    // Map nodes stay put, so the pointer outlives later registrations.
    const auto it = sheets().find(sheet);
    return it == sheets().end() ? nullptr : &it->second;
}

const PicturePainter* picturePainter(const std::string& file)
{
    const auto it = pictures().find(file);
    return it == pictures().end() ? nullptr : &it->second;
}

const ParticlesWriter* particlesWriter(const std::string& file)
{
    const auto it = particles().find(file);
    return it == particles().end() ? nullptr : &it->second;
}

bool fail(std::string* error, const std::string& message)
{
    if (error)
        *error = message;
    return false;
}

}  // namespace artgen
