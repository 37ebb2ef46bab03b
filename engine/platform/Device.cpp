#include "platform/Device.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/Director.h"
#include "foundation/EventDispatcher.h"
#include "foundation/Log.h"
#include "host/DeviceProfile.h"
#include "host/TextRenderer.h"
#include "platform/FileUtils.h"

namespace gx {

namespace {

// Stands for "unbounded" in text constraints.
constexpr double kUnboundedExtent = 10000.0;

int cachedDPI = -1;

std::atomic<unsigned long long> bitmapsDrawn{0};

std::function<std::string()>& textLanguageSource()
{
    static std::function<std::string()> source;
    return source;
}

// A box dimension as an unsigned whole number of pixels: truncated, with
// negative and NaN values giving 0 and huge ones the largest value.
unsigned toBoxDimension(float value)
{
    if (!(value > 0.0f)) return 0;
    if (value >= 4294967295.0f) return UINT_MAX;
    return static_cast<unsigned>(value);
}

// The last path component without its extension: "fonts/arial.ttf" gives
// "arial".
std::string fontStem(const std::string& name)
{
    std::string path = name;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const size_t slash = path.rfind('/');
    std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = last.rfind('.');
    if (dot != std::string::npos && dot > 0) last.erase(dot);
    return last;
}

// The font of a definition's name at a size: a font file of the package, the
// font named by the stem, or the system font.
bool resolveFont(const std::string& name, int size, host::Font* font)
{
    if (name.find_first_of("/.") != std::string::npos) {
        const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(name);
        if (!fullPath.empty() && fullPath.find('/') != std::string::npos && host::findFont(fullPath, size, font))
            return true;
    }
    const std::string stem = fontStem(name);
    if (!stem.empty() && host::findFont(stem, size, font)) return true;
    return host::systemFont(size, font);
}

struct FittedText {
    float width = 0.0f;
    float height = 0.0f;
    long long fontSize = 0;
};

// The largest whole size, from the layout's size down, at which the text fits
// the box (boxWidth x boxHeight; a dimension of 0 takes the text's own at the
// layout's size), found by bisection; a wrapped text fits only where no word
// is broken, unless it fits so at no size. The layout is left at the size
// returned. A text that fits at no size above 0 measures 0 x 0.
FittedText shrinkToFit(host::TextLayout& layout, bool wrap, unsigned boxWidth, unsigned boxHeight)
{
    double bw = boxWidth;
    double bh = boxHeight;
    const long long original = static_cast<long long>(layout.getFont().size);
    auto measureAt = [&](long long size) {
        layout.setFontSize(static_cast<double>(size));
        return layout.measure(wrap ? bw : kUnboundedExtent);
    };
    if (original >= 1 && (bw == 0.0 || bh == 0.0)) {
        const host::TextExtent own = measureAt(original);
        if (own.width > 0.0 && own.height > 0.0) {
            if (bw == 0.0) bw = own.width;
            if (bh == 0.0) bh = own.height;
        }
    }
    auto fitsAt = [&](long long candidate, bool wordsWhole) {
        const host::TextExtent measured = measureAt(candidate);
        // A size that measures nothing does not fit.
        return measured.width > 0.0 && measured.height > 0.0 && measured.width <= bw && measured.height <= bh &&
               !(wordsWhole && layout.breaksInsideWord());
    };
    long long size = device_detail::largestFittingSize(original, [&](long long c) { return fitsAt(c, wrap); });
    if (size < 1 && wrap)
        size = device_detail::largestFittingSize(original, [&](long long c) { return fitsAt(c, false); });
    FittedText fitted;
    if (size < 1) {
        layout.setFontSize(0.0);
        return fitted;
    }
    const host::TextExtent measured = measureAt(size);
    fitted.width = std::ceil(static_cast<float>(measured.width));
    fitted.height = std::ceil(static_cast<float>(measured.height));
    fitted.fontSize = size;
    return fitted;
}

host::TextColor toTextColor(const Color3B& color, uint8_t alpha)
{
    host::TextColor result;
    result.r = color.r / 255.0;
    result.g = color.g / 255.0;
    result.b = color.b / 255.0;
    result.a = alpha / 255.0;
    return result;
}

}  // namespace

// ---- Device ---------------------------------------------------------------

unsigned long long device_detail::textBitmapsDrawn()
{
    return bitmapsDrawn.load();
}

long long device_detail::largestFittingSize(long long largest, const std::function<bool(long long)>& fits)
{
    if (largest < 1) return 0;
    if (fits(largest)) return largest;
    // fits(low) holds (0 stands for "none"), fits(high) does not.
    long long low = 0;
    long long high = largest;
    while (high - low > 1) {
        const long long middle = low + (high - low) / 2;
        if (fits(middle))
            low = middle;
        else
            high = middle;
    }
    return low;
}

int device_detail::dpiForScreen(float scale, bool isTablet)
{
    const double base = isTablet ? 132.0 : 163.0;
    return static_cast<int>(static_cast<double>(scale) * base);
}

int Device::getDPI()
{
    if (cachedDPI == -1) {
        const host::DeviceProfile& profile = host::currentDeviceProfile();
        cachedDPI = device_detail::dpiForScreen(profile.scale, profile.idiom == host::Idiom::Pad);
    }
    return cachedDPI;
}

void Device::setAccelerometerEnabled(bool isEnabled)
{
    GXAccelerometerDispatcher::sharedAccelerometerDispatcher()->setAccelerometerEnabled(isEnabled);
}

void Device::setAccelerometerInterval(float interval)
{
    GXAccelerometerDispatcher::sharedAccelerometerDispatcher()->setAccelerometerInterval(interval);
}

namespace {

// A text laid out for its bitmap: the layout at the size it is drawn at, the
// block's size and place, and the bitmap's size in pixels.
struct PlacedText {
    std::unique_ptr<host::TextLayout> layout;
    host::Font font;
    host::TextAlignment alignment = host::TextAlignment::LEFT;
    std::string language;
    float textWidth = 0.0f;
    float textHeight = 0.0f;
    float startX = 0.0f;
    float startY = 0.0f;
    long long usedFontSize = 0;
    int width = 0;
    int height = 0;
};

// Lays a text out as getTextureDataForText draws it; false where it draws
// nothing.
bool placeText(const char* text, const FontDefinition& textDefinition, Device::AlignCode align, PlacedText* placed)
{
    if (text == nullptr)
        return false;

    // Beyond the largest bitmap no glyph could be shown; the cap also bounds
    // the shrinking loop.
    const int fontSize =
        textDefinition.fontSize < Device::MAX_TEXT_BITMAP_SIZE ? textDefinition.fontSize : Device::MAX_TEXT_BITMAP_SIZE;
    if (!resolveFont(textDefinition.fontName, fontSize, &placed->font))
        return false;

    const unsigned code = static_cast<unsigned>(align);
    const unsigned vertical = (code >> 4) & 0x0F;
    placed->alignment = (code & 0x0F) == 2   ? host::TextAlignment::RIGHT
                        : (code & 0x0F) == 3 ? host::TextAlignment::CENTER
                                             : host::TextAlignment::LEFT;
    const std::function<std::string()>& languageSource = textLanguageSource();
    placed->language = languageSource ? languageSource() : std::string();
    placed->layout.reset(new host::TextLayout(text, placed->font, placed->alignment, placed->language));
    host::TextLayout& layout = *placed->layout;
    if (!layout.isValid())
        return false;
    // The language may turn the alignment (left is the start of a text that
    // runs right to left).
    const host::TextAlignment placedAlignment = layout.getAlignment();

    const unsigned dw = toBoxDimension(textDefinition.dimensions.width);
    const unsigned dh = toBoxDimension(textDefinition.dimensions.height);
    if (dw > static_cast<unsigned>(Device::MAX_TEXT_BITMAP_SIZE) ||
        dh > static_cast<unsigned>(Device::MAX_TEXT_BITMAP_SIZE)) {
        log("Device: a text box of %u x %u is larger than the largest text bitmap", dw, dh);
        return false;
    }

    const int overflow = textDefinition.overflow;
    float textWidth = 0.0f;
    float textHeight = 0.0f;
    placed->usedFontSize = fontSize;
    if (overflow == 2) {
        const FittedText fitted = shrinkToFit(layout, textDefinition.enableWrap, dw, dh);
        textWidth = fitted.width;
        textHeight = fitted.height;
        placed->usedFontSize = fitted.fontSize;
    } else {
        double constraintWidth = dw == 0 ? kUnboundedExtent : dw;
        if (overflow == 1 && !textDefinition.enableWrap) constraintWidth = kUnboundedExtent;
        // The height constraint (10000 when dh is 0 or in mode 1) never cuts
        // lines: the measured height is that of the whole text.
        const host::TextExtent measured = layout.measure(constraintWidth);
        textWidth = std::ceil(static_cast<float>(measured.width));
        textHeight = std::ceil(static_cast<float>(measured.height));
    }
    if (!(textWidth > 0.0f) || !(textHeight > 0.0f))
        return false;

    const float bitmapWidth = dw != 0 ? static_cast<float>(dw) : textWidth;
    const float bitmapHeight = dh != 0 ? static_cast<float>(dh) : textHeight;
    if (bitmapWidth > Device::MAX_TEXT_BITMAP_SIZE || bitmapHeight > Device::MAX_TEXT_BITMAP_SIZE) {
        log("Device: a text of %.0f x %.0f pixels is larger than the largest text bitmap", bitmapWidth,
            bitmapHeight);
        return false;
    }
    const int W = static_cast<int>(bitmapWidth);
    const int H = static_cast<int>(bitmapHeight);

    placed->startY = 0.0f;
    if (vertical == 3)
        placed->startY = (H - textHeight) * 0.5f;
    else if (vertical == 2)
        placed->startY = H - textHeight;
    placed->startX = 0.0f;
    if (placedAlignment == host::TextAlignment::RIGHT)
        placed->startX = W - textWidth;
    else if (placedAlignment == host::TextAlignment::CENTER)
        placed->startX = (W - textWidth) * 0.5f;
    placed->textWidth = textWidth;
    placed->textHeight = textHeight;
    placed->width = W;
    placed->height = H;
    return true;
}

}  // namespace

Data Device::getTextureDataForText(const char* text, const FontDefinition& textDefinition, AlignCode align, int& width,
                                   int& height, bool& hasPremultipliedAlpha, Rect* textRect)
{
    PlacedText placed;
    if (!placeText(text, textDefinition, align, &placed))
        return Data();
    const int W = placed.width;
    const int H = placed.height;

    const std::int64_t byteCount = static_cast<std::int64_t>(W) * H * 4;
    auto* bytes = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(byteCount), 1));
    if (bytes == nullptr) return Data();
    {
        host::TextBitmap bitmap(bytes, W, H);
        if (!bitmap.isValid()) {
            std::free(bytes);
            return Data();
        }
        const FontStroke& stroke = textDefinition.stroke;
        if (stroke.strokeEnabled && placed.usedFontSize > 0) {
            // The outline goes first; the fill then covers its inner half.
            // When shrinking, the outlined text fits the bitmap on its own;
            // otherwise it is the filled text, with the same lines.
            std::unique_ptr<host::TextLayout> shrunk;
            const host::TextLayout* outlined = placed.layout.get();
            if (textDefinition.overflow == 2) {
                shrunk.reset(new host::TextLayout(text, placed.font, placed.alignment, placed.language));
                shrinkToFit(*shrunk, textDefinition.enableWrap, W, H);
                outlined = shrunk.get();
            }
            // The platform's stroke width: a percentage of the font size.
            const double widthPercent = stroke.strokeSize / static_cast<double>(placed.usedFontSize) * 100.0;
            const double lineWidth = widthPercent * outlined->getFont().size / 100.0;
            bitmap.strokeText(*outlined, placed.startX, placed.startY, placed.textWidth,
                              toTextColor(stroke.strokeColor, stroke.strokeAlpha), lineWidth);
        }
        bitmap.fillText(*placed.layout, placed.startX, placed.startY, placed.textWidth,
                        toTextColor(textDefinition.fontFillColor, textDefinition.fontAlpha));
    }

    bitmapsDrawn.fetch_add(1);
    width = W;
    height = H;
    hasPremultipliedAlpha = true;
    if (textRect)
        *textRect = Rect(placed.startX, placed.startY, placed.textWidth, placed.textHeight);
    Data data;
    data.fastSet(bytes, byteCount);
    return data;
}

