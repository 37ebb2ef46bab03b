// Frame animations: animation frames and animations, the Animate action
// stepped with fixed frame times (split times, loops, several frames per
// step, restoring the first frame, the frame-shown event, blending), the
// empty animation cache, and animations drawn and read back.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <string>
#include <vector>

#include "SceneViewFixture.h"
#include "foundation/EventCustom.h"
#include "foundation/EventDispatcher.h"
#include "foundation/EventListenerCustom.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Animation.h"
#include "scene/AnimationCache.h"
#include "scene/Layer.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "scene/actions/ActionFixture.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "scene/actions/ActionManager.h"
#include "scene/actions/Animate.h"
#include "support/ImageFiles.h"
#include "support/PngEncode.h"

namespace animation_test {

using gx::Animate;
using gx::Animation;
using gx::AnimationFrame;
using gx::Rect;
using gx::Sprite;
using gx::SpriteFrame;
using gx::Vector;
using gxtest::Pixel;

// A texture whose premultiplied-alpha flag the test chooses.
class FlagTexture : public gx::Texture2D {
public:
    static FlagTexture* create(int width, int height, const std::vector<Pixel>& texels, bool premultiplied)
    {
        auto* texture = new FlagTexture();
        EXPECT_TRUE(texture->initWithData(texels.data(), int64_t(texels.size() * 4), PixelFormat::RGBA8888, width,
                                          height, gx::Size(float(width), float(height))));
        texture->_hasPremultipliedAlpha = premultiplied;
        texture->setAliasTexParameters();
        texture->autorelease();
        return texture;
    }
};

const Pixel kColours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};

// Sprite frames and an animated sprite on a 4 x 1 texture of four colours,
// with an action manager of the test's own stepped with fixed times.
class AnimateTest : public gxtest::SceneGraphTest {
protected:
    void SetUp() override
    {
        gxtest::SceneGraphTest::SetUp();
        texture = FlagTexture::create(4, 1, {kColours[0], kColours[1], kColours[2], kColours[3]}, false);
        for (int i = 0; i < 4; ++i)
            frames.pushBack(SpriteFrame::createWithTexture(texture, Rect(float(i), 0, 1, 1)));
        sprite = Sprite::createWithTexture(texture, Rect(0, 0, 4, 1));
        sprite->retain();
        manager = new gx::ActionManager();
        // Without a GL view the director leaves its dispatcher off.
        director->getEventDispatcher()->setEnabled(true);
    }

    void TearDown() override
    {
        manager->removeAllActions();
        manager->release();
        sprite->release();
        frames.clear();
        gxtest::SceneGraphTest::TearDown();
    }

    // Which of the four frames the sprite shows: 0 to 3, -1 for none.
    int shown() const
    {
        for (size_t i = 0; i < frames.size(); ++i)
            if (sprite->isFrameDisplayed(frames.at(i)))
                return int(i);
        return -1;
    }

    Animate* run(Animation* animation)
    {
        Animate* animate = Animate::create(animation);
        EXPECT_NE(animate, nullptr);
        manager->addAction(animate, sprite, false);
        return animate;
    }

    // The frame shown after each step of `dt`.
    std::vector<int> play(int steps, float dt)
    {
        std::vector<int> out;
        for (int i = 0; i < steps; ++i) {
            manager->update(dt);
            out.push_back(shown());
        }
        return out;
    }

    FlagTexture* texture = nullptr;
    Vector<SpriteFrame*> frames;
    Sprite* sprite = nullptr;
    gx::ActionManager* manager = nullptr;
};

