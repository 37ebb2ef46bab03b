/*
 * Builds and drives the headless stage on which lesson step animations are tested. SetUp writes a
 * sprite sheet and a screenshot into a folder of the test's own, points the file lookup and the
 * preferences there, then makes the Global, the engine and finally the scene, which loads those
 * files. A test then calls play() to hand the engine a dictionary and runUntil() to move the
 * frames on, and reads the layer back through sprite(), count() and shown(). TearDown undoes the
 * process-wide settings, so the next test starts from its own.
 */
#include "StepsFixture.h"

#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/core/CoreFixture.h"
#include "foundation/UserDefault.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Layer.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"
#include "support/PngEncode.h"

namespace stepstest {

namespace steps_fixture {

constexpr int kFrameSize = 16;
constexpr int kPerRow = 16;

// The order of the names matters: a name's index fixes its cell in the sheet and its colour, so a
// name put in the middle shifts those after it.
std::vector<std::string> makeSheetFrames()
{
    std::vector<std::string> names = {
        "a1.png", "a2.png", "a3.png", "a4.png", "a5.png", "b.png", "c.png", "hand.png", "mask.png", "cover.png",
        "blink.png", "cursor_7.png", "cursor_3.png", "cursor-3.png", "caret.png", "guangbiao.png", "cursor.png",
        "bar.png", "buildingStop.png", "runSuccess.png", "built.png", "device.png", "app.png", "moniqiTopBar.png",
        "movingStar.png", "resuming.png", "spin.png", "run1.png", "run2.png", "run3.png", "star.png",
    };
    // Counts from 1 to `count` inclusive: numbered("ani_m1l9_a", 2) adds "ani_m1l9_a1.png" and
    // "ani_m1l9_a2.png".
    const auto numbered = [&names](const std::string& prefix, int count) {
        for (int i = 1; i <= count; ++i)
            names.push_back(prefix + std::to_string(i) + ".png");
    };
    numbered("progressBar", 13);
    numbered("ani_m1l9_a", 2);
    numbered("ani1-", 7);
    numbered("buildingBar", 5);
    numbered("moniqiBar", 7);
    numbered("myBar", 7);
    numbered("f", 20);
    return names;
}

}  // namespace steps_fixture

const std::vector<std::string>& sheetFrames()
{
    // Built on the first call and kept, so the returned reference stays valid and SetUp and
    // shown() go through the same names in the same order.
    static const std::vector<std::string> names = steps_fixture::makeSheetFrames();
    return names;
}

// A key given twice keeps its last value, as each entry is assigned over the one before.
gx::ValueMap dict(std::initializer_list<std::pair<const char*, gx::Value>> entries)
{
    gx::ValueMap map;
    for (const auto& entry : entries)
        map[entry.first] = entry.second;
    return map;
}

gx::Value list(std::initializer_list<const char*> texts)
{
    gx::ValueVector values;
    for (const char* text : texts)
        values.emplace_back(text);
    return gx::Value(values);
}

void StepsTest::SetUp()
{
    DirectorFixture::SetUp();
    // A fatal failure in the base only returns from its own SetUp, so it has to be checked for
    // here.
    if (HasFatalFailure())
        return;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder = gxtest::tempDir(std::string("tutorials/") + info->test_suite_name() + "/" + info->name()) + "/";
    packageDir = folder + "package/";
    writableDir = folder + "writable/";
    std::filesystem::create_directories(packageDir);
    std::filesystem::create_directories(writableDir);

    ::setenv("GX_PREFERENCES_PATH", (folder + "preferences/").c_str(), 1);
    // The instance is dropped once the path variable is set, so that getInstance() below does not
    // hand back one from an earlier test.
    gx::UserDefault::destroyInstance();
    gx::FileUtils* files = gx::FileUtils::getInstance();
    // Kept for TearDown, before the package folder becomes the only search path.
    _searchPaths = files->getOriginalSearchPaths();
    files->setSearchPaths({packageDir});
    files->setWritablePath(writableDir);

    // The test sheet: a grid of frames, each of its own colour.
    const std::vector<std::string>& names = sheetFrames();
    // Rounds up to whole rows: 92 names give (92 + 15) / 16 = 6 rows, a sheet of 256 x 96 pixels.
    // The last row's 4 spare cells stay transparent, as the pixels start at 0.
    const int rows = (static_cast<int>(names.size()) + steps_fixture::kPerRow - 1) / steps_fixture::kPerRow;
    const int width = steps_fixture::kPerRow * steps_fixture::kFrameSize;
    const int height = rows * steps_fixture::kFrameSize;
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height * 4), 0);
    gx::ValueMap frames;
    for (size_t i = 0; i < names.size(); ++i) {
        // Index 37 lands in column 5 of row 2, so its cell starts at x = 80, y = 32.
        const int x = static_cast<int>(i) % steps_fixture::kPerRow * steps_fixture::kFrameSize;
        const int y = static_cast<int>(i) / steps_fixture::kPerRow * steps_fixture::kFrameSize;
        for (int py = y; py < y + steps_fixture::kFrameSize; ++py) {
            for (int px = x; px < x + steps_fixture::kFrameSize; ++px) {
                uint8_t* p = &pixels[static_cast<size_t>((py * width + px) * 4)];
                // The values wrap at 256: index 31 gives 257, stored as 1. As 7 is odd, red alone
                // differs between any two of up to 256 frames.
                p[0] = static_cast<uint8_t>(40 + i * 7);
                p[1] = static_cast<uint8_t>(200 - i * 3);
                p[2] = static_cast<uint8_t>(i * 11);
                p[3] = 255;
            }
        }
        frames[names[i]] = gx::Value(dict({{"x", V(x)},
                                           {"y", V(y)},
                                           {"width", V(steps_fixture::kFrameSize)},
                                           {"height", V(steps_fixture::kFrameSize)},
                                           {"offsetX", V(0)},
                                           {"offsetY", V(0)},
                                           {"originalWidth", V(steps_fixture::kFrameSize)},
                                           {"originalHeight", V(steps_fixture::kFrameSize)}}));
    }
    const std::vector<uint8_t> png = gxtest::encodePng(width, height, PNG_COLOR_TYPE_RGBA, pixels);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before useDesign() loads it.
    std::ofstream(packageDir + "frames.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    gx::ValueMap sheet;
    sheet["frames"] = gx::Value(frames);
    sheet["metadata"] = gx::Value(dict({{"format", V(0)}, {"textureFileName", V("frames.png")}}));
    ASSERT_TRUE(files->writeValueMapToFile(sheet, packageDir + "frames.plist"));
    writeImage(packageDir + "screen.png");

    config = coretest::makeConfig(5, 4);
    Global::Services services;
    services.store = gx::UserDefault::getInstance();
    services.deviceLanguage = [] { return gx::SystemLanguage::CHINESE; };
    // Reads the member at the time of the call, so a test can change `config` after SetUp.
    services.readConfig = [this] { return config; };
    services.sound = &sound;
    global = std::make_unique<Global>(services);
    global->course = 2;
    global->chapter = 1;
    global->lesson = 1;
    engine = std::make_unique<StepAnimationEngine>(*global);
    // Comes last because it loads the sheet and the screenshot written above.
    useDesign(1334, 750);
}