bool device_detail::textBitmapSize(const char* text, const FontDefinition& textDefinition, Device::AlignCode align,
                                   int& width, int& height)
{
    PlacedText placed;
    if (!placeText(text, textDefinition, align, &placed))
        return false;
    width = placed.width;
    height = placed.height;
    return true;
}

void Device::setTextLanguageSource(std::function<std::string()> source)
{
    textLanguageSource() = std::move(source);
}

// ---- MotionManager --------------------------------------------------------

void MotionManager::startAccelerometerUpdates(Handler handler)
{
    _handler = std::move(handler);
    _active = true;
}

void MotionManager::stopAccelerometerUpdates()
{
    _active = false;
    _handler = nullptr;
}

// ---- GXAccelerometerDispatcher --------------------------------------------

namespace {
GXAccelerometerDispatcher* sharedDispatcher = nullptr;
}

GXAccelerometerDispatcher* GXAccelerometerDispatcher::sharedAccelerometerDispatcher()
{
    if (sharedDispatcher == nullptr) {
        sharedDispatcher = new GXAccelerometerDispatcher();
        sharedDispatcher->init();
    }
    return sharedDispatcher;
}

void GXAccelerometerDispatcher::destroySharedAccelerometerDispatcher()
{
    delete sharedDispatcher;
}

