// Global's shared operations: lesson-data and text helpers, time and chance,
// the interface sounds, the screen class and scales, node placement and the
// touch rectangles of lesson targets.
#include "CoreFixture.h"

#include <vector>

#include "audio/SimpleAudioEngine.h"
#include "core/SoundOutput.h"
#include "foundation/ReleasePool.h"
#include "scene/Node.h"

namespace global_ops_test {

using coretest::CoreTest;

TEST(GlobalHelpersTest, KeyNames)
{
    // A name passes as one of a set of words, as a single lower-case letter such as q, or as key,
    // alone or followed by an underscore. Below, keys_x fails because an s follows key.
    for (const char* name : {"key_enter2", "key", "key_", "shift", "ctrl", "alt", "delete", "enter", "space", "fenhao",
                             "backspace", "leftarrow", "rightarrow", "downarrow", "douhao", "jianhao", "jiahao", "zero",
                             "command", "zuokuohao", "youkuohao", "syh", "a", "q", "z"})
        EXPECT_TRUE(Global::isKeyName(name)) << name;
    for (const char* name : {"Shift", "uparrow", "", "keys_x", "A", "ab", "1", "_key", "shift "})
        EXPECT_FALSE(Global::isKeyName(name)) << name;
}

TEST(GlobalHelpersTest, StepTapTypes)
{
    auto entry = [](std::vector<const char*> words) {
        gx::ValueVector values;
        for (const char* word : words)
            values.emplace_back(word);
        return gx::Value(values);
    };
    // The first word decides the type: long is 1, double is 2, drag is 3, and a coordinate is a
    // plain tap, 0. An empty entry, an entry that is not an array and a step outside 1 to 6 also
    // give 3, so 3 alone does not prove a drag.
    const gx::ValueVector locations = {entry({"{120,300}"}), entry({"long", "{1,2}"}), entry({"double"}),
                                       entry({"drag", "{1,2}", "{3,4}"}), entry({}), gx::Value(7)};
    const int expected[] = {0, 1, 2, 3, 3, 3};
    for (int step = 1; step <= 6; ++step)
        EXPECT_EQ(Global::stepTapType(locations, step), expected[step - 1]) << step;
    EXPECT_EQ(Global::stepTapType(locations, 0), 3);
    EXPECT_EQ(Global::stepTapType(locations, 7), 3);
    EXPECT_EQ(Global::stepTapType({}, 1), 3);
}

TEST(GlobalHelpersTest, CodeTypingDurations)
{
    // Each piece between commas adds its own time: 0.5 is worth one second, so 0.5,0.5 lasts 2.
    // Empty pieces add nothing, which is why ,0.5,, still gives 1.
    const struct {
        const char* toPercents;
        float seconds;
    } cases[] = {
        {"0.5,0.5", 2.0f},
        {"5,0.2,0.2,0.2,0.2", 3.7f},
        {"0.25", 1.5f},
        {"10", 0.0f},
        {",0.5,,", 1.0f},
        {"", 0.0f},
        {"20,0.5", 1.0f},  // a value above 10 adds nothing rather than taking time away
    };
    for (const auto& c : cases) {
        gx::ValueMap step;
        step["toPercents"] = gx::Value(c.toPercents);
        EXPECT_NEAR(Global::toPercentsDuration(step), c.seconds, 1e-5f) << c.toPercents;
    }
    EXPECT_EQ(Global::toPercentsDuration(gx::ValueMap()), 0.0f);
}

TEST(GlobalHelpersTest, TextHelpers)
{
    EXPECT_EQ(Global::stripSpeechHints("Tap Run||Run,润"), "Tap Run");
    EXPECT_EQ(Global::stripSpeechHints("no hints"), "no hints");
    EXPECT_EQ(Global::stripSpeechHints("||all hints"), "");
    // The results fit one second for each full 12 bytes: 30 bytes give 2, 11 give 0. Length counts
    // bytes, not characters, so four Chinese characters of three UTF-8 bytes each already fill a
    // second.
    EXPECT_EQ(Global::readingSeconds(std::string(30, 'x')), 2.0f);
    EXPECT_EQ(Global::readingSeconds(std::string(11, 'x')), 0.0f);
    EXPECT_EQ(Global::readingSeconds("一二三四"), 1.0f);  // 12 bytes

    gx::ValueVector pieces;
    EXPECT_EQ(Global::splitString(",a,,b,", ",", pieces), 2);
    EXPECT_EQ(pieces[0].asString(), "a");
    EXPECT_EQ(pieces[1].asString(), "b");
    // Pieces are appended to what is there.
    EXPECT_EQ(Global::splitString("c_d", "_", pieces), 4);
    // The 4 returned above is the size of the whole array, the two old pieces and the two new
    // ones. A caller that reuses an array cannot take the result as the number of pieces just
    // found.
    EXPECT_EQ(pieces[3].asString(), "d");
    gx::ValueVector none;
    EXPECT_EQ(Global::splitString(",,,", ",", none), 0);
    EXPECT_EQ(Global::splitString("", ",", none), 0);
}

class GlobalOpsTest : public CoreTest {};

TEST_F(GlobalOpsTest, TimeAndChanceComeFromTheirSources)
{
    Global& g = makeGlobal();
    g.setClock([] { return std::int64_t(1234567890123); });
    EXPECT_EQ(g.currentTimeMillis(), 1234567890123);

    // The contents matter for both bounds used below. With a bound of 2 every draw but the 8 is
    // odd and gives 1, so the 0 arrives only with the seventh draw; without an even number in the
    // list the search for a second value would not end.
    std::vector<std::uint32_t> draws = {7, 17, 3, 27, 0xFFFFFFFFu, 5, 8};
    size_t next = 0;
    g.setRandomSource([&] { return draws[next++ % draws.size()]; });
    // 7 % 10 = 7, 17 -> 7 again (drawn anew), 3, 27 -> 7 again, 0xFFFFFFFF -> 5.
    const gx::ValueVector values = g.randomDistinctIndices(10, 3);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].asInt(), 7);
    EXPECT_EQ(values[1].asInt(), 3);
    // The draw 0xFFFFFFFF gives 5 only if it stays unsigned, as 4294967295 % 10; as a signed -1 it
    // would give a negative index.
    EXPECT_EQ(values[2].asInt(), 5);

    // Never more values than the bound allows, and none for an empty bound:
    // a small question bank neither hangs the random quiz nor gives
    // positions past its end.
    next = 0;
    const gx::ValueVector few = g.randomDistinctIndices(2, 10);
    ASSERT_EQ(few.size(), 2u);
    EXPECT_NE(few[0].asInt(), few[1].asInt());
    EXPECT_LT(few[0].asInt(), 2);
    EXPECT_LT(few[1].asInt(), 2);
    EXPECT_TRUE(g.randomDistinctIndices(0, 10).empty());
    EXPECT_TRUE(g.randomDistinctIndices(-3, 10).empty());

    // The system's sources by default.
    g.setRandomSource(nullptr);
    g.setClock(nullptr);
    EXPECT_GT(g.currentTimeMillis(), 1600000000000);
    const gx::ValueVector many = g.randomDistinctIndices(600, 10);
    EXPECT_EQ(many.size(), 10u);
}

