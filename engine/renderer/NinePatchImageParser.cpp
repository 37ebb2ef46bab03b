/*
 * Finds the stretchable middle of a nine-patch picture by reading the alpha of two border lines.
 * parseCapInset checks format, size and frame before a pixel is read, scans one row and one column
 * for their marked runs, maps the runs back to the picture's orientation and divides by the
 * content scale factor. The image is held by plain pointer, so it must outlive the parse.
 */
#include "renderer/NinePatchImageParser.h"

#include <cmath>

#include "foundation/Director.h"
#include "platform/image/Image.h"
#include "renderer/Texture2D.h"

namespace gx {

namespace {

constexpr char kNinePatchSuffix[] = ".9.png";
// Less the terminating zero, which leaves 6 characters.
constexpr size_t kNinePatchSuffixLength = sizeof(kNinePatchSuffix) - 1;

// A non-negative whole number of pixels, or -1.
int wholePixels(float value)
{
    // The upper limit keeps the cast within int. 48.0 gives 48, while 3.5, -2 and NaN give -1.
    if (!std::isfinite(value) || value < 0.0f || value > 1.0e9f || value != std::floor(value))
        return -1;
    return static_cast<int>(value);
}

}  // namespace

NinePatchImageParser::NinePatchImageParser(Image* image, const Rect& frameRect, bool rotated)
    : _image(image), _imageFrame(frameRect), _isRotated(rotated)
{
}

NinePatchImageParser::~NinePatchImageParser() = default;

bool NinePatchImageParser::isNinePatchImage(const std::string& filepath)
{
    return filepath.size() > kNinePatchSuffixLength &&
           filepath.compare(filepath.size() - kNinePatchSuffixLength, kNinePatchSuffixLength, kNinePatchSuffix) ==
               0;
}

void NinePatchImageParser::prepare(Image* image, const Rect& frameRect, bool rotated)
{
    _image = image;
    _imageFrame = frameRect;
    _isRotated = rotated;
}

NinePatchImageParser::Run NinePatchImageParser::scan(int x, int y, int dx, int dy, int length) const
{
    const unsigned char* data = _image->getData();
    const int64_t rowBytes = int64_t(_image->getWidth()) * 4;
    auto alphaAt = [&](int k) {
        return data[(int64_t(y) + int64_t(k) * dy) * rowBytes + (int64_t(x) + int64_t(k) * dx) * 4 + 3];
    };

    Run run;
    // Starting from the first pixel's own value means a mark there is no change, so begin keeps
    // its 0. Alphas 0 0 255 255 0 give begin 2 and end 4; 255 255 0 give 0 and 2. This reads a
    // pixel before the loop, so length must be at least 1, which the caller's frame check ensures.
    unsigned char previous = alphaAt(0);
    for (int k = 0; k < length; ++k) {
        const unsigned char alpha = alphaAt(k);
        if (alpha != previous) {
            if (alpha != 0) {
                run.begin = k;
            } else {
                run.end = k;
                return run;
            }
        }
        previous = alpha;
    }
    // A run that reaches the end of the line ends there.
    if (previous != 0)
        run.end = length;
    return run;
}

Rect NinePatchImageParser::parseCapInset() const
{
    if (!_image || !_image->getData() || _image->getRenderFormat() != Texture2D::PixelFormat::RGBA8888)
        return Rect::ZERO;
    const int imageWidth = _image->getWidth();
    const int imageHeight = _image->getHeight();
    // The product is taken in 64 bits, as large dimensions could overflow int. A buffer with fewer
    // than four bytes per pixel is refused because scan does no bounds check of its own.
    if (imageWidth <= 0 || imageHeight <= 0 || _image->getDataLen() < int64_t(imageWidth) * imageHeight * 4)
        return Rect::ZERO;

    const int frameX = wholePixels(_imageFrame.origin.x);
    const int frameY = wholePixels(_imageFrame.origin.y);
    const int frameWidth = wholePixels(_imageFrame.size.width);
    const int frameHeight = wholePixels(_imageFrame.size.height);
    if (frameX < 0 || frameY < 0 || frameWidth < 1 || frameHeight < 1)
        return Rect::ZERO;
    // The region the frame occupies in the image.
    const int storedWidth = _isRotated ? frameHeight : frameWidth;
    const int storedHeight = _isRotated ? frameWidth : frameHeight;
    if (int64_t(frameX) + storedWidth > imageWidth || int64_t(frameY) + storedHeight > imageHeight)
        return Rect::ZERO;

    // The top row of the stored region, and the column that holds the
    // picture's left edge: the left column, or the rightmost one of a
    // rotated frame.
    const Run horizontal = scan(frameX, frameY, 1, 0, storedWidth);
    const int column = _isRotated ? frameX + frameHeight - 1 : frameX;
    const Run vertical = scan(column, frameY, 0, 1, storedHeight);

    Rect insets;
    if (!_isRotated) {
        insets.setRect(static_cast<float>(horizontal.begin), static_cast<float>(vertical.begin),
                       static_cast<float>(horizontal.end - horizontal.begin),
                       static_cast<float>(vertical.end - vertical.begin));
    } else {
        // In a frame turned clockwise, the right column runs along the picture's top edge, and the
        // top row runs along its left edge from bottom to top. The row's run is therefore counted
        // from the far end: with frame height 10, a run from 2 to 5 gives y 5 and height 3.
        insets.setRect(static_cast<float>(vertical.begin), static_cast<float>(frameHeight - horizontal.end),
                       static_cast<float>(vertical.end - vertical.begin),
                       static_cast<float>(horizontal.end - horizontal.begin));
    }

    // Pixels become points: at scale 2, a run of 24 columns gives a width of 12.
    const float scale = Director::getInstance()->getContentScaleFactor();
    insets.setRect(insets.origin.x / scale, insets.origin.y / scale, insets.size.width / scale,
                   insets.size.height / scale);
    return insets;
}

}  // namespace gx
