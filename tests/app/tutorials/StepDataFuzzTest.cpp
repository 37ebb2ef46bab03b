// Replays the fuzz harness of the lesson step data (tests/fuzz/
// StepDataFuzz.cpp) over a small corpus: lessons that use every animation
// kind, their values spoilt one at a time, and their bytes spoilt.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "StepsFixture.h"
#include "platform/FileUtils.h"
#include "support/LogCapture.h"
#include "support/Mutations.h"

// Builds lesson data in memory, turns it into property list bytes and hands those bytes to the
// fuzz entry point declared here. The path is the same for each lesson: a map per animation,
// lessonOf() to wrap the maps into a lesson, bytesOf() to write that to a file and read it back,
// replay() to pass it on. One random generator picks the spoilt values and changes the bytes, so
// the order of the loops decides the inputs. No replay has its result checked; the one expectation
// comes at the end, when an ordinary step is played in the same process.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace step_data_fuzz_test {

using stepstest::dict;
using stepstest::list;
using stepstest::V;

// A lesson of one step per animation.
gx::ValueMap lessonOf(const std::vector<gx::ValueMap>& animations)
{
    // The six arrays grow together, so index i in each of them describes step i. An array is
    // created by its first push_back, so an empty list of animations gives a root with no keys at
    // all.
    gx::ValueMap root;
    for (const gx::ValueMap& animation : animations) {
        root["location"].asValueVector().push_back(list({"{100,200}", "{300,400}"}));
        root["width"].asValueVector().push_back(V(20));
        root["audio"].asValueVector().push_back(V(3));
        root["tip"].asValueVector().push_back(V("tip||a,b"));
        root["animation"].asValueVector().push_back(gx::Value(animation));
        root["hasCombine"].asValueVector().push_back(gx::Value(dict({{"backImage", V("0")}, {"frontImage", V("0")}})));
    }
    return root;
}

// The name and the count are written after the given keys, so they win over entries called
// "aniType" or "count" in the list.
gx::ValueMap kind(const char* name, std::initializer_list<std::pair<const char*, gx::Value>> keys)
{
    gx::ValueMap a = dict(keys);
    a["aniType"] = V(name);
    a["count"] = V(1);
    return a;
}

// Every kind with the keys it reads.
std::vector<gx::ValueMap> everyKind()
{
    // The order matters to the test below: it slices the list in fives and plays entry 0 at the
    // end, expecting a sprite at tag 10001. Adding or moving an entry also shifts the random draws
    // of those after it. The last entry is built with dict() because it must have no "aniType",
    // just a "type" and its own keys.
    return {
        kind("frame", {{"imgPrefix", V("a")}, {"imgCount", V(3)}, {"repeatTime", V(1)}, {"showWhenDone", V(true)},
                       {"blinkPrefix", V("blink.png")}, {"position", V("{1,2}")}}),
        kind("frame", {{"imgPrefix", V("f")}, {"imgCount", V(2)}, {"isPNG", V(true)}, {"changeBg", V(true)},
                       {"repeatTime", V(1)}, {"background", V("screen.png")}}),
        kind("frameAppend", {{"imgPrefix", V("f")}, {"imgCount", V(18)}}),
        kind("frameBlink", {{"repeatTime", V(2)}, {"duration", V(0.3f)}, {"hideWhenDone", V(true)}}),
        kind("framePng", {{"imgPrefix", V("p")}, {"imgCount", V(2)}, {"music", V("m.mp3")}}),
        kind("framePng2", {{"imgPrefix", V("p")}, {"imgCount", V(2)}, {"shouldReverse", V(true)},
                           {"duration", V(0.2f)}}),
        kind("rotate", {{"image", V("b.png")}, {"angle", V(30)}}),
        kind("fadeIn", {{"image", V("b.png")}, {"moveFrom", V("{0,9}")}, {"aliasType", V(2)}}),
        kind("fadeOut", {{"image", V("screen.png")}, {"isPng", V(true)}, {"moveTo", V("{9,0}")}}),
        kind("fadeInOut", {{"image", V("b.png")}, {"audioName", V("x.mp3")}}),
        kind("moveInMask", {{"image", V("b.png")}, {"move_from", V("{1,1}")}, {"move_to", V("{1,9}")},
                            {"mask", V("cover.png")}, {"isMaskPng", V(true)}}),
        kind("moveAndScale", {{"image", V("b.png")}, {"scaleTo", V(2)}, {"isSpecial", V(true)}, {"mask", V("c.png")}}),
        kind("playAudio", {{"audioName", V("a.mp3")}}),
        kind("playBackgroundMusic", {{"audioName", V("a.mp3")}}),
        kind("codeCursor", {{"location", V("{5,5}")}}),
        kind("moniqi", {{"isOnlyBuild", V(true)}, {"shouldChangeBackground", V(true)},
                        {"moniqiBackScreen", V("s.png")}}),
        kind("moniqi", {{"onlyShowMoniqi", V(true)}, {"aniType2", V("frame")}, {"imgPrefix", V("a")},
                        {"imgCount", V(2)}, {"moniqi", V("device.png")}}),
        kind("moniqi", {{"moniqi", V("device.png")}, {"moniqiScreen", V("app.png")}, {"afterLauch", V(true)},
                        {"animationType", V(4)}, {"imagePrefix", V("a")}, {"imageCount", V(2)}, {"isPng", V(true)},
                        {"repeatTime", V(1)}, {"hideAfterAnimation", V(true)}, {"needDynamicIsland", V(true)}}),
        kind("slideAndCursor", {{"toPercents", V("0,5,0.3")}, {"shouldShowPreBg", V(true)}, {"hasFadeIn", V(true)},
                                {"image", V("b.png")}, {"colors", V("1,2,3")}}),
        kind("resumeCanvas", {{"resumingImage", V("resuming.png")}, {"shouldShowLoading", V(true)},
                              {"imgPrefix", V("a")}, {"imgCount", V(2)}}),
        kind("resumeLivePreview", {{"resumingImage", V("resuming.png")}, {"imgPrefix", V("p")}, {"isPng", V(true)},
                                   {"imgCount", V(2)}}),
        kind("runAndStop", {{"frame", V("run.png")}}),
        kind("moveSequence", {{"aniImages", list({"b.png", "c.png"})}, {"aniFromLocations", list({"{0,0}", "{1,1}"})},
                              {"aniToLocations", list({"{5,0}", "{6,1}"})}, {"aniInterval", V(0.5f)}}),
        kind("fadeInAndRotation", {{"fadeInImage", V("b.png")}, {"animationImage", V("spin.png")}}),
        kind("moveInOneSequence", {{"imgPrefix", V("b.png")}, {"aniToLocations", list({"{1,1}", "{2,2}"})}}),
        kind("fadeInSequence", {{"aniImages", list({"b.png"})}, {"hasMove", V(true)},
                                {"aniFromLocations", list({"{0,0}"})}, {"aniToLocations", list({"{5,0}"})}}),
        kind("m1l8_ani1", {}),
        kind("progressBar", {{"barName", V("bar.png")}, {"barTime", V(1)}}),
        dict({{"count", V(1)}, {"type", V(99)}, {"prefixName", V("run")}, {"aniCount", V(3)}}),
    };
}