GXAccelerometerDispatcher::~GXAccelerometerDispatcher()
{
    if (sharedDispatcher == this) sharedDispatcher = nullptr;
    if (_motionManager != nullptr) _motionManager->stopAccelerometerUpdates();
    delete _acceleration;
    delete _motionManager;
}

bool GXAccelerometerDispatcher::init()
{
    delete _acceleration;
    delete _motionManager;
    _acceleration = new Acceleration();
    _motionManager = new MotionManager();
    _motionManager->setAccelerometerUpdateInterval(0.02);
    return true;
}

void GXAccelerometerDispatcher::setAccelerometerEnabled(bool isEnabled)
{
    if (isEnabled)
        _motionManager->startAccelerometerUpdates([this](const Acceleration& sample) { accelerometer(sample); });
    else
        _motionManager->stopAccelerometerUpdates();
}

void GXAccelerometerDispatcher::setAccelerometerInterval(float interval)
{
    _motionManager->setAccelerometerUpdateInterval(static_cast<double>(interval));
}

int GXAccelerometerDispatcher::statusBarOrientation()
{
    const host::DeviceProfile& profile = host::currentDeviceProfile();
    return profile.pixelHeight > profile.pixelWidth ? ORIENTATION_PORTRAIT : ORIENTATION_LANDSCAPE_RIGHT;
}

