/*
 * Turns textual options into a checked screen description and holds the one the process uses.
 * Environment values fill the gaps in the options first, if the caller asks for that. Building
 * then settles the idiom, the size and the scale in that order, since each default depends on what
 * was settled before. Building does not install the result: the caller does that separately.
 */
#include "host/DeviceProfile.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace host {

namespace {

DeviceProfile& current() {
    static DeviceProfile profile;
    return profile;
}

void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

bool parsePositiveInt(const std::string& text, int* out) {
    // Nine digits at most, so the largest value, 999999999, fits a 32-bit int and the loop needs
    // no overflow check. Signs and spaces fail the digit test.
    if (text.empty() || text.size() > 9) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    *out = value;
    return true;
}

}  // namespace

// atoi stops at the first non-digit, so "13.0" gives 13; text without a leading number gives 0.
int DeviceProfile::systemMajorVersion() const { return std::atoi(systemVersion.c_str()); }

bool parseSize(const std::string& text, int* width, int* height) {
    const auto x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    int w = 0, h = 0;
    // A second "x" ends up in the height part and fails there, as does an empty side such as
    // "1334x". Zero passes here; makeDeviceProfile checks the range.
    if (!parsePositiveInt(text.substr(0, x), &w) || !parsePositiveInt(text.substr(x + 1), &h)) return false;
    *width = w;
    *height = h;
    return true;
}

DeviceOptions withEnvironment(DeviceOptions options) {
    auto fill = [](std::string& field, const char* name) {
        const char* value = std::getenv(name);
        // A value already in the options wins, and an empty variable counts as unset.
        if (field.empty() && value && *value) field = value;
    };
    fill(options.size, "GX_SIZE");
    fill(options.device, "GX_DEVICE");
    fill(options.scale, "GX_SCALE");
    return options;
}

bool makeDeviceProfile(const DeviceOptions& options, DeviceProfile* out, std::string* error) {
    // Built in a local, so a failed call leaves *out untouched.
    DeviceProfile profile;

    bool haveDevice = false;
    if (!options.device.empty()) {
        if (options.device == "phone") {
            profile.idiom = Idiom::Phone;
        } else if (options.device == "tablet" || options.device == "pad") {
            profile.idiom = Idiom::Pad;
        } else {
            setError(error, "unknown device \"" + options.device + "\" (phone or tablet)");
            return false;
        }
        haveDevice = true;
    }

    if (!options.size.empty()) {
        int w = 0, h = 0;
        if (!parseSize(options.size, &w, &h) || w < 1 || h < 1 || w > 16384 || h > 16384) {
            setError(error, "bad screen size \"" + options.size + "\" (WxH, 1 to 16384 pixels each)");
            return false;
        }
        profile.pixelWidth = w;
        profile.pixelHeight = h;
        // A named device wins over the shape. Otherwise 2048x1536 gives 13.3, a tablet, while
        // 1600x1000 gives exactly 16, a phone.
        if (!haveDevice) {
            // The application's own rule: a screen less elongated than 16:10
            // is a tablet's.
            profile.idiom = static_cast<double>(w) / h * 10.0 < 16.0 ? Idiom::Pad : Idiom::Phone;
        }
    } else if (profile.idiom == Idiom::Pad) {
        profile.pixelWidth = 2048;
        profile.pixelHeight = 1536;
    }

    if (!options.scale.empty()) {
        char* end = nullptr;
        errno = 0;
        const double scale = std::strtod(options.scale.c_str(), &end);
        // *end rejects trailing text, and the negated comparison also catches NaN, which a plain
        // scale <= 0.0 would let through.
        if (errno || !end || *end || !(scale > 0.0) || scale > 8.0) {
            setError(error, "bad scale \"" + options.scale + "\" (above 0, at most 8)");
            return false;
        }
        profile.scale = static_cast<float>(scale);
    } else if (profile.idiom == Idiom::Pad) {
        profile.scale = 2.0f;
    } else if (profile.pixelWidth % 3 == 0 && profile.pixelHeight % 3 == 0) {
        // Three is tried before two: 1920x1080 divides by both and gets 3, while 1334x750 fails on
        // 1334 and gets 2.
        profile.scale = 3.0f;
    } else if (profile.pixelWidth % 2 == 0 && profile.pixelHeight % 2 == 0) {
        profile.scale = 2.0f;
    } else {
        profile.scale = 1.0f;
    }

    *out = profile;
    return true;
}

const DeviceProfile& currentDeviceProfile() { return current(); }

void setCurrentDeviceProfile(const DeviceProfile& profile) { current() = profile; }

}  // namespace host