void StepsTest::TearDown()
{
    layer = nullptr;
    scene = nullptr;
    DirectorFixture::TearDown();
    // The engine was built on *global, so it goes first.
    engine.reset();
    global.reset();
    gx::FileUtils* files = gx::FileUtils::getInstance();
    files->setSearchPaths(_searchPaths);
    files->setWritablePath("");
    gx::UserDefault::destroyInstance();
    ::unsetenv("GX_PREFERENCES_PATH");
}

void StepsTest::useDesign(float width, float height)
{
    // A later call keeps the view and changes only the design size, then builds a new scene.
    if (!director->getOpenGLView())
        setView(gxtest::GLTestContext::kWidth, gxtest::GLTestContext::kHeight);
    director->getOpenGLView()->setDesignResolutionSize(width, height, gx::ResolutionPolicy::EXACT_FIT);
    director->setProjection(gx::Director::Projection::TwoD);
    gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("frames.plist", "frames.png");

    scene = gx::Scene::create();
    layer = gx::Layer::create();
    layer->setAnchorPoint(gx::Vec2::ZERO);
    scene->addChild(layer);
    gx::Sprite* background = gx::Sprite::create("screen.png");
    background->setAnchorPoint(gx::Vec2::ZERO);
    // Both backgrounds lie below children at the default order 0, and the drag image at 10 lies
    // above them.
    layer->addChild(background, -2, StepAnimationEngine::kBackgroundTag);
    gx::Sprite* second = gx::Sprite::create("screen.png");
    second->setAnchorPoint(gx::Vec2::ZERO);
    second->setVisible(false);
    layer->addChild(second, -1, StepAnimationEngine::kSecondBackgroundTag);
    gx::Sprite* drag = gx::Sprite::createWithSpriteFrameName("hand.png");
    drag->setVisible(false);
    layer->addChild(drag, 10, StepAnimationEngine::kDragImageTag);
    if (director->getRunningScene())
        director->replaceScene(scene);
    else
        director->runWithScene(scene);
    frame(0.0f);
}