TEST_F(AnimateTest, AnimationsSumTheirDelayUnits)
{
    Animation* animation = Animation::createWithSpriteFrames(frames, 0.2f, 1);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->getFrames().size(), 4u);
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 4.0f);
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.8f);
    EXPECT_FALSE(animation->getRestoreOriginalFrame());
    for (AnimationFrame* frame : animation->getFrames()) {
        EXPECT_FLOAT_EQ(frame->getDelayUnits(), 1.0f);
        EXPECT_TRUE(frame->getUserInfo().empty());
    }

    // Frames of their own lengths, shared with the animation.
    Vector<AnimationFrame*> own;
    own.pushBack(AnimationFrame::create(frames.at(0), 1.0f, {}));
    own.pushBack(AnimationFrame::create(frames.at(1), 2.5f, {}));
    Animation* shared = Animation::create(own, 0.1f, 2);
    ASSERT_NE(shared, nullptr);
    EXPECT_FLOAT_EQ(shared->getTotalDelayUnits(), 3.5f);
    EXPECT_EQ(shared->getFrames().at(1), own.at(1));
    EXPECT_EQ(shared->getLoops(), 2u);
}

TEST_F(AnimateTest, FramesAppearAtTheirSplitTimes)
{
    Animate* animate = run(Animation::createWithSpriteFrames(frames, 0.2f, 1));
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.8f);
    const std::vector<float> splits = animate->getSplitTimes();
    ASSERT_EQ(splits.size(), 4u);
    const float expected[4] = {0.0f, 0.25f, 0.5f, 0.75f};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(splits[i], expected[i], 1e-6f) << i;

    // The first step (no time) shows frame 0 at once; then one frame per
    // 0.2 s (sampled between the frame changes), and the last one stays.
    EXPECT_EQ(play(1, 0.0f), (std::vector<int>{0}));
    EXPECT_EQ(play(1, 0.05f), (std::vector<int>{0}));
    EXPECT_EQ(play(7, 0.1f), (std::vector<int>{0, 1, 1, 2, 2, 3, 3}));
    EXPECT_FALSE(animate->isDone());
    play(1, 0.1f);
    EXPECT_TRUE(animate->isDone());
    EXPECT_EQ(shown(), 3);
}

TEST_F(AnimateTest, LoopsStartOverAtEachPlay)
{
    Animate* animate = run(Animation::createWithSpriteFrames(frames, 0.2f, 3));
    EXPECT_FLOAT_EQ(animate->getDuration(), 2.4f);
    // Sampled in the middle of each frame's 0.2 s: frames 0..3 three
    // times; the step past the end (t = 1) ends on the last frame.
    std::vector<int> seen = play(1, 0.0f);
    for (int step : play(1, 0.1f))
        seen.push_back(step);
    for (int step : play(11, 0.2f))
        seen.push_back(step);
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}));
    EXPECT_FALSE(animate->isDone());
    EXPECT_EQ(play(1, 0.2f), (std::vector<int>{3}));
    EXPECT_TRUE(animate->isDone());
}

TEST_F(AnimateTest, ALongStepShowsEveryFramePassedInTurn)
{
    // Each frame carries user information, so each one shown is heard.
    Vector<AnimationFrame*> tagged;
    for (int i = 0; i < 4; ++i)
        tagged.pushBack(AnimationFrame::create(frames.at(size_t(i)), 1.0f, {{"index", gx::Value(i)}}));
    Animation* animation = Animation::create(tagged, 0.2f, 1);

    std::vector<int> heard;
    gx::Node* target = nullptr;
    auto* listener = gx::EventListenerCustom::create(
        gx::AnimationFrameDisplayedNotification, [&](gx::EventCustom* event) {
            auto* info = static_cast<AnimationFrame::DisplayedEventInfo*>(event->getUserData());
            target = info->target;
            heard.push_back(info->userInfo->at("index").asInt());
            heard.push_back(shown());
        });
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    run(animation);
    manager->update(0.0f);
    EXPECT_EQ(heard, (std::vector<int>{0, 0}));
    manager->update(0.65f);
    // Frames 1, 2 and 3 in turn, each displayed when its event goes out.
    EXPECT_EQ(heard, (std::vector<int>{0, 0, 1, 1, 2, 2, 3, 3}));
    EXPECT_EQ(target, sprite);
    EXPECT_EQ(shown(), 3);

    director->getEventDispatcher()->removeEventListener(listener);
}