// Records what reaches the audio engine.
class RecordingSound : public SoundOutput {
public:
    void setEffectsVolume(float volume) override { calls.push_back("volume " + std::to_string(volume).substr(0, 3)); }
    void playEffect(const std::string& file) override { calls.push_back("effect " + file); }
    void playBackgroundMusic(const std::string& file) override { calls.push_back("music " + file); }
    std::vector<std::string> calls;
};

TEST_F(GlobalOpsTest, InterfaceSounds)
{
    Global& g = makeGlobal();
    RecordingSound sound;
    // The Global is given a bare pointer to this local object, so the output is set back to null
    // before the test ends.
    g.setSoundOutput(&sound);
    // The plain methods set the volume first, 0.8 or, for the lesson end, 0.2. The IfSoundOn
    // methods send the effect alone and so play at whatever volume was last set.
    const struct {
        void (Global::*play)();
        std::vector<std::string> calls;
    } cases[] = {
        {&Global::playClick, {"volume 0.8", "effect click.mp3"}},
        {&Global::playTap, {"volume 0.8", "effect tap3.mp3"}},
        {&Global::playButtonClick, {"volume 0.8", "effect click.mp3"}},
        {&Global::playClickSpare, {"volume 0.8", "effect click.mp3"}},
        {&Global::playAlert, {"volume 0.8", "effect alert.mp3"}},
        {&Global::playLessonEnd, {"volume 0.2", "effect end.wav"}},
        {&Global::playClickIfSoundOn, {"effect click.mp3"}},
        {&Global::playTapIfSoundOn, {"effect tap3.mp3"}},
        {&Global::playAlertIfSoundOn, {"effect alert.mp3"}},
    };
    for (const auto& c : cases) {
        sound.calls.clear();
        (g.*c.play)();
        EXPECT_EQ(sound.calls, c.calls);
    }
    sound.calls.clear();
    g.playBackgroundMusic("step.mp3");
    EXPECT_EQ(sound.calls, std::vector<std::string>{"music step.mp3"});

    // Sounds off: the conditional sounds say nothing, the others play.
    g.statusMusic = 1;
    sound.calls.clear();
    g.playTapIfSoundOn();
    g.playClickIfSoundOn();
    g.playAlertIfSoundOn();
    EXPECT_TRUE(sound.calls.empty());
    g.playTap();
    EXPECT_EQ(sound.calls, (std::vector<std::string>{"volume 0.8", "effect tap3.mp3"}));

    // No output: nothing happens.
    g.setSoundOutput(nullptr);
    g.playClick();
}

