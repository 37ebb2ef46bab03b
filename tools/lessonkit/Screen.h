// Draws a lesson's screen: a picture of the development environment (the
// desktop's menu bar, Xcode's welcome window or project window with its
// toolbar, navigator, code editor, canvas, inspector and debug area, its
// sheets, menus and popovers, a terminal, and the simulated device running
// the lesson's app) from a screen state, at the lesson's design size of
// 1334 x 750. While drawing it notes where every named element lies, so that
// a step's target and its animations agree with the picture.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/lessonkit/Lesson.h"

namespace lessonkit {

constexpr int kDesignWidth = 1334;
constexpr int kDesignHeight = 750;

// A rectangle in design pixels, y down from the top.
struct Rect {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    double centerX() const { return x + w / 2; }
    double centerY() const { return y + h / 2; }
};

// How the painter drew an element beyond its rectangle: the radius of its
// rounded corners (a device, its screen, an app's icon; 0 for square ones),
// and whether the device draws its island over it (a device's screen).
struct Shape {
    double radius = 0;
    bool underIsland = false;
};

// Where the drawn elements lie. Names are compared without regard to case,
// spaces around ":" and a trailing ellipsis ("menu:Run", "toolbar.run",
// "navigator:ContentView.swift", "code:6:Text", ...).
class ElementMap {
public:
    void add(const std::string& name, const Rect& rect, const Shape& shape = {});
    // A line of code: its text and the x of every byte (one more than the
    // text's size), so that "code:N:text" and "line:N" find their place.
    void addCodeLine(int number, const std::string& text, const std::vector<double>& byteX, double top,
                     double height);
    bool find(const std::string& name, Rect* rect) const;
    // How a named element was drawn; square corners and nothing over it for
    // a place that is not a noted element.
    Shape shape(const std::string& name) const;
    // Every element name, for messages.
    std::vector<std::string> names() const;

private:
    struct CodeLine {
        std::string text;
        std::vector<double> byteX;
        double top = 0;
        double height = 0;
    };
    std::map<std::string, Rect> _rects;
    std::map<std::string, Shape> _shapes;
    std::vector<std::string> _order;
    std::map<int, CodeLine> _lines;
};

// An RGBA picture, rows top to bottom, alpha not premultiplied.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
};

// Everything a screen is drawn from.
struct ScreenInput {
    const Lesson* lesson = nullptr;
    ScreenState state;                                     // the screen keys
    std::map<std::string, std::vector<std::string>> files;  // the project's files as they are now
    std::vector<std::string> console;
    std::vector<std::string> terminal;
    // Whether a device draws its island over its screen; without it, its
    // screen is drawn alone (a crop of it).
    bool islands = true;
};

// The screen keys and their values when a lesson does not set them.
const ScreenState& defaultScreenState();
// Throws SourceError (naming the file and line) for an unknown key or value.
void checkScreenChange(const std::string& key, const std::string& value, const Lesson& lesson,
                       const std::string& file, int line);

// Draws the screen and fills the element map.
Image renderScreen(const ScreenInput& input, ElementMap* elements);

// Writes a PNG file (atomically). Throws SourceError on failure.
void writePng(const Image& image, const std::string& path);

// The picture's part inside the rectangle, on a transparent picture of the
// same size (what a sprite frame placed at the origin shows).
Image cropTo(const Image& image, const Rect& rect, double opacity = 1.0);
// The picture's part inside the rectangle, at its own size; with a corner
// radius, transparent outside the rectangle's rounded corners (as an
// element drawn rounded shows alone).
Image cropExactly(const Image& image, const Rect& rect, double cornerRadius = 0);
// A ring around the rectangle on a transparent picture of the design size.
Image ringAround(const Rect& rect);
// A text caret (as the editor draws it) with its lower left corner at the
// origin of a small picture.
Image caretImage(double height);
// The picture with the window below the toolbar dimmed as a sheet dims it.
Image dimmedUnderSheet(const Image& image);
// Scales a picture by a factor (a preview).
Image scaled(const Image& image, double factor);

}  // namespace lessonkit