TEST_F(AnimateTest, FramesWithoutUserInformationSendNoEvent)
{
    int heard = 0;
    auto* listener = gx::EventListenerCustom::create(gx::AnimationFrameDisplayedNotification,
                                                     [&](gx::EventCustom*) { ++heard; });
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    run(Animation::createWithSpriteFrames(frames, 0.2f, 1));
    play(10, 0.1f);
    EXPECT_EQ(heard, 0);
    director->getEventDispatcher()->removeEventListener(listener);
}

TEST_F(AnimateTest, ChangingFramesKeepsAGivenBlendFunction)
{
    // The middle frames come from a premultiplied texture, which would
    // switch the sprite's blending if the sprite were left to choose.
    FlagTexture* premultiplied = FlagTexture::create(2, 1, {kColours[2], kColours[3]}, true);
    Vector<SpriteFrame*> mixed;
    mixed.pushBack(frames.at(0));
    mixed.pushBack(SpriteFrame::createWithTexture(premultiplied, Rect(0, 0, 1, 1)));
    mixed.pushBack(SpriteFrame::createWithTexture(premultiplied, Rect(1, 0, 1, 1)));
    mixed.pushBack(frames.at(1));

    sprite->setBlendFunc(gx::BlendFunc::ADDITIVE);
    run(Animation::createWithSpriteFrames(mixed, 0.1f, 1));
    for (int i = 0; i < 5; ++i) {
        manager->update(0.1f);
        EXPECT_EQ(sprite->getBlendFunc(), gx::BlendFunc::ADDITIVE) << "step " << i;
    }
    EXPECT_EQ(sprite->getTexture(), texture);
    EXPECT_EQ(shown(), 1);
}

TEST_F(AnimateTest, RestoringPutsTheFirstFrameBackWithTheCurrentBlend)
{
    // The frame from before comes from a premultiplied texture: putting it
    // back must not bring its blending along.
    FlagTexture* premultiplied = FlagTexture::create(1, 1, {kColours[3]}, true);
    SpriteFrame* original = SpriteFrame::createWithTexture(premultiplied, Rect(0, 0, 1, 1));
    sprite->setSpriteFrame(original);
    Animation* animation = Animation::createWithSpriteFrames(frames, 0.2f, 1);
    animation->setRestoreOriginalFrame(true);
    Animate* animate = run(animation);

    play(2, 0.3f);
    EXPECT_EQ(shown(), 1);
    sprite->setBlendFunc(gx::BlendFunc::ADDITIVE);
    animate->retain();
    manager->removeAction(animate);
    animate->stop();
    EXPECT_TRUE(sprite->isFrameDisplayed(original));
    EXPECT_EQ(sprite->getTexture(), premultiplied);
    EXPECT_EQ(sprite->getBlendFunc(), gx::BlendFunc::ADDITIVE);
    animate->release();

    // Without the flag the last frame shown stays.
    Animate* plain = run(Animation::createWithSpriteFrames(frames, 0.2f, 1));
    play(10, 0.1f);
    EXPECT_TRUE(plain->isDone());
    EXPECT_EQ(shown(), 3);
}

TEST_F(AnimateTest, BlendingThatFollowedTheTextureFollowsTheFrames)
{
    // Frames of a premultiplied texture between frames of the straight one,
    // on the fixture's sprite and on one made without a texture (which
    // starts on a straight white one).
    FlagTexture* premultiplied = FlagTexture::create(2, 1, {kColours[2], kColours[3]}, true);
    Vector<SpriteFrame*> mixed;
    mixed.pushBack(SpriteFrame::createWithTexture(premultiplied, Rect(0, 0, 1, 1)));
    mixed.pushBack(frames.at(1));
    mixed.pushBack(SpriteFrame::createWithTexture(premultiplied, Rect(1, 0, 1, 1)));
    const gx::BlendFunc expected[3] = {gx::BlendFunc::ALPHA_PREMULTIPLIED, gx::BlendFunc::ALPHA_NON_PREMULTIPLIED,
                                       gx::BlendFunc::ALPHA_PREMULTIPLIED};
    Sprite* bare = Sprite::create();
    ASSERT_NE(bare, nullptr);
    for (Sprite* target : {sprite, bare}) {
        SCOPED_TRACE(target == sprite ? "a sprite of the straight texture" : "a sprite made without a texture");
        Animation* animation = Animation::createWithSpriteFrames(mixed, 0.1f, 1);
        animation->setRestoreOriginalFrame(true);
        Animate* animate = Animate::create(animation);
        manager->addAction(animate, target, false);
        for (int i = 0; i < 3; ++i) {
            manager->update(i == 0 ? 0.0f : 0.1f);
            ASSERT_EQ(target->getTexture(), mixed.at(size_t(i))->getTexture());
            EXPECT_EQ(target->getBlendFunc(), expected[i]) << "frame " << i;
            EXPECT_EQ(target->isOpacityModifyRGB(), i != 1) << "frame " << i;
        }
        // The frame from before comes back with the blending of its texture.
        manager->update(0.2f);
        EXPECT_EQ(target->getBlendFunc(), gx::BlendFunc::ALPHA_NON_PREMULTIPLIED);
        EXPECT_FALSE(target->isOpacityModifyRGB());
    }
}