// Through the engine's audio facade: the lesson end's low volume stays for
// the conditional sounds until an unconditional one sets 0.8 again.
TEST_F(GlobalOpsTest, TheAudioEngineKeepsTheLastVolume)
{
    Global& g = makeGlobal();
    GxSound::SimpleAudioEngine* engine = GxSound::SimpleAudioEngine::getInstance();
    // The first sound starts the engine; the volume set before it is the
    // facade's to drop.
    g.playClick();
    g.playClick();
    EXPECT_FLOAT_EQ(engine->getEffectsVolume(), 0.8f);
    g.playLessonEnd();
    EXPECT_FLOAT_EQ(engine->getEffectsVolume(), 0.2f);
    g.playTapIfSoundOn();
    g.playClickIfSoundOn();
    EXPECT_FLOAT_EQ(engine->getEffectsVolume(), 0.2f);
    g.playTap();
    EXPECT_FLOAT_EQ(engine->getEffectsVolume(), 0.8f);
}

TEST(GlobalScreenTest, ScreenClassAndDesignScale)
{
    // Width divided by height decides the class: 1.6 and above is a phone, so 1600 x 1000 is one
    // and 1599 x 1000 is a tablet. The scale is then taken against a 1334 x 750 design, by height
    // on a phone (1125 / 750 = 1.5) and by width on a tablet (2048 / 1334 = 1.53523).
    const struct {
        float width;
        float height;
        int screenClass;
        float scale;
    } cases[] = {
        {1334, 750, Global::kPhone, 1.0f},        {2436, 1125, Global::kPhone, 1.5f},
        {1792, 828, Global::kPhone, 1.104f},      {2688, 1242, Global::kPhone, 1.656f},
        {2048, 1536, Global::kTablet, 1.53523f},  {2388, 1668, Global::kTablet, 1.79010f},
        {2560, 1600, Global::kPhone, 2.13333f},   {1600, 1000, Global::kPhone, 1.33333f},
        {1599, 1000, Global::kTablet, 1.19865f},  {2732, 2048, Global::kTablet, 2.04798f},
    };
    for (const auto& c : cases) {
        const gx::Size size(c.width, c.height);
        EXPECT_EQ(Global::screenClassFor(size), c.screenClass) << c.width << "x" << c.height;
        const gx::Vec2 scale = Global::designScaleFor(size);
        EXPECT_NEAR(scale.x, c.scale, 1e-4f) << c.width;
        EXPECT_EQ(scale.x, scale.y);
    }
}

TEST(GlobalScreenTest, ContentLayerOffsets)
{
    const struct {
        float width;
        float x;
        float y;
    } cases[] = {
        {2436, 220, 0}, {2532, 220, 0}, {2688, 244, 0}, {1792, 161, 0}, {1334, 0, 0},
        {2208, 0, 0},   {2388, 0, 161}, {2224, 0, 205}, {2266, 0, 106}, {2048, 0, 180}, {1000, 0, 0},
    };
    for (const auto& c : cases) {
        const gx::Vec2 offset = Global::contentLayerOffsetFor(c.width);
        EXPECT_EQ(offset.x, c.x) << c.width;
        EXPECT_EQ(offset.y, c.y) << c.width;
    }
}