void StepsTest::play(const gx::ValueMap& animation, int step, gx::Vec2 location)
{
    // The engine gets the address of a parameter, valid only until this call returns.
    engine->playStepAnimation(animation, layer, &location, step);
    clock = 0.0f;
    started = false;
}

// `seconds` counts from the last play(), not from the previous call, so a time already reached
// adds no counted frame. After play(), runUntil(0.1) runs one uncounted frame and then two of
// 0.05.
void StepsTest::runUntil(float seconds)
{
    if (!started) {
        frame(kFrameTime);
        started = true;
    }
    // The half frame of slack keeps rounding in the summed clock from adding or dropping a frame.
    while (clock + kFrameTime / 2 < seconds) {
        frame(kFrameTime);
        clock += kFrameTime;
    }
}

gx::Sprite* StepsTest::sprite(int tag) const
{
    return dynamic_cast<gx::Sprite*>(layer->getChildByTag(tag));
}

int StepsTest::count(int tag) const
{
    int n = 0;
    for (const gx::Node* child : layer->getChildren())
        n += child->getTag() == tag ? 1 : 0;
    return n;
}

std::string StepsTest::shown(const gx::Node* node) const
{
    const auto* s = dynamic_cast<const gx::Sprite*>(node);
    if (!s || !s->getTexture())
        return "";
    gx::SpriteFrameCache* frames = gx::SpriteFrameCache::getInstance();
    for (const std::string& name : sheetFrames()) {
        gx::SpriteFrame* frame = frames->getSpriteFrameByName(name);
        // The sheet's frames share one texture, so the rectangle is what tells them apart.
        if (frame && frame->getTexture() == s->getTexture() && frame->getRect().equals(s->getTextureRect()))
            return name;
    }
    const std::string path = director->getTextureCache()->getTextureFilePath(s->getTexture());
    // `folder` ends in "/", so the rest starts at "package/" or "writable/"; a path outside it
    // comes back whole.
    return path.compare(0, folder.size(), folder) == 0 ? path.substr(folder.size()) : path;
}

void StepsTest::writeImage(const std::string& path, int width, int height) const
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Every byte is 200, alpha included, so the image is a slightly translucent grey.
    const std::vector<uint8_t> pixels(static_cast<size_t>(width * height * 4), 200);
    const std::vector<uint8_t> png = gxtest::encodePng(width, height, PNG_COLOR_TYPE_RGBA, pixels);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

// Worked out from Global at each call and not created here; writeImage() makes the folders it
// needs.
std::string StepsTest::lessonFolder() const
{
    return writableDir + global->tutorialResourceName() + "/";
}

}  // namespace stepstest
