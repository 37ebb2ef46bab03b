// The art generator's registry: each scene file registers the painters of
// the sheets and pictures it draws, and the generator asks them for the
// frames and files that the art manifest lists.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/sheetpack/SheetPacker.h"

namespace artmanifest {
class Manifest;
}

namespace artgen {

class Texts;

// What a painter draws for: the sheet variant's size class ("1334", "1792",
// "hd" or "one"; "one" for the pictures), its language and the texts.
struct Context {
    std::string sizeClass;
    std::string language;
    const Texts* texts = nullptr;
    const artmanifest::Manifest* manifest = nullptr;
    // Keys asked for that have no text in the language (collected here by
    // text(), which then answers the key itself).
    std::vector<std::string>* missingTexts = nullptr;

    // The text of a key in the context's language (texts.txt).
    std::string text(const std::string& key) const;
    // The size class's value: one of three, by class (the "one" class takes
    // the 1334 value).
    double pick(double v1334, double v1792, double vHd) const;
};

// Draws the frame of that name; false with a message when the name is not
// one the painter knows or the drawing fails (a caption that does not fit).
using FramePainter =
    std::function<bool(const std::string& frame, const Context& context, sheetpack::Picture& out, std::string* error)>;
// Draws a picture file of the package.
using PicturePainter =
    std::function<bool(const std::string& file, const Context& context, sheetpack::Picture& out, std::string* error)>;
// Writes the contents of a particle list.
using ParticlesWriter = std::function<bool(const std::string& file, std::string& out, std::string* error)>;

// Registration, from static initialisers of the scene files (the generator
// links them directly, so none is dropped). A picture painter takes the file
// names its pattern expands to, with braces as in the art manifest.
bool registerSheet(const char* sheet, FramePainter painter);
bool registerPicture(const char* names, PicturePainter painter);
bool registerParticles(const char* file, ParticlesWriter writer);

const FramePainter* sheetPainter(const std::string& sheet);
const PicturePainter* picturePainter(const std::string& file);
const ParticlesWriter* particlesWriter(const std::string& file);

// A painter's failure: sets the message, returns false.
bool fail(std::string* error, const std::string& message);

}  // namespace artgen
