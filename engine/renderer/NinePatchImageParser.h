// Reads the stretch marks of a nine-patch image into cap insets.
#pragma once

#include <string>

#include "foundation/Geometry.h"

namespace gx {

class Image;

// A nine-patch picture carries a one-pixel border: opaque pixels along its
// top edge mark the columns that may stretch, along its left edge the rows.
// The parser turns those marks into cap insets, the centre rectangle of a
// nine-slice picture.
//
// The image must hold 32-bit pixels with alpha last (RGBA8888), rows top to
// bottom. The frame is the picture's place in the image, border included,
// with width and height in the picture's own orientation; a rotated frame
// is stored turned 90 degrees clockwise. An image in another format, or a
// frame that does not lie inside the image, gives zero insets.
class NinePatchImageParser {
public:
    NinePatchImageParser() = default;
    NinePatchImageParser(Image* image, const Rect& frameRect, bool rotated);
    virtual ~NinePatchImageParser();

    // True for names longer than ".9.png" that end with it.
    static bool isNinePatchImage(const std::string& filepath);

    // The image (not owned), the frame in pixels of the image, and whether
    // the frame is stored rotated.
    void prepare(Image* image, const Rect& frameRect, bool rotated);

    // The cap insets in points: origin at the first stretchable column and
    // row of the picture, size the number of stretchable columns and rows.
    Rect parseCapInset() const;

private:
    // Offsets (begin, end) of the first opaque run along a line of `length`
    // pixels from (x, y), stepping by (dx, dy). A run reaching the end of
    // the line ends at `length`; a line without a run gives (0, 0).
    struct Run {
        int begin = 0;
        int end = 0;
    };
    Run scan(int x, int y, int dx, int dy, int length) const;

    Image* _image = nullptr;
    Rect _imageFrame;
    bool _isRotated = false;
};

}  // namespace gx
