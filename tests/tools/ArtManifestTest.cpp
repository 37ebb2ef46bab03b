// The art manifest: names with braces, sheets, avatars by lesson counts,
// language variants, and the lines of its mistakes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/artmanifest/ArtManifest.h"

namespace art_manifest_test {

// Expands a word that must be valid. EXPECT_TRUE records a failure with the parser's message but
// doesn't stop, so the caller still gets whatever was put in the list and its own comparison runs
// too.
std::vector<std::string> expand(const std::string& word)
{
    std::vector<std::string> out;
    std::string error;
    EXPECT_TRUE(artmanifest::expandBraces(word, out, &error)) << error;
    return out;
}

TEST(ArtManifest, BracesExpandRangesListsAndTheirProducts)
{
    // Ranges include both ends and work on numbers or letters. A list keeps its items as text, so
    // 1334 and 2048 are two names and not a range.
    EXPECT_EQ(expand("icon{1..3}.png"), (std::vector<std::string>{"icon1.png", "icon2.png", "icon3.png"}));
    EXPECT_EQ(expand("{x..z}.png"), (std::vector<std::string>{"x.png", "y.png", "z.png"}));
    EXPECT_EQ(expand("back{1334,2048}.png"), (std::vector<std::string>{"back1334.png", "back2048.png"}));
    // With two groups the last one runs fastest: a1, a2, then b1, b2.
    EXPECT_EQ(expand("{a,b}{1..2}"), (std::vector<std::string>{"a1", "a2", "b1", "b2"}));
    EXPECT_EQ(expand("plain.png"), (std::vector<std::string>{"plain.png"}));
    EXPECT_EQ(expand("tip{2..2}.png"), (std::vector<std::string>{"tip2.png"}));

    // In order: a brace left open, one closed without opening, a range that runs down, a range
    // from a letter to a number, an empty item in a list, a range from upper to lower case, and an
    // empty group. Each must also leave a message.
    for (const char* bad : {"icon{1..3.png", "icon}1.png", "{3..1}", "{a..3}", "{a,,b}", "{A..c}", "{}"}) {
        std::vector<std::string> out;
        std::string error;
        EXPECT_FALSE(artmanifest::expandBraces(bad, out, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

// The course line gives lesson counts by chapter: 3 in chapter 1, none in chapter 2, 2 in chapter
// 3. It stands above the avatars line because that line can only use counts already read.
const char* const kManifest = R"(# a comment
course 2 lessons 3 0 2

sheet Lists
  size hd Lists-hd
  size 1334 Lists1334
  frames done.png
  avatars 2 1..3      # chapter 2 has no lessons

sheet Top
  size 1792 Top1792
  languages cn en ar
  frames top{1..2}.png

picture back{1334,2048}.png
sound end.wav wav16
particles Firework.plist
)";

TEST(ArtManifest, SheetsListTheirFramesAvatarsAndFiles)
{
    artmanifest::Manifest manifest;
    std::string error;
    ASSERT_TRUE(artmanifest::parse(kManifest, manifest, &error)) << error;

    // The fatal assertions on sizes and pointers guard the indexing and dereferencing below them.
    ASSERT_EQ(manifest.sheets.size(), 2u);
    const artmanifest::Sheet* lists = manifest.findSheet("Lists");
    ASSERT_NE(lists, nullptr);
    // Written frames come first, then the avatars chapter by chapter. For chapters 1..3 with
    // counts 3, 0 and 2 that gives three menu1 names, no menu2 name and two menu3 names, both
    // numbers starting at 1.
    EXPECT_EQ(manifest.framesOf(*lists),
              (std::vector<std::string>{"done.png", "menu1_avarta1.png", "menu1_avarta2.png", "menu1_avarta3.png",
                                        "menu3_avarta1.png", "menu3_avarta2.png"}));

    std::vector<std::string> stems;
    for (const artmanifest::SheetFile& sf : manifest.sheetFiles())
        stems.push_back(sf.stem);
    // Each size line gives one stem, in manifest order. With languages cn en ar, the cn file keeps
    // the bare stem Top1792 and the others put their code in front of it.
    EXPECT_EQ(stems, (std::vector<std::string>{"Lists-hd", "Lists1334", "Top1792", "enTop1792", "arTop1792"}));

    // The braces in the picture line make two files, so the sound is at index 2 and the particles
    // at index 3.
    ASSERT_EQ(manifest.files.size(), 4u);
    EXPECT_EQ(manifest.files[0].name, "back1334.png");
    EXPECT_EQ(manifest.files[0].kind, artmanifest::FileKind::Picture);
    EXPECT_EQ(manifest.files[2].kind, artmanifest::FileKind::Sound);
    EXPECT_EQ(manifest.files[2].format, "wav16");
    EXPECT_EQ(manifest.files[3].kind, artmanifest::FileKind::Particles);
}

TEST(ArtManifest, MistakesNameTheirLine)
{
    // The message is compared whole, so a change to the wording or to the line number in the
    // parser has to be made here as well.
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"sheet A\n  size 1334 A\nframes x.png\nbogus thing\n", "line 4: unknown statement \"bogus\""},
        {"frames x.png\n", "line 1: \"frames\" outside a sheet"},
        {"sheet A\n  frames x.png\nsheet B\n  size 1334 B\n", "line 1: the sheet A has no size"},
        {"sheet A\n  size 1334 A\n  frames x.png x.png\n", "line 3: the frame x.png is given twice in A"},
        {"sheet A\n  size 1334 A\n  avatars 3 1..2\n", "line 3: course 3 has no lesson counts above this line"},
        {"course 1 lessons 4\nsheet A\n  size 1334 A\n  avatars 1 1..2\n", "line 4: course 1 has no chapter 2"},
        {"sheet A\n  size 1334 A\nsheet B\n  size hd A\n", "line 4: the stem A is given twice"},
        {"sheet A\n  size 1334 A\n  languages cn xx\n", "line 3: \"xx\" is not a language code"},
        {"sound click.mp3 ogg\n", "line 1: expected \"sound NAME mp3|wav16\""},
        {"picture a.png\npicture {a,b}.png\n", "line 2: the file a.png is given twice"},
        {"course 1 lessons 3 x\n", "line 1: \"x\" is not a lesson count"},
    };
    for (const Case& c : cases) {
        // A fresh manifest and error for each case, so nothing read from an earlier text can cause
        // or hide a mistake.
        artmanifest::Manifest manifest;
        std::string error;
        EXPECT_FALSE(artmanifest::parse(c.text, manifest, &error)) << c.text;
        EXPECT_EQ(error, c.message) << c.text;
    }
}

TEST(ArtManifest, TheApplicationsManifestReads)
{
    artmanifest::Manifest manifest;
    std::string error;
    ASSERT_TRUE(artmanifest::load(std::string(GX_SOURCES_DIR) + "/art/manifest.txt", manifest, &error))
        << error;
    // The lists draw a picture for every lesson of the chapters they show.
    const artmanifest::Sheet* remote = manifest.findSheet("SceanListRemote");
    ASSERT_NE(remote, nullptr);
    const std::vector<std::string> frames = manifest.framesOf(*remote);
    // Counts are indexed from 0 while chapters are named from 1, so at(9) is the count for menu10.
    // The number of the last avatar equals that count, which ties this check to the manifest's own
    // figures and not to a fixed number.
    EXPECT_EQ(frames.back(), "menu10_avarta" + std::to_string(manifest.lessonCounts.at(5).at(9)) + ".png");
}

}  // namespace art_manifest_test