// Values that lesson data should never hold.
std::vector<gx::Value> absurdValues()
{
    // Wrong types stand beside wrong sizes: a list, a map or a bool may land where a number is
    // read, and text may look like a path or half a point. The smallest int is written as a
    // subtraction because 2147483648 does not fit an int literal.
    return {V(-1), V(-2147483647 - 1), V(2147483647), V(1e30), V(-1e30), V(""), V("../../etc/passwd"),
            V("/etc/hosts"), V("{1e300,5}"), V("nan"), V("{,}"), V(true), gx::Value(gx::ValueVector()),
            list({"../x", "{1,2}"}), gx::Value(dict({{"a", V(1)}})), V(0.0001f), V(std::string(3000, 'x'))};
}

// The bytes go through a real file so that they have the form the platform's own writer gives
// them. Each call overwrites the file at the path, so one name serves the whole test. Binary mode
// keeps the bytes as written, and a file that cannot be opened gives an empty string.
std::string bytesOf(const gx::ValueMap& root, const std::string& path)
{
    gx::ValueMap copy = root;
    gx::FileUtils::getInstance()->writeValueMapToFile(copy, path);
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class StepDataFuzzTest : public stepstest::StepsTest {
protected:
    // The length comes from the string, not from a terminator, so zero bytes inside a mutated
    // input are passed on too.
    void replay(const std::string& bytes)
    {
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
};

TEST_F(StepDataFuzzTest, ReplaysTheCorpus)
{
    gxtest::LogCapture quiet;
    // Pictures 1 and 2 match the kinds with prefix "p", which ask for an "imgCount" of 2.
    for (int i = 1; i <= 2; ++i)
        writeImage(lessonFolder() + "p" + std::to_string(i) + ".png");
    const std::vector<gx::ValueMap> kinds = everyKind();
    const std::vector<gx::Value> absurd = absurdValues();
    // A fixed seed makes each run draw the same numbers, so a failing input can be met again.
    std::mt19937 random(20240917);
    const std::string file = folder + "seed.plist";

    // The well-formed lesson, whole, then in slices of a few kinds.
    replay(bytesOf(lessonOf(kinds), file));
    std::vector<std::string> seeds;
    // The end is capped because the last slice may be short: with 29 kinds it starts at 25 and
    // stops at 29 instead of 30, giving four steps.
    for (size_t first = 0; first < kinds.size(); first += 5)
        seeds.push_back(bytesOf(
            lessonOf(std::vector<gx::ValueMap>(kinds.begin() + static_cast<long>(first),
                                               kinds.begin() + static_cast<long>(std::min(first + 5, kinds.size())))),
            file));

    // Each kind with a few of its keys made absurd, one at a time.
    for (const gx::ValueMap& a : kinds) {
        // Each round starts from a fresh copy, so one value is wrong at a time. The modulo is
        // never by zero, since even the kind without keys of its own holds "aniType" and "count",
        // and those two can be spoilt as well.
        for (int round = 0; round < 3; ++round) {
            gx::ValueMap spoilt = a;
            auto entry = spoilt.begin();
            std::advance(entry, static_cast<long>(random() % spoilt.size()));
            entry->second = absurd[random() % absurd.size()];
            replay(bytesOf(lessonOf({spoilt}), file));
        }
    }

    // The bytes spoilt: changed, cut short, repeated.
    for (const std::string& seed : seeds) {
        // Each round starts from the intact seed, so damage does not pile up from one round to the
        // next.
        for (int round = 0; round < 6; ++round) {
            const std::string input = gxtest::mutated(seed, random, 3, 3);
            replay(input);
        }
    }
    replay("");
    // Eight bytes of binary property list header and three more make 11: the header is right and
    // nearly nothing follows it.
    replay(std::string("bplist00\xff\xff\xff", 11));
    // The process is still sound: a lesson plays afterwards.
    play(kinds[0]);
    runUntil(0.1f);
    EXPECT_NE(sprite(10001), nullptr);
}

}  // namespace step_data_fuzz_test
