// The device profile from options and the environment.
#include "host/DeviceProfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace device_profile_test {

using host::DeviceOptions;
using host::DeviceProfile;
using host::Idiom;

// An empty string means the option was not given. Rows that leave the device empty check the idiom
// derived from the shape: 2388 x 1668 is about 1.43 to 1 and a tablet, while 2560 x 1600 is
// exactly 1.6 and a phone.
TEST(DeviceProfile, OptionsChooseSizeIdiomAndScale)
{
    struct Case {
        const char* size;
        const char* device;
        const char* scale;
        int width, height;
        Idiom idiom;
        float expectedScale;
    };
    // The scale does not simply grow with the short side: 1242 pixels expect 3, yet 1600 expect 2.
    // The last row also shows that a capital X separates the sizes and that a fractional scale is
    // taken as given.
    const Case cases[] = {
        {"", "", "", 1334, 750, Idiom::Phone, 2.0f},          // the default phone
        {"", "tablet", "", 2048, 1536, Idiom::Pad, 2.0f},     // the default tablet
        {"2688x1242", "", "", 2688, 1242, Idiom::Phone, 3.0f},
        {"1792x828", "", "", 1792, 828, Idiom::Phone, 2.0f},
        {"2388x1668", "", "", 2388, 1668, Idiom::Pad, 2.0f},  // a tablet by its shape, @2 like every tablet
        {"2560x1600", "", "", 2560, 1600, Idiom::Phone, 2.0f},  // exactly 16:10 counts as a phone
        {"1001x601", "", "", 1001, 601, Idiom::Phone, 1.0f},
        {"2048x1536", "phone", "", 2048, 1536, Idiom::Phone, 2.0f},  // the option wins over the shape
        {"1334X750", "", "1.5", 1334, 750, Idiom::Phone, 1.5f},
    };
    for (const Case& c : cases) {
        DeviceProfile profile;
        std::string error;
        // ASSERT ends the test here, since the checks below would read a profile that was not
        // filled.
        ASSERT_TRUE(host::makeDeviceProfile(DeviceOptions{c.size, c.device, c.scale}, &profile, &error))
            << c.size << " " << error;
        EXPECT_EQ(profile.pixelWidth, c.width) << c.size;
        EXPECT_EQ(profile.pixelHeight, c.height) << c.size;
        EXPECT_EQ(profile.idiom, c.idiom) << c.size;
        EXPECT_FLOAT_EQ(profile.scale, c.expectedScale) << c.size;
    }
}

TEST(DeviceProfile, MalformedValuesAreRefusedWithAReason)
{
    // Each row has a single malformed field and leaves the others empty, so a refusal can only
    // come from that field. "nan" matters because ordered comparisons with it are false, which
    // lets it slip past a plain range check.
    const DeviceOptions bad[] = {
        {"1334", "", ""},      {"x750", "", ""},         {"1334x", "", ""},     {"-1334x750", "", ""},
        {"0x750", "", ""},     {"20000x750", "", ""},    {"13a4x750", "", ""},  {"1334x750x2", "", ""},
        {"", "watch", ""},     {"", "", "0"},            {"", "", "-2"},        {"", "", "nan"},
        {"", "", "9"},         {"", "", "2x"},           {"99999999999x1", "", ""},
    };
    for (const DeviceOptions& options : bad) {
        DeviceProfile profile;
        // A marker value that must survive the refused call.
        profile.pixelWidth = 7;
        std::string error;
        EXPECT_FALSE(host::makeDeviceProfile(options, &profile, &error))
            << options.size << "|" << options.device << "|" << options.scale;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(profile.pixelWidth, 7) << "a refused profile is not written";
    }
}

TEST(DeviceProfile, TheEnvironmentFillsWhatOptionsLeaveOpen)
{
    // The environment belongs to the whole process, so the variables are removed at the end. The
    // checks are EXPECT, not ASSERT, so a failure still reaches that clean-up.
    setenv("GX_SIZE", "2436x1125", 1);
    setenv("GX_DEVICE", "phone", 1);
    unsetenv("GX_SCALE");
    const DeviceOptions merged = host::withEnvironment(DeviceOptions{"", "", ""});
    EXPECT_EQ(merged.size, "2436x1125");
    EXPECT_EQ(merged.device, "phone");
    EXPECT_EQ(merged.scale, "");
    const DeviceOptions given = host::withEnvironment(DeviceOptions{"1334x750", "", ""});
    EXPECT_EQ(given.size, "1334x750");
    unsetenv("GX_SIZE");
    unsetenv("GX_DEVICE");
}

TEST(DeviceProfile, PointsAreThePixelsOverTheScale)
{
    DeviceProfile profile;
    profile.pixelWidth = 2688;
    profile.pixelHeight = 1242;
    // 2688 / 3 = 896 and 1242 / 3 = 414 exactly, so no rounding enters the comparison.
    profile.scale = 3.0f;
    EXPECT_DOUBLE_EQ(profile.pointWidth(), 896.0);
    EXPECT_DOUBLE_EQ(profile.pointHeight(), 414.0);
    profile.systemVersion = "9.3";
    EXPECT_EQ(profile.systemMajorVersion(), 9);
}

}  // namespace device_profile_test
