// What the lesson players' tests share: the package the build made (art,
// sounds, built-in lessons) as the resource folder with a course model that
// adds a second SwiftUI lesson, the content-server site served on 127.0.0.1,
// a writable folder and a store of each test's own, the application's
// Global with a clock that follows the director's frames, the host's
// requests and the sounds recorded, and the players run in the real
// director at a design size. Touches go in through the GL view in design
// units; frames are 0.05 s long.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/HostBridge.h"
#include "core/SoundOutput.h"
#include "foundation/Value.h"
#include "scene/Scene.h"
#include "support/DirectorFixture.h"
#include "support/TestHttpServer.h"
#include "tutorials/player/LessonPlayer.h"

namespace playertest {

// "{x,y,width,height}", for failure messages.
inline std::string rectText(const gx::Rect& r)
{
    return "{" + std::to_string(r.getMinX()) + "," + std::to_string(r.getMinY()) + "," +
           std::to_string(r.size.width) + "," + std::to_string(r.size.height) + "}";
}

class RecordingBridge : public HostBridge {
public:
    void say(const std::string& text) override { calls.push_back("say " + text); }
    void shutUp() override { calls.push_back("shutUp"); }
    void showInfo(const std::string& message, const std::string&) override { calls.push_back("info " + message); }
    void askForReview() override {}
    void askForReviewWhenEndC3() override {}
    void showReview() override {}
    void sendMail(int chapter, int lesson) override
    {
        calls.push_back("mail " + std::to_string(chapter) + "." + std::to_string(lesson));
    }
    void showRemoteImage(const std::string&) override {}
    void showRemoteVideo(const std::string&) override {}
    void shareApp(const std::string& text) override { calls.push_back("share " + text); }
    void buildWebView() override {}
    void removeWebView() override {}

    std::vector<std::string> calls;
};

class RecordingSound : public SoundOutput {
public:
    void setEffectsVolume(float) override {}
    void playEffect(const std::string& file) override { effects.push_back(file); }
    void playBackgroundMusic(const std::string& file) override { music.push_back(file); }
    int count(const std::string& file) const;

    std::vector<std::string> effects;
    std::vector<std::string> music;
};

// A screen of the layers the players lead to (the lists, home).
class StubScreen : public gx::Scene {
public:
    static StubScreen* create(int screen);
    int screen = 0;
};

// A lesson of the package or the site: where it stands.
struct LessonRef {
    int course = 1;
    int chapter = 1;
    int lesson = 1;
};

// The node drawn alone (with its children) at one texel a unit of its
// parent's space, `w` x `h` texels, rows bottom-up; empty when no texture can
// be made.
std::vector<gxtest::Pixel> drawnToTexture(gx::Node* node, int w, int h);

class PlayerTest : public gxtest::DirectorFixture {
protected:
    static constexpr float kFrame = 0.05f;
    static constexpr float kLongFrame = 0.1f;
    static constexpr int kSurface = 256;

    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A design size of w x h over the test surface.
    void openScreen(float w, float h);
    // Makes Global's current lesson `lesson` and runs its player (through
    // the screen registry, as the hand-over scene does).
    LessonPlayer* start(const LessonRef& lesson);
    // One frame of `dt`; the clock follows.
    void tick(float dt = kFrame);
    // Frames for `seconds`.
    void run(float seconds);
    // Frames of `dt` until `done` holds or `seconds` have passed; true when
    // it held. Waits whose frames are not looked at take frames of 0.1 s.
    template <class Done>
    bool runUntil(Done done, float seconds, float dt = kFrame)
    {
        for (float t = 0; t < seconds; t += dt) {
            if (done())
                return true;
            tick(dt);
        }
        return done();
    }

    // The same while a download runs: frames with real time between them,
    // for at most `wallSeconds` of real time.
    bool runUntilDownloaded(const std::function<bool()>& done, float wallSeconds = 60.0f);

    // The running player (null during a transition or on another scene).
    LessonPlayer* player() const;
    gx::Scene* running() const;

    // Touch phases at a point of the scene in design units (y up), of the
    // finger with that id.
    void begin(gx::Vec2 p, intptr_t finger = 1);
    void move(gx::Vec2 p);
    void end(gx::Vec2 p, intptr_t finger = 1);
    // The host takes the finger back there, as it does when the window loses
    // the focus or is minimised.
    void cancel(gx::Vec2 p, intptr_t finger = 1);
    void tap(gx::Vec2 p);
    // A point of the lesson (1334 x 750 design units) on the scene.
    gx::Vec2 onScreen(gx::Vec2 lessonPoint) const;
    // A node's centre on the scene.
    gx::Vec2 centreOf(const gx::Node* node) const;
    // Where the content layer's marker `tag` is drawn on the scene, when it
    // is shown; `otherwise` when not.
    gx::Vec2 drawnMarker(int tag, gx::Vec2 otherwise) const;
    // Puts the finger down on the first star of the current step's drag,
    // where it is drawn, and gives the points of its first two stars; false
    // (the finger left up) when either is not shown.
    bool pressDragStart(gx::Vec2* from, gx::Vec2* to);

    // Waits for the current step to take input (at most 15 s).
    bool waitForInput();
    // Does what the current step asks, as a learner would: on its markers
    // and keys where the player draws them (the lesson's points where a
    // marker is not shown).
    void perform();
    // Plays the lesson to its end interactively; false (with a failure) when
    // a step does not complete. `beforeStep` is called with each step once
    // it takes input, before it is done.
    bool playToEnd(const std::function<void(int step)>& beforeStep = {});

    // The step's location strings.
    std::vector<std::string> location(int step) const;
    // The store's integer value.
    static int stored(const std::string& key);

    // The site's package of the first SwiftUI lesson.
    static std::vector<unsigned char> sitePackage();

    float width = 1334;
    float height = 750;
    RecordingBridge bridge;
    RecordingSound sounds;
    std::vector<std::string> musicStops;
    std::string folder;
    double clockMs = 1.0e6;
    static gxtest::TestHttpServer* server;
    static std::string modelFolder;
};

}  // namespace playertest
