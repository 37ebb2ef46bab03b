// The engine's questions and services of the device itself: the screen
// density, accelerometer events, and text in a system font (or a font file of
// the package) drawn into an RGBA bitmap.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/Data.h"
#include "foundation/EventAcceleration.h"
#include "foundation/FontDefinition.h"
#include "foundation/Geometry.h"

namespace gx {

class Device {
public:
    // Where the text block sits in the bitmap: the high nibble vertically
    // (1 top, 2 bottom, 3 centre), the low nibble horizontally (1 left,
    // 2 right, 3 centre). Any byte converts; other nibbles mean top / left.
    enum class AlignCode : uint8_t {
        TOP_LEFT = 0x11,
        TOP_RIGHT = 0x12,
        TOP = 0x13,
        BOTTOM_LEFT = 0x21,
        BOTTOM_RIGHT = 0x22,
        BOTTOM = 0x23,
        LEFT = 0x31,
        RIGHT = 0x32,
        CENTER = 0x33,
    };

    // The largest width or height of a text bitmap; bigger boxes or texts
    // give no bitmap.
    static constexpr int MAX_TEXT_BITMAP_SIZE = 16384;

    Device() = delete;

    // Dots per inch of the screen: its scale times 132 on a tablet, 163 on a
    // phone; computed once.
    static int getDPI();

    // Switches accelerometer events on and off, and sets their interval in
    // seconds. This machine has no motion sensor, so no event ever comes.
    static void setAccelerometerEnabled(bool isEnabled);
    static void setAccelerometerInterval(float interval);

    // The text drawn into a bitmap of width x height RGBA pixels (8 bits per
    // channel, premultiplied alpha, top row first). The font is the
    // definition's font file when the name is one found in the package, else
    // the font named by the name's file stem ("fonts/arial.ttf" asks for
    // "arial"), else the system font, at the definition's size. The bitmap is
    // the definition's box, a dimension of 0 taking the text's size (rounded
    // up); the text is placed in it by the alignment code, outlined first
    // when the stroke is on. Empty Data, with the out-parameters untouched,
    // for: no text, text that is not UTF-8, no font at all, a text measuring
    // 0 wide or high (also an empty one), a bitmap beyond
    // MAX_TEXT_BITMAP_SIZE or out of memory. On success width and height are
    // set in pixels and hasPremultipliedAlpha to true.
    //
    // The text is laid out for the text language: in a right-to-left one
    // every paragraph that holds a right-to-left letter runs right to left
    // and left alignment aligns it right; Japanese keeps its words whole
    // (host/TextRules.h). With overflow SHRINK the size also shrinks until
    // no word of a wrapped text is broken, when some size allows that.
    //
    // textRect, when given, receives where the laid-out lines lie in the
    // bitmap (pixels, origin top left): past its edges where the text does
    // not fit the box and is cut.
    static Data getTextureDataForText(const char* text, const FontDefinition& textDefinition, AlignCode align,
                                      int& width, int& height, bool& hasPremultipliedAlpha, Rect* textRect = nullptr);

    // Where the text language comes from: a function asked at every text
    // drawn, answering a code such as "ar", "ja" or "zh" (empty for none).
    // The application points it at its interface language; null: none.
    static void setTextLanguageSource(std::function<std::string()> source);
};

// The platform's motion sensor. This machine has none: updates can be started
// and stopped, and no sample ever arrives.
class MotionManager {
public:
    using Handler = std::function<void(const Acceleration&)>;

    void setAccelerometerUpdateInterval(double seconds) { _interval = seconds; }
    double getAccelerometerUpdateInterval() const { return _interval; }
    void startAccelerometerUpdates(Handler handler);
    void stopAccelerometerUpdates();
    bool isAccelerometerActive() const { return _active; }

private:
    double _interval = 0.0;
    bool _active = false;
    Handler _handler;
};

// Turns motion samples into acceleration events for the director's event
// dispatcher, with the axes turned to the status bar's orientation.
class GXAccelerometerDispatcher {
public:
    // The status-bar orientations.
    static constexpr int ORIENTATION_PORTRAIT = 1;
    static constexpr int ORIENTATION_PORTRAIT_UPSIDE_DOWN = 2;
    static constexpr int ORIENTATION_LANDSCAPE_RIGHT = 3;
    static constexpr int ORIENTATION_LANDSCAPE_LEFT = 4;

    // The shared dispatcher, made on first use.
    static GXAccelerometerDispatcher* sharedAccelerometerDispatcher();
    // Deletes the shared dispatcher (stopping its updates) and forgets it.
    static void destroySharedAccelerometerDispatcher();

    ~GXAccelerometerDispatcher();

    // A zero sample and a motion manager with an interval of 0.02 s.
    bool init();
    void setAccelerometerEnabled(bool isEnabled);
    void setAccelerometerInterval(float interval);
    // One sample, turned by the status bar's orientation.
    void accelerometer(const Acceleration& sample);
    // One sample, turned by the given orientation (1 to 4) and dispatched as
    // an EventAcceleration. Another orientation is reported with
    // "unknown orientation" and the sample is dropped.
    void accelerometer(const Acceleration& sample, int orientation);

    // The status bar's orientation on this machine: portrait when the screen
    // is taller than wide, else landscape right.
    static int statusBarOrientation();

    const Acceleration* getAcceleration() const { return _acceleration; }
    const MotionManager* getMotionManager() const { return _motionManager; }

private:
    GXAccelerometerDispatcher() = default;

    Acceleration* _acceleration = nullptr;
    MotionManager* _motionManager = nullptr;
};

// A game controller of the platform (none exist on this machine).
class GCController;

// Calls its blocks when a game controller connects or disconnects. Nothing
// on this machine reports controllers, so the blocks are never called.
class GCControllerConnectionEventHandler {
public:
    using Block = std::function<void(GCController*)>;

    static GCControllerConnectionEventHandler* getInstance();
    static void destroyInstance();

    // Keeps copies of the blocks and starts observing connections.
    void observerConnection(const Block& connection, const Block& disconnection);
    // The observers: each calls its block with the notification's controller.
    void onControllerConnected(GCController* controller);
    void onControllerDisconnected(GCController* controller);
    bool isObserving() const { return _observing; }

    const Block& _connectionBlock() const { return _connection; }
    void set_connectionBlock(const Block& block) { _connection = block; }
    const Block& _disconnectionBlock() const { return _disconnection; }
    void set_disconnectionBlock(const Block& block) { _disconnection = block; }

private:
    GCControllerConnectionEventHandler() = default;
    ~GCControllerConnectionEventHandler();

    Block _connection;
    Block _disconnection;
    bool _observing = false;
};

namespace device_detail {

// The density rule of getDPI for a screen scale and idiom.
int dpiForScreen(float scale, bool isTablet);

// The largest whole size from `largest` down to 1 for which `fits` holds,
// taking every smaller size to fit when a larger one does; 0 when none
// does. Asks `fits` about at most log2(largest) + 2 sizes.
long long largestFittingSize(long long largest, const std::function<bool(long long)>& fits);

// The size in pixels of the bitmap getTextureDataForText makes of a text,
// found without drawing it (the same layout, shrinking and box); false,
// with width and height untouched, where it makes none.
bool textBitmapSize(const char* text, const FontDefinition& textDefinition, Device::AlignCode align, int& width,
                    int& height);

// How many text bitmaps getTextureDataForText has drawn in this process
// (for tests and benchmarks that check how often text is rasterised).
unsigned long long textBitmapsDrawn();

}  // namespace device_detail

}  // namespace gx
