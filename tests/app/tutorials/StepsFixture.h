// What the tests of the lesson steps share: a director over the headless
// context at a design size, a running scene with a bare content layer that
// holds the players' nodes the engine uses (the step backgrounds 1990 and
// 1991, the drag image 2000), a package folder (the search path) with a
// sprite sheet of test frames, a writable folder, a Global of the test's own
// with a recorded sound output, an engine over it, and a clock of fixed
// frames.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Global.h"
#include "core/SoundOutput.h"
#include "foundation/Value.h"
#include "scene/Layer.h"
#include "scene/Scene.h"
#include "support/DirectorFixture.h"
#include "support/LogCapture.h"
#include "tutorials/steps/StepAnimationEngine.h"

namespace gx {
class Sprite;
}  // namespace gx

namespace stepstest {

// The sounds asked for: "effect NAME" and "music NAME" (volumes left out).
class RecordingSound : public SoundOutput {
public:
    void setEffectsVolume(float) override {}
    void playEffect(const std::string& file) override { calls.push_back("effect " + file); }
    void playBackgroundMusic(const std::string& file) override { calls.push_back("music " + file); }
    std::vector<std::string> calls;
};

// A dictionary written inline: dict({{"aniType", V("frame")}, {"count", V(1)}}).
gx::ValueMap dict(std::initializer_list<std::pair<const char*, gx::Value>> entries);
template <class T>
gx::Value V(T value)
{
    return gx::Value(value);
}
gx::Value list(std::initializer_list<const char*> texts);

// The frames of the test sheet ("frames.plist" in the package), each 16 x 16
// pixels of its own colour.
const std::vector<std::string>& sheetFrames();

class StepsTest : public gxtest::DirectorFixture {
protected:
    static constexpr float kFrameTime = 0.05f;

    void SetUp() override;
    void TearDown() override;

    // Shows the design size (a phone of 1334 x 750 by default) and makes the
    // scene and the content layer anew.
    void useDesign(float width, float height);

    // Plays the dictionary on the layer and restarts the clock at 0.
    void play(const gx::ValueMap& animation, int step = 1, gx::Vec2 location = gx::Vec2::ZERO);
    // Runs frames of kFrameTime until `seconds` after the last play (the
    // frame that starts an action counts no time).
    void runUntil(float seconds);

    // The layer's first child with the tag, as a sprite (null when none).
    gx::Sprite* sprite(int tag) const;
    // How many children of the layer carry the tag.
    int count(int tag) const;
    // What a sprite shows: the name of the test sheet's frame, or the file
    // of its texture relative to the test folder ("package/x.png",
    // "writable/<lesson>/x.png"), or "" for neither.
    std::string shown(const gx::Node* node) const;

    // Writes a PNG image of one colour (16 x 16 unless given).
    void writeImage(const std::string& path, int width = 16, int height = 16) const;
    // The folder of Global's current lesson in the writable folder.
    std::string lessonFolder() const;

    std::string folder;        // the test's own, with a trailing "/"
    std::string packageDir;    // folder + "package/"
    std::string writableDir;   // folder + "writable/"
    gx::ValueMap config;
    std::unique_ptr<Global> global;
    std::unique_ptr<StepAnimationEngine> engine;
    RecordingSound sound;
    gx::Scene* scene = nullptr;
    gx::Layer* layer = nullptr;
    float clock = 0.0f;
    bool started = false;

private:
    std::vector<std::string> _searchPaths;
};

}  // namespace stepstest