void GXAccelerometerDispatcher::accelerometer(const Acceleration& sample)
{
    accelerometer(sample, statusBarOrientation());
}

void GXAccelerometerDispatcher::accelerometer(const Acceleration& sample, int orientation)
{
    Acceleration& current = *_acceleration;
    current = sample;
    switch (orientation) {
    case ORIENTATION_PORTRAIT:
        break;
    case ORIENTATION_PORTRAIT_UPSIDE_DOWN:
        current.x = -sample.y;
        current.y = -sample.x;
        break;
    case ORIENTATION_LANDSCAPE_RIGHT:
        current.x = -sample.y;
        current.y = sample.x;
        break;
    case ORIENTATION_LANDSCAPE_LEFT:
        current.x = sample.y;
        current.y = -sample.x;
        break;
    default:
        // The axes cannot be turned to an orientation not known.
        log("unknown orientation");
        return;
    }
    EventAcceleration event(current);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

// ---- GCControllerConnectionEventHandler -----------------------------------

namespace {
GCControllerConnectionEventHandler* controllerHandler = nullptr;
}

GCControllerConnectionEventHandler* GCControllerConnectionEventHandler::getInstance()
{
    if (controllerHandler == nullptr) controllerHandler = new GCControllerConnectionEventHandler();
    return controllerHandler;
}

void GCControllerConnectionEventHandler::destroyInstance()
{
    delete controllerHandler;
    controllerHandler = nullptr;
}

GCControllerConnectionEventHandler::~GCControllerConnectionEventHandler()
{
    _observing = false;
    _connection = nullptr;
    _disconnection = nullptr;
}

void GCControllerConnectionEventHandler::observerConnection(const Block& connection, const Block& disconnection)
{
    _connection = connection;
    _disconnection = disconnection;
    // No notification centre reports controllers here: observing is only
    // recorded.
    _observing = true;
}

void GCControllerConnectionEventHandler::onControllerConnected(GCController* controller)
{
    if (_connection) _connection(controller);
}

void GCControllerConnectionEventHandler::onControllerDisconnected(GCController* controller)
{
    if (_disconnection) _disconnection(controller);
}

}  // namespace gx