TEST_F(AnimateTest, ZeroLoopsShowEveryFrameAtTheFirstStep)
{
    std::vector<int> order;
    Vector<AnimationFrame*> tagged;
    for (int i = 0; i < 4; ++i)
        tagged.pushBack(AnimationFrame::create(frames.at(size_t(i)), 1.0f, {{"index", gx::Value(i)}}));
    auto* listener = gx::EventListenerCustom::create(gx::AnimationFrameDisplayedNotification, [&](gx::EventCustom* e) {
        order.push_back(static_cast<AnimationFrame::DisplayedEventInfo*>(e->getUserData())->userInfo->at("index").asInt());
    });
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    Animate* animate = run(Animation::create(tagged, 0.2f, 0));
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.0f);
    manager->update(0.0f);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(shown(), 3);
    director->getEventDispatcher()->removeEventListener(listener);
}

TEST_F(AnimateTest, RepeatForeverPlaysAgainAndAgain)
{
    // As the lessons run their looping step animations.
    Animate* animate = Animate::create(Animation::createWithSpriteFrames(frames, 0.5f, 1));
    manager->addAction(gx::RepeatForever::create(animate), sprite, false);
    std::vector<int> seen = play(1, 0.0f);
    const std::vector<int> rest = play(10, 0.5f);
    seen.insert(seen.end(), rest.begin(), rest.end());
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2}));
}

TEST_F(AnimateTest, SequenceWithHideEndsHidden)
{
    manager->addAction(
        gx::Sequence::create(Animate::create(Animation::createWithSpriteFrames(frames, 0.1f, 1)), gx::Hide::create(),
                             nullptr),
        sprite, false);
    play(1, 0.0f);
    play(1, 0.35f);
    EXPECT_TRUE(sprite->isVisible());
    EXPECT_EQ(shown(), 3);
    play(1, 0.1f);
    EXPECT_FALSE(sprite->isVisible());
}

TEST_F(AnimateTest, CloneAndReverse)
{
    Vector<AnimationFrame*> tagged;
    for (int i = 0; i < 3; ++i)
        tagged.pushBack(AnimationFrame::create(frames.at(size_t(i)), float(i + 1), {{"index", gx::Value(i)}}));
    Animation* animation = Animation::create(tagged, 0.1f, 2);
    animation->setRestoreOriginalFrame(true);
    Animate* animate = Animate::create(animation);

    Animate* copy = animate->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getAnimation(), animation);
    EXPECT_EQ(copy->getAnimation()->getFrames().at(0), tagged.at(0));  // shared frames
    EXPECT_EQ(copy->getAnimation()->getLoops(), 2u);
    EXPECT_TRUE(copy->getAnimation()->getRestoreOriginalFrame());
    EXPECT_FLOAT_EQ(copy->getDuration(), animate->getDuration());

    Animate* reversed = animate->reverse();
    ASSERT_NE(reversed, nullptr);
    const Vector<AnimationFrame*>& back = reversed->getAnimation()->getFrames();
    ASSERT_EQ(back.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const AnimationFrame* original = tagged.at(2 - i);
        EXPECT_NE(back.at(i), original);
        EXPECT_NE(back.at(i)->getSpriteFrame(), original->getSpriteFrame());  // cloned frames
        EXPECT_TRUE(back.at(i)->getSpriteFrame()->getRect().equals(original->getSpriteFrame()->getRect()));
        EXPECT_FLOAT_EQ(back.at(i)->getDelayUnits(), original->getDelayUnits());
        EXPECT_EQ(back.at(i)->getUserInfo().at("index").asInt(), int(2 - i));
    }
    EXPECT_FLOAT_EQ(reversed->getAnimation()->getDelayPerUnit(), 0.1f);
    EXPECT_EQ(reversed->getAnimation()->getLoops(), 2u);
    EXPECT_TRUE(reversed->getAnimation()->getRestoreOriginalFrame());

    // The reversed split times follow the reversed lengths 3, 2, 1.
    const std::vector<float> splits = reversed->getSplitTimes();
    ASSERT_EQ(splits.size(), 3u);
    EXPECT_NEAR(splits[1], 0.5f, 1e-6f);
    EXPECT_NEAR(splits[2], 5.0f / 6.0f, 1e-6f);
}

