// resource-check's art check against small packages made here: a complete
// one passes (the program as built says so and exits 0), and each fault
// gives its one line (the check run in the test).
#include <gtest/gtest.h>
#include <png.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/GLTestContext.h"
#include "tools/ToolsFixtures.h"
#include "tools/resource-check/Check.h"
#include "tools/sheetpack/SheetPacker.h"

namespace art_check_test {

namespace fs = std::filesystem;

using toolstest::CheckRun;
using toolstest::runCheck;

// All four bytes of a pixel get the shade, alpha included. The cast comes first so that the
// product is worked out in size_t; a side of 10 gives 10 * 10 * 4 = 400 bytes.
sheetpack::Picture square(const std::string& name, int side, unsigned char shade)
{
    sheetpack::Picture p;
    p.name = name;
    p.width = side;
    p.height = side;
    p.rgba.assign(static_cast<size_t>(side) * side * 4, shade);
    return p;
}

void writeText(const fs::path& path, const std::string& text)
{
    toolstest::writeText(path.string(), text);
}

// Binary mode keeps the bytes as they are, because the packed texture is read through here as well
// as the plists. A file that cannot be opened gives an empty string.
std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// ASSERT_TRUE needs a function that returns void, and on failure it leaves only this function: the
// caller carries on.
void writePng(const fs::path& path)
{
    const sheetpack::Picture p = square("p", 8, 200);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 8;
    image.height = 8;
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 lets libpng take the rows as tightly packed, which is how square() lays
    // them out.
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, p.rgba.data(), 0, nullptr));
}

// A sheet in the lessons' form: shared.plist with the PNG shared.png.
void writeLessonSheet(const fs::path& package, const std::vector<sheetpack::Picture>& pictures)
{
    sheetpack::Sheet sheet;
    std::string error;
    // pack() only arranges the pictures in memory, so the PNG and the plist are written separately
    // below. Package sheets use writeSheet() instead, which produces a .pv.plist and a .pvr.gxz.
    ASSERT_TRUE(sheetpack::pack(pictures, sheetpack::Options(), sheet, &error)) << error;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(sheet.width);
    image.height = static_cast<png_uint_32>(sheet.height);
    image.format = PNG_FORMAT_RGBA;
    ASSERT_TRUE(png_image_write_to_file(&image, (package / "shared.png").c_str(), 0, sheet.rgba.data(), 0, nullptr));
    // The plist carries the name of its texture, so the name given here must match the PNG just
    // written.
    writeText(package / "shared.plist", sheetpack::framesPlist(sheet, sheetpack::Options(), "shared.png"));
}

// A second of a tone (amplitude 0 for silence) in a file of the format.
void writeSound(const fs::path& path, int format, double amplitude)
{
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    // 4410 samples at 44100 a second last 0.1 s. The sine moves on by 0.1 radian a sample, about
    // 63 samples a turn, which makes a tone near 700 Hz.
    std::vector<float> samples(4410);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(amplitude * std::sin(i * 0.1));
    // The samples are handed over as floats whatever the format; libsndfile converts them to
    // 16-bit PCM or MP3 as the file requires.
    sf_write_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    // Closing finishes the file, so it must happen before anything reads the sound back.
    sf_close(file);
}

// The smallest manifest that uses each kind of entry, and fillPackage() must supply all it names.
// Sheet Fix in cn and en means Fix1334 and enFix1334, the braces stand for p.png and t.png, and
// the two lessons of course 1 call for menu1_avarta1.png and menu1_avarta2.png. A new entry here
// needs its file there, or the complete package no longer passes.
const char* const kManifest = R"(course 1 lessons 2
sheet Fix
  size 1334 Fix1334
  languages cn en
  frames a.png b.png
  avatars 1 1..1
sheet Shared
  size lesson shared
  frames c.png
picture {p,t}.png
sound s.wav wav16
sound m.mp3 mp3
particles fx.plist
)";

// Its texture t.png is also one of the manifest's pictures, so the one file serves both entries.
const char* const kParticles = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>maxParticles</key><integer>20</integer>
<key>emitterType</key><integer>0</integer>
<key>particleLifespan</key><real>1.5</real>
<key>textureFileName</key><string>t.png</string>
</dict></plist>
)";

