// Pictograms drawn as vectors: the chapter subjects of the five courses and
// the symbols of the interface (arrows, checks, the top bar's services, the
// player's panel). Each is drawn in one colour, centred on a point, in a
// square of the given side.
#pragma once

#include <cairo.h>

#include <string>

#include "tools/artgen/Canvas.h"

namespace artgen {

enum class Glyph {
    // Xcode
    Hammer, WindowSidebar, CodeDocument, Storyboard, PhonePlay, Bug, TestDiamond, GitBranch, PaperPlane,
    // SwiftUI
    Layers, Stacks, TextAndImage, Cycle, List, Toggle, Motion, Globe, AppGrid,
    // Swift
    Variable, Operators, Collection, Flowchart, Function, Cube, Puzzle, Warning, Lanes,
    // Objective-C
    MessageBrackets, ObjectGraph, Chip, Bricks, Block, Interop, PhoneList,
    // open-source tools
    Package, Packages, ImageDownload, Ruler, Marbles, Database, Shield, Wrench,
    // interface
    Language, Bulb, Heart, Medal, Checklist, ArrowLeft, Check, ChevronRight, ChevronDown, Download, Eye, Close,
    Share, Exit, Subtitles, SubtitlesOff, TapHand, Envelope, Play, Star,
};

// Draws the glyph centred on (cx, cy) in a square of side `size`.
void drawGlyph(cairo_t* cr, Glyph glyph, double cx, double cy, double size, const Color& color);

// A five-pointed star path centred on (cx, cy).
void starPath(cairo_t* cr, double cx, double cy, double outer, double inner);

}  // namespace artgen