TEST_F(AnimateTest, BadArgumentsAreRefusedOrIgnored)
{
    gxtest::LogCapture logged;
    EXPECT_EQ(Animate::create(nullptr), nullptr);
    EXPECT_TRUE(logged.hasLine("Animate::initWithAnimation: argument Animation must be non-nullptr"));

    // A target that is not a sprite is left alone.
    gx::Node* node = gx::Node::create();
    Animate* animate = Animate::create(Animation::createWithSpriteFrames(frames, 0.1f, 1));
    manager->addAction(animate, node, false);
    manager->update(0.0f);
    manager->update(1.0f);
    EXPECT_EQ(animate->getCurrentFrameIndex(), -1);

    // An animation without frames plays nothing.
    Animate* empty = run(Animation::createWithSpriteFrames(Vector<SpriteFrame*>(), 0.1f, 1));
    ASSERT_NE(empty, nullptr);
    manager->update(0.0f);
    EXPECT_EQ(shown(), -1);
}

TEST(AnimationCacheTest, HoldsNothingAndComesBackAfterDestruction)
{
    gx::AnimationCache* cache = gx::AnimationCache::getInstance();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache, gx::AnimationCache::getInstance());
    for (const char* name : {"", "walk", "ani"})
        EXPECT_EQ(cache->getAnimation(name), nullptr) << name;
    gx::AnimationCache::destroyInstance();
    gx::AnimationCache::destroyInstance();
    EXPECT_NE(gx::AnimationCache::getInstance(), nullptr);
    EXPECT_EQ(gx::AnimationCache::getInstance()->getAnimation("walk"), nullptr);
    gx::AnimationCache::destroyInstance();
}

// The animation drawn: a 64 x 64 sprite on screen shows the colour of the
// current frame, frame by frame of the director's loop.
class AnimateDrawTest : public gxtest::SceneViewTest {};

TEST_F(AnimateDrawTest, TheSpriteShowsEachFrameOnScreen)
{
    FlagTexture* texture = FlagTexture::create(4, 1, {kColours[0], kColours[1], kColours[2], kColours[3]}, false);
    Vector<SpriteFrame*> frames;
    for (int i = 0; i < 4; ++i)
        frames.pushBack(SpriteFrame::createWithTexture(texture, Rect(float(i), 0, 1, 1)));
    gx::Scene* scene = gx::Scene::create();
    Sprite* sprite = Sprite::createWithSpriteFrame(frames.at(0));
    sprite->setPosition(gx::Vec2(64, 64));
    sprite->setScale(64.0f);
    scene->addChild(sprite);
    director->runWithScene(scene);
    frame(0.0f);
    sprite->runAction(Animate::create(Animation::createWithSpriteFrames(frames, 0.25f, 1)));

    // The action starts in the next frame (at once, showing frame 0); each
    // frame of 0.25 s shows the next picture.
    for (int step = 0; step < 4; ++step) {
        frame(step == 0 ? 0.0f : 0.25f);
        EXPECT_EQ(pixel(64, 64), kColours[step]) << "frame " << step;
    }
}

