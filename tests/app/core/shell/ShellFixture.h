// What the shell's tests share: the package the build made (art, course
// model, texts, settings) as the resource folder, a store of their own per
// test, the application's Global in a chosen interface language, the host's
// requests and the interface sounds recorded, and the scenes run in the real
// director at a design size drawn into the headless surface. Touches go in
// through the GL view in design units; frames are 1/60 s long.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/HostBridge.h"
#include "core/ScreenRegistry.h"
#include "core/SoundOutput.h"
#include "foundation/Geometry.h"
#include "scene/Scene.h"
#include "support/DirectorFixture.h"
#include "support/GLTestContext.h"

namespace gx {
class Label;
class Node;
class SpriteFrame;
}  // namespace gx

namespace shelltest {

// The host's requests, in order.
class RecordingBridge : public HostBridge {
public:
    void say(const std::string& text) override { calls.push_back("say " + text); }
    void shutUp() override { calls.push_back("shutUp"); }
    void showInfo(const std::string& message, const std::string&) override { calls.push_back("info " + message); }
    void askForReview() override { calls.push_back("askForReview"); }
    void askForReviewWhenEndC3() override { calls.push_back("askForReviewWhenEndC3"); }
    void showReview() override { calls.push_back("showReview"); }
    void sendMail(int, int) override { calls.push_back("sendMail"); }
    void showRemoteImage(const std::string& address) override { calls.push_back("image " + address); }
    void showRemoteVideo(const std::string& address) override { calls.push_back("video " + address); }
    void shareApp(const std::string&) override { calls.push_back("shareApp"); }
    void buildWebView() override { calls.push_back("buildWebView"); }
    void removeWebView() override { calls.push_back("removeWebView"); }

    std::vector<std::string> calls;
};

// The interface sounds played, in order.
class RecordingSound : public SoundOutput {
public:
    void setEffectsVolume(float) override {}
    void playEffect(const std::string& file) override { effects.push_back(file); }
    void playBackgroundMusic(const std::string&) override {}

    std::vector<std::string> effects;
};

// Where something left ink, in design units.
struct InkBox {
    float left = 1e9f, bottom = 1e9f, right = -1e9f, top = -1e9f;
    bool empty() const { return right < left; }
    float height() const { return top - bottom; }
};

// A screen of the layers above the shell (lists, players, quiz menu, the
// hand-over scene): an empty scene that knows which screen it stands for
// and what it was made with.
class StubScreen : public gx::Scene {
public:
    static StubScreen* create(Screen screen, int argument = 0);
    Screen screen = Screen::Home;
    int argument = 0;
};

// The lessons per chapter of the tests' course model, course by course.
constexpr int kLessonCounts[5][10] = {
    {4, 12, 12, 3, 2, 5, 5, 5, 6},
    {18, 5, 5, 5, 5, 5, 5, 5, 5},
    {5, 5, 5, 0, 5, 5, 5, 5, 5},
    {5, 5, 5, 5, 5, 5, 5, 5, 5},
    {5, 5, 5, 5, 5, 5, 5, 5, 5, 3},
};
// Its tips: 120 in Chinese, 12 in the other languages.
constexpr int kChineseTips = 120;
constexpr int kOtherTips = 12;

class ShellTest : public gxtest::DirectorFixture {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;
    static constexpr int kSurface = gxtest::GLTestContext::kWidth;

    void SetUp() override;
    void TearDown() override;

    // The interface language as the language scene leaves it: Global's
    // language and the state that depends on it.
    static void useLanguage(const std::string& code);

    // A GL view over the test surface with the design size w x h (stretched
    // to the surface), the 2D projection, and the top bar laid out for it.
    void openScreen(float w, float h);
    // Runs `scene` as the first scene and draws its first frame.
    void start(gx::Scene* scene);
    // Frames of `dt` (1/60 s unless said) for `seconds`.
    void run(float seconds, float dt = kFrame);
    // The same in frames of 0.1 s, for waits whose frames are not looked at.
    void wait(float seconds) { run(seconds, 0.1f); }

    // Touch phases at a point in design units (y up).
    void begin(float x, float y);
    void move(float x, float y);
    void end(float x, float y);
    // The host takes the finger back there, as it does when the window loses
    // the focus or is minimised.
    void cancel(float x, float y);
    void tap(float x, float y);
    void tap(const gx::Vec2& p) { tap(p.x, p.y); }
    // A finger down at `fromX`, across to `toX` in a few moves, lifted (or
    // taken back by the host when `takenBack`).
    void swipe(float fromX, float toX, float y, bool takenBack = false);

    // The surface's pixel at a point in design units.
    gxtest::Pixel pixelAt(float x, float y) const;
    // Where a label's rendered text has ink, read from its texture at full
    // resolution, in the label's own space (units, y up); empty when nothing
    // was rendered.
    static InkBox textInk(gx::Label* label);
    // Where `shown`'s text left ink in a frame drawn with nothing of the
    // running scene shown but that label (the nodes it sits in drawn
    // transparent), on the cleared frame.
    InkBox inkOf(gx::Label* shown);

    // The running scene, once no transition runs.
    gx::Scene* running() const;
    template <class T>
    T* runningAs() const
    {
        return dynamic_cast<T*>(running());
    }

    // The frame of that name in the cache; null when there is none.
    static gx::SpriteFrame* spriteFrame(const std::string& name);
    // The labels under `node` (itself included), depth first.
    static std::vector<gx::Label*> labelsUnder(gx::Node* node);
    // The texts of those labels.
    static std::vector<std::string> textsUnder(gx::Node* node);

    // The textures the director's cache holds that nothing but the cache
    // uses, by key.
    std::vector<std::string> texturesOnlyTheCacheHolds() const;

    // Registers stub factories for the screens of the layers above (all of
    // them but the lists with `lists` false).
    void stubScreens(bool lists = true);

    float width = 1334;
    float height = 750;
    RecordingBridge bridge;
    RecordingSound sounds;
    std::string folder;
};

}  // namespace shelltest
