// The device the application runs as: its screen in pixels, the points-to-
// pixels scale, phone or tablet, and the few constants the platform would
// report. Chosen by options and the environment; a 1334 x 750 phone when
// nothing is said.
#pragma once

#include <string>

namespace host {

enum class Idiom { Phone, Pad };

struct DeviceProfile {
    int pixelWidth = 1334;
    int pixelHeight = 750;
    float scale = 2.0f;  // pixels per point
    Idiom idiom = Idiom::Phone;
    std::string systemVersion = "13.0";
    float smallSystemFontSize = 12.0f;

    // The screen in points.
    double pointWidth() const { return pixelWidth / static_cast<double>(scale); }
    double pointHeight() const { return pixelHeight / static_cast<double>(scale); }
    // The major number of the system version.
    int systemMajorVersion() const;
};

// What options and the environment may say; an empty field says nothing.
struct DeviceOptions {
    std::string size;    // "WxH" in pixels
    std::string device;  // "phone" or "tablet"
    std::string scale;   // pixels per point, e.g. "2"
};

// Reads GX_SIZE, GX_DEVICE and GX_SCALE into the fields that `options` leaves
// empty.
DeviceOptions withEnvironment(DeviceOptions options);

// Builds a profile. The size defaults to 1334 x 750 for a phone and
// 2048 x 1536 for a tablet; without a device, a screen whose width / height
// x 10 is under 16 is a tablet. The scale defaults to 2 on tablets and, on
// phones, to 3 when both sides divide by 3, else 2 when both are even, else
// 1. Returns false and fills `error` for a malformed or out-of-range value
// (sizes 1 to 16384, scales above 0 up to 8).
bool makeDeviceProfile(const DeviceOptions& options, DeviceProfile* out, std::string* error = nullptr);

// Parses "WxH"; false for anything else.
bool parseSize(const std::string& text, int* width, int* height);

// The profile of this process (the default one until set).
const DeviceProfile& currentDeviceProfile();
void setCurrentDeviceProfile(const DeviceProfile& profile);

}  // namespace host