class GlobalNodeTest : public ::testing::Test {
protected:
    // The tests hold the nodes as plain pointers and leave their release to the pool. No main loop
    // runs here to empty it, so it is cleared after the last use of the nodes.
    void TearDown() override { gx::ReleasePoolStack::getInstance()->getCurrentPool()->clear(); }

    static gx::Node* node(float x, float y, float w, float h, gx::Vec2 anchor = gx::Vec2(0.5f, 0.5f))
    {
        gx::Node* n = gx::Node::create();
        n->setPosition(x, y);
        n->setContentSize(gx::Size(w, h));
        n->setAnchorPoint(anchor);
        return n;
    }
};

void expectRect(const gx::Rect& r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(r.origin.x, x);
    EXPECT_FLOAT_EQ(r.origin.y, y);
    EXPECT_FLOAT_EQ(r.size.width, w);
    EXPECT_FLOAT_EQ(r.size.height, h);
}

TEST_F(GlobalNodeTest, TouchRectangles)
{
    gx::Node* layer = node(0, 0, 1334, 750, gx::Vec2(0, 0));
    // With scale 1.5 the point (100, 100) lands at (150, 150) and the raised size 50 x 30 becomes
    // 75 x 45. Half of that is taken off for the centred anchor: 150 - 37.5 = 112.5 and 150 - 22.5
    // = 127.5.
    layer->setScale(1.5f);
    // A 20 x 30 target at (100, 100): its width is raised to 50.
    expectRect(Global::getTouchRect(layer, node(100, 100, 20, 30)), 112.5f, 127.5f, 75, 45);
    expectRect(Global::getCenteredTouchRect(layer, node(100, 100, 20, 30)), 112.5f, 127.5f, 75, 45);
    // Not centred: the rectangle starts at the placed point.
    expectRect(Global::getTouchRect(layer, node(100, 100, 80, 30, gx::Vec2(0, 0))), 150, 150, 120, 45);

    // A layer scaled down and moved: the placement keeps scale 1, the size
    // shrinks; the node's own scale counts for centred targets.
    layer->setScale(0.5f);
    layer->setPosition(220, 10);
    gx::Node* target = node(100, 200, 60, 40);
    target->setScale(2.0f);
    // Placement: 100 + 220 = 320 and 200 + 10 = 210. Size: 60 x 40 times the node's 2 and the
    // layer's 0.5 is 60 x 40 again, so 30 and 20 come off.
    expectRect(Global::getTouchRect(layer, target), 320 - 30, 210 - 20, 60, 40);
    // Here the layer's 0.5 applies to the placement too, 100 * 0.5 + 220 = 270, and the node's own
    // scale of 2 is left out, which gives 30 x 20. The two functions are thus not interchangeable
    // once a layer is scaled below 1.
    expectRect(Global::getCenteredTouchRect(layer, target), 50 + 220 - 15, 100 + 10 - 10, 30, 20);
}

TEST_F(GlobalNodeTest, NodeRectanglesAndPlacement)
{
    gx::Node* n = node(100, 60, 40, 20);
    // The flag decides, not the node's anchor, which is centred in both calls: true takes off half
    // the size, 100 - 20 = 80 and 60 - 10 = 50, and false uses the position as the corner.
    expectRect(Global::getNodeRect(n, true), 80, 50, 40, 20);
    expectRect(Global::getNodeRect(n, false), 100, 60, 40, 20);

    gx::Node* parent = gx::Node::create();
    gx::Node* child = gx::Node::create();
    child->setTag(5);
    Global::addChildAt(parent, child, 12, 34, 0, false);
    EXPECT_EQ(child->getParent(), parent);
    EXPECT_EQ(child->getPosition(), gx::Vec2(12, 34));
    EXPECT_EQ(child->getTag(), 5);  // tag 0 keeps the node's tag
    gx::Node* tagged = gx::Node::create();
    Global::addChildAt(parent, tagged, 1, 2, 77, true);  // no texture to alias: fine
    EXPECT_EQ(tagged->getTag(), 77);
}

}  // namespace global_ops_test