// A fade as lessons draw it: five frames of a sheet loaded from a PNG file
// (premultiplied as it loads), a photo at alpha 51, 102, 153, 204 and 255
// with a white border at the same alpha, played on a sprite made without a
// texture. Each frame is drawn as its straight colours say over the ground:
// a x colour + (1 - a) x ground; over white the border stays white.
TEST_F(AnimateDrawTest, TranslucentFramesOfALoadedSheetAreDrawnAsTheirColoursSay)
{
    constexpr int kSide = 8;  // texels of a frame: a border of 2, the photo inside
    constexpr int kFrames = 5;
    const Pixel photo{247, 146, 102, 255};
    std::vector<uint8_t> rgba;
    for (int y = 0; y < kSide; ++y)
        for (int i = 0; i < kFrames; ++i)
            for (int x = 0; x < kSide; ++x) {
                const bool inside = x >= 2 && x < kSide - 2 && y >= 2 && y < kSide - 2;
                const Pixel p = inside ? photo : Pixel{255, 255, 255, 255};
                rgba.insert(rgba.end(), {p.r, p.g, p.b, uint8_t(51 * (i + 1))});
            }
    const std::string path = gxtest::tempDir("animate_fade") + "/fade.png";
    gxtest::writeFile(path, gxtest::encodePng(kSide * kFrames, kSide, PNG_COLOR_TYPE_RGBA, rgba));
    gx::Texture2D* sheet = director->getTextureCache()->addImage(path);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->hasPremultipliedAlpha());
    sheet->setAliasTexParameters();
    Vector<SpriteFrame*> frames;
    for (int i = 0; i < kFrames; ++i)
        frames.pushBack(SpriteFrame::createWithTexture(sheet, Rect(float(i * kSide), 0, kSide, kSide)));

    const struct {
        const char* name;
        Pixel ground;
    } grounds[] = {{"white", {255, 255, 255, 255}}, {"dark blue", {20, 40, 90, 255}}};
    for (const auto& g : grounds) {
        SCOPED_TRACE(g.name);
        gx::Scene* scene = gx::Scene::create();
        scene->addChild(gx::LayerColor::create(gx::Color4B(g.ground.r, g.ground.g, g.ground.b, 255)));
        Sprite* sprite = Sprite::create();
        sprite->setAnchorPoint(gx::Vec2::ZERO);
        sprite->setPosition(gx::Vec2(64, 64));
        sprite->setScale(16.0f);
        scene->addChild(sprite);
        if (director->getRunningScene())
            director->replaceScene(scene);
        else
            director->runWithScene(scene);
        frame(0.0f);
        sprite->runAction(Animate::create(Animation::createWithSpriteFrames(frames, 0.25f, 1)));
        for (int i = 0; i < kFrames; ++i) {
            frame(i == 0 ? 0.0f : 0.25f);
            const float a = float(51 * (i + 1)) / 255.0f;
            // The colour over the ground; the alpha as read (the frame
            // buffer's alpha is not what shows).
            const auto over = [&](const Pixel& c, const Pixel& seen) {
                const auto channel = [a](uint8_t colour, uint8_t ground) {
                    return uint8_t(std::lround(a * colour + (1.0f - a) * ground));
                };
                return Pixel{channel(c.r, g.ground.r), channel(c.g, g.ground.g), channel(c.b, g.ground.b), seen.a};
            };
            const Pixel border = pixel(64 + 8, 64 + 8);
            const Pixel centre = pixel(64 + 64, 64 + 64);
            const Pixel white{255, 255, 255, 255};
            EXPECT_TRUE(gxtest::near(border, over(white, border), 2))
                << "frame " << i + 1 << ": the border is " << border << ", not " << over(white, border);
            EXPECT_TRUE(gxtest::near(centre, over(photo, centre), 2))
                << "frame " << i + 1 << ": the photo is " << centre << ", not " << over(photo, centre);
        }
    }
}

}  // namespace animation_test