// A complete package and its sources under root.
void fillPackage(const fs::path& root)
{
    const fs::path sources = root / "sources";
    const fs::path package = root / "package";
    fs::create_directories(sources / "art");
    fs::create_directories(package);
    writeText(sources / "art" / "manifest.txt", kManifest);
    for (const char* stem : {"Fix1334", "enFix1334"}) {
        // Both languages carry the same four frames: a and b from the frames line and one avatar
        // for each of the two lessons.
        std::vector<sheetpack::Picture> pictures = {square("a.png", 10, 90), square("b.png", 12, 120),
                                                    square("menu1_avarta1.png", 14, 150),
                                                    square("menu1_avarta2.png", 14, 180)};
        std::string error;
        EXPECT_TRUE(sheetpack::writeSheet(pictures, sheetpack::Options(), (package / stem).string(), &error)) << error;
    }
    writeLessonSheet(package, {square("c.png", 10, 60)});
    writePng(package / "p.png");
    writePng(package / "t.png");
    writeSound(package / "s.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.5);
    writeSound(package / "m.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 0.5);
    writeText(package / "fx.plist", kParticles);
}

// The complete package, made once.
fs::path basePackage()
{
    // The static is filled on the first call only, so the sheets and sounds are encoded once and
    // then copied. A test must change its copy and leave these files alone, or later copies would
    // inherit the fault.
    static const fs::path root = [] {
        const fs::path made = gxtest::tempDir("artcheck-base");
        fillPackage(made);
        return made;
    }();
    return root;
}

// A copy of the complete package in a fresh folder; returns the arguments
// that check it.
std::vector<std::string> makePackage(const std::string& name)
{
    const fs::path root = gxtest::tempDir("artcheck-" + name);
    fs::copy(basePackage(), root, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // The order matters: packageOf() and checkArt() pick the folders out by position, the package
    // at index 1 and the sources at index 3.
    return {"--package", (root / "package").string(), "--sources", (root / "sources").string(), "--only", "art"};
}

fs::path packageOf(const std::vector<std::string>& args)
{
    return args[1];
}

// The art check's lines for the package and sources of the arguments.
std::vector<std::string> checkArt(const std::vector<std::string>& args)
{
    rescheck::Inputs inputs;
    inputs.package = args[1];
    inputs.sources = args[3];
    return rescheck::runChecks(inputs, {"art"}).lines();
}

TEST(ArtCheck, ACompletePackagePasses)
{
    const CheckRun run = runCheck(makePackage("complete"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.lines(), (std::vector<std::string>{"resource-check: the package is complete"}));
}

TEST(ArtCheck, EachFaultGivesItsLine)
{
    // breakIt changes one thing in a fresh copy of the package, and line is the entire output
    // expected, so a change that causes a second problem fails the case too. That is why
    // missing-picture removes p.png: without t.png the particles would lose their texture as well.
    struct Case {
        const char* name;
        std::function<void(const fs::path& package)> breakIt;
        const char* line;
    };
    const Case cases[] = {
        {"missing-frame",
         [](const fs::path& package) {
             // The English sheet without b.png.
             const std::vector<sheetpack::Picture> pictures = {square("a.png", 10, 90),
                                                               square("menu1_avarta1.png", 14, 150),
                                                               square("menu1_avarta2.png", 14, 180)};
             // Writing under the same stem replaces the plist and the texture together, so the two
             // still agree and only b.png is gone.
             ASSERT_TRUE(sheetpack::writeSheet(pictures, sheetpack::Options(), (package / "enFix1334").string()));
         },
         "art: enFix1334.pv.plist: the frame b.png is missing"},
        {"missing-avatar",
         [](const fs::path& package) {
             // Only the sheet without a language prefix loses the avatar; the English one stays
             // whole and adds no line.
             const std::vector<sheetpack::Picture> pictures = {square("a.png", 10, 90), square("b.png", 12, 120),
                                                               square("menu1_avarta2.png", 14, 180)};
             ASSERT_TRUE(sheetpack::writeSheet(pictures, sheetpack::Options(), (package / "Fix1334").string()));
         },
         "art: Fix1334.pv.plist: the frame menu1_avarta1.png is missing"},
        {"missing-sheet", [](const fs::path& package) { fs::remove(package / "enFix1334.pv.plist"); },
         "art: enFix1334.pv.plist: missing (sheet Fix)"},
        {"truncated-texture",
         [](const fs::path& package) {
             const std::string bytes = readText(package / "Fix1334.pvr.gxz");
             // The file still exists, so the fault shows only when the texture is decoded.
             writeText(package / "Fix1334.pvr.gxz", bytes.substr(0, bytes.size() / 2));
         },
         "art: Fix1334.pvr.gxz: does not decode"},
        {"frame-outside",
         [](const fs::path& package) {
             std::string plist = readText(package / "Fix1334.pv.plist");
             const size_t at = plist.find("<key>textureRect</key><string>{{");
             ASSERT_NE(at, std::string::npos);
             // Puts a 9 in front of the first frame's x, right after the two braces: an x of 0
             // would become 90, past the edge of this small texture. The plist stays well formed,
             // so only the position is at fault.
             plist.insert(at + std::string("<key>textureRect</key><string>{{").size(), "9");
             writeText(package / "Fix1334.pv.plist", plist);
         },
         "art: Fix1334.pv.plist: the frame a.png lies outside its texture"},
        {"lesson-sheet-without-its-frame",
         [](const fs::path& package) { writeLessonSheet(package, {square("d.png", 10, 60)}); },
         "art: shared.plist: the frame c.png is missing"},
        {"lesson-sheet-without-its-texture", [](const fs::path& package) { fs::remove(package / "shared.png"); },
         "art: shared.png: missing (sheet Shared)"},
        {"lesson-sheet-in-the-packed-form",
         [](const fs::path& package) {
             // Afterwards the pictures are present under shared.pv.plist, and shared.png is still
             // there, but a lesson sheet is looked up as shared.plist and so counts as missing.
             fs::remove(package / "shared.plist");
             ASSERT_TRUE(sheetpack::writeSheet({square("c.png", 10, 60)}, sheetpack::Options(),
                                               (package / "shared").string()));
         },
         "art: shared.plist: missing (sheet Shared)"},
        {"missing-picture", [](const fs::path& package) { fs::remove(package / "p.png"); }, "art: p.png: missing"},
        {"undecodable-picture", [](const fs::path& package) { writeText(package / "p.png", "not a picture"); },
         "art: p.png: does not decode"},
        {"float-wav",
         [](const fs::path& package) { writeSound(package / "s.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.5); },
         "art: s.wav: not a little-endian 16-bit PCM WAV file of one or two channels"},
        {"silent-sound",
         [](const fs::path& package) { writeSound(package / "m.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 0); },
         "art: m.mp3: holds no sound"},
        {"particles-without-texture",
         [](const fs::path& package) {
             std::string plist = kParticles;
             // Only the name inside the plist changes. t.png stays in the package, so the picture
             // entry raises no line of its own.
             plist.replace(plist.find("t.png"), 5, "q.png");
             writeText(package / "fx.plist", plist);
         },
         "art: fx.plist: its texture q.png is missing"},
        {"more-lessons-than-pictures",
         [](const fs::path& package) {
             // The complete package has no config.plist and passes without one, so this case adds
             // it. The first list gives 3 lessons against the manifest's 2; the English list gives
             // 2 and agrees, which keeps the output to one line.
             writeText(package / "config.plist",
                       "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                       "<key>quantityOfLessonsOfLeftMenus</key><array><integer>3</integer></array>"
                       "<key>EnQuantityOfLessonsOfLeftMenus</key><array><integer>2</integer></array>"
                       "</dict></plist>");
         },
         "art: config.plist gives course 1 chapter 1 3 lessons (quantityOfLessonsOfLeftMenus), the art manifest "
         "draws 2 lesson pictures (\"course 1 lessons\")"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> args = makePackage(c.name);
        // An ASSERT that fails inside breakIt ends only that function, so the check below still
        // runs on whatever was changed by then.
        c.breakIt(packageOf(args));
        EXPECT_EQ(checkArt(args), (std::vector<std::string>{c.line})) << c.name;
    }
}

TEST(ArtCheck, AManifestThatDoesNotReadIsOneProblem)
{
    const std::vector<std::string> args = makePackage("bad-manifest");
    writeText(fs::path(args[3]) / "art" / "manifest.txt", "sheet A\n  frames a.png\n");
    const std::vector<std::string> lines = checkArt(args);
    // Must be an ASSERT, because lines[0] is read next. A single line also shows that the check
    // stops at the manifest and does not go on to report files.
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(lines[0].rfind("art: the manifest does not read: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("line 1: the sheet A has no size"), std::string::npos) << lines[0];
}

}  // namespace art_check_test
