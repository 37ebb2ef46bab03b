// The nine-slice sprite: cap insets into centre rectangles, trimmed frames,
// nine-patch images, SIMPLE and SLICE drawing read back from the frame, and
// the grey state.
#include <gtest/gtest.h>
#include <png.h>

#include <fstream>
#include <string>
#include <vector>

#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/SpriteFrame.h"
#include "support/PngEncode.h"
#include "ui/Scale9Sprite.h"
#include "ui/UiFixture.h"

namespace gxtest {
namespace scale9_sprite_test {

using gx::Rect;
using gx::Size;
using gx::Vec2;
using gx::ui::Scale9Sprite;

// Compares the four numbers one by one with an absolute tolerance of 0.0001, so float rounding in
// a computed rectangle does not fail a test. A difference of exactly the tolerance or more counts
// as unequal.
bool sameRect(const Rect& a, const Rect& b)
{
    auto close = [](float x, float y) { return std::fabs(x - y) < 1e-4f; };
    return close(a.origin.x, b.origin.x) && close(a.origin.y, b.origin.y) && close(a.size.width, b.size.width) &&
           close(a.size.height, b.size.height);
}

// Used in failure messages. Six decimals are printed, fine enough to show a difference that
// sameRect rejects.
std::string str(const Rect& r)
{
    return "(" + std::to_string(r.origin.x) + ", " + std::to_string(r.origin.y) + ", " +
           std::to_string(r.size.width) + ", " + std::to_string(r.size.height) + ")";
}

class Scale9SpriteTest : public UiTest {
protected:
    // A w x h PNG of `inner` with a border of `border` pixels of `edge`,
    // written to the test's folder; its full path.
    std::string writePicture(const std::string& name, int w, int h, int border, gx::Color4B edge, gx::Color4B inner)
    {
        // The qualification is needed: this method hides the free function of the same name. The
        // argument order differs too, with the inner colour before the border width there.
        return gxtest::writePicture(folder() + "/" + name, w, h, inner, border, edge);
    }

    // The test's own folder, emptied when first asked for.
    const std::string& folder()
    {
        // An empty path means no folder has been made yet. Later calls must not ask for it again,
        // since that would empty it of pictures already written. Each test runs on a fresh fixture
        // object, so the path starts empty again.
        if (_folder.empty())
            _folder = tempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        return _folder;
    }
    std::string _folder;

    // `rgba` holds four bytes a pixel, row after row, so w * h * 4 in all.
    std::string writePng(const std::string& name, int w, int h, const std::vector<uint8_t>& rgba)
    {
        const std::vector<uint8_t> png = encodePng(w, h, PNG_COLOR_TYPE_RGBA, rgba);
        const std::string path = folder() + "/" + name;
        // Binary mode keeps bytes that look like line ends unchanged. The temporary stream closes
        // at the end of this statement, so the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        return path;
    }

    // A 30 x 30 picture: a red border of 10 around a green centre.
    Scale9Sprite* framed()
    {
        const std::string path = writePicture("framed.png", 30, 30, 10, kRed, kGreen);
        auto* sprite = Scale9Sprite::create();
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has one
        // to return. The insets give the centre as x, y, width and height: 10 + 10 + 10 fills the
        // 30 pixels.
        EXPECT_TRUE(sprite->initWithFile(path, Rect::ZERO, Rect(10, 10, 10, 10)));
        return sprite;
    }
};

TEST_F(Scale9SpriteTest, InsetsBecomeTheCentreRectangle)
{
    Scale9Sprite* sprite = framed();
    struct Case {
        const char* what;
        Rect insets;
        Rect centre;
        Rect kept;  // getCapInsets afterwards
    };
    // The picture is 30 x 30. A width of 40 exceeds it and becomes 1, and a start of 35 or 40 lies
    // outside and becomes 0; both corrections show in the kept insets. In the last row 15 fits by
    // itself, so the insets stay, and only the centre is cut to 30 - 20 = 10.
    const Case cases[] = {
        {"given", Rect(10, 10, 10, 10), Rect(10, 10, 10, 10), Rect(10, 10, 10, 10)},
        {"none: the middle third", Rect::ZERO, Rect(10, 10, 10, 10), Rect(10, 10, 10, 10)},
        {"uneven", Rect(3, 5, 20, 12), Rect(3, 5, 20, 12), Rect(3, 5, 20, 12)},
        {"wider than the picture", Rect(12, 4, 40, 8), Rect(12, 4, 1, 8), Rect(12, 4, 1, 8)},
        {"beyond the picture", Rect(35, 40, 40, 8), Rect(0, 0, 1, 8), Rect(0, 0, 1, 8)},
        {"reaching past the edge", Rect(20, 20, 15, 15), Rect(20, 20, 10, 10), Rect(20, 20, 15, 15)},
    };
    // All rows run on the same sprite, so each one also checks that the new insets replace those
    // of the row before.
    for (const Case& c : cases) {
        sprite->setCapInsets(c.insets);
        EXPECT_TRUE(sameRect(sprite->getCenterRect(), c.centre)) << c.what << ": " << str(sprite->getCenterRect());
        EXPECT_TRUE(sameRect(sprite->getCapInsets(), c.kept)) << c.what << ": " << str(sprite->getCapInsets());
    }
    sprite->setCapInsets(Rect(3, 5, 20, 12));
    // Left and top are the rectangle's origin, with y counted from the top. The others are what
    // remains of 30: 30 - 3 - 20 = 7 on the right and 30 - 5 - 12 = 13 at the bottom.
    EXPECT_EQ(sprite->getInsetLeft(), 3.0f);
    EXPECT_EQ(sprite->getInsetTop(), 5.0f);
    EXPECT_EQ(sprite->getInsetRight(), 7.0f);
    EXPECT_EQ(sprite->getInsetBottom(), 13.0f);
}

TEST_F(Scale9SpriteTest, InsetsOfATrimmedFrameMoveIntoItsTextureRect)
{
    const std::string path = writePicture("sheet.png", 64, 64, 0, kGreen, kGreen);
    gx::Texture2D* texture = director->getTextureCache()->addImage(path);
    ASSERT_NE(texture, nullptr);
    // A picture of 40 x 30 whose opaque 20 x 20 lies 4 right and 2 down of
    // its centre.
    auto* frame = gx::SpriteFrame::createWithTexture(texture, Rect(8, 8, 20, 20), false, Vec2(4, -2), Size(40, 30));
    auto* sprite = Scale9Sprite::create();
    // These insets are measured in the untrimmed 40 x 30 picture, while the centre is measured
    // from the trimmed corner: 15 - 14 = 1 and 10 - 7 = 3.
    ASSERT_TRUE(sprite->initWithSpriteFrame(frame, Rect(15, 10, 10, 10)));
    // Trimmed: left edge at 10 + 4 = 14, top at 5 + 2 = 7 in the picture.
    EXPECT_TRUE(sameRect(sprite->getCenterRect(), Rect(1, 3, 10, 10))) << str(sprite->getCenterRect());
    // Insets partly outside the trimmed rect are cut to it.
    sprite->setCapInsets(Rect(5, 2, 20, 30));
    // Across, 5..25 meets the opaque 14..34 in 14..25, which is 11 wide from 0. Down, 2..32 covers
    // the whole of 7..27, so all 20 remain.
    EXPECT_TRUE(sameRect(sprite->getCenterRect(), Rect(0, 0, 11, 20))) << str(sprite->getCenterRect());
}

TEST_F(Scale9SpriteTest, SimpleAndBackRestoresTheCentreAndInsetsSurviveAReload)
{
    Scale9Sprite* sprite = framed();
    sprite->setCapInsets(Rect(3, 5, 20, 12));
    sprite->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
    // SIMPLE draws without borders, so the centre is the whole picture.
    EXPECT_TRUE(sameRect(sprite->getCenterRectNormalized(), Rect(0, 0, 1, 1)));
    // Remembered meanwhile, applied on the way back.
    sprite->setCapInsets(Rect(4, 6, 20, 12));
    EXPECT_TRUE(sameRect(sprite->getCenterRectNormalized(), Rect(0, 0, 1, 1)));
    sprite->setRenderingType(Scale9Sprite::RenderingType::SLICE);
    EXPECT_TRUE(sameRect(sprite->getCenterRect(), Rect(4, 6, 20, 12))) << str(sprite->getCenterRect());

    const std::string other = writePicture("other.png", 30, 30, 5, kBlue, kGreen);
    // No insets are passed here, so the ones set earlier must carry over to the new picture.
    ASSERT_TRUE(sprite->initWithFile(other));
    EXPECT_TRUE(sameRect(sprite->getCapInsets(), Rect(4, 6, 20, 12))) << str(sprite->getCapInsets());
    EXPECT_TRUE(sameRect(sprite->getCenterRect(), Rect(4, 6, 20, 12)));
    EXPECT_FALSE(sprite->initWithFile("no such picture.png"));
}

TEST_F(Scale9SpriteTest, ANinePatchImageBringsItsOwnInsets)
{
    // 12 x 12 with the marker border: columns and rows 4 to 7 stretch.
    std::vector<uint8_t> rgba(12 * 12 * 4, 0);
    // The inner 10 x 10 pixels become opaque green by setting bytes 1 and 3 of each. The outer
    // ring stays transparent for the markers.
    for (int y = 1; y < 11; ++y)
        for (int x = 1; x < 11; ++x)
            rgba[size_t(y * 12 + x) * 4 + 1] = rgba[size_t(y * 12 + x) * 4 + 3] = 255;
    // Only alpha is set, which makes the marker pixels opaque black.
    for (int i = 4; i < 8; ++i) {
        rgba[size_t(i) * 4 + 3] = 255;       // top row
        rgba[size_t(i * 12) * 4 + 3] = 255;  // left column
    }
    const std::string path = writePng("button.9.png", 12, 12, rgba);

    auto* sprite = Scale9Sprite::create();
    // The insets passed here differ from the markers on purpose: the markers must win.
    ASSERT_TRUE(sprite->initWithFile(path, Rect::ZERO, Rect(1, 1, 2, 2)));
    EXPECT_TRUE(sprite->isPatch9());
    EXPECT_TRUE(sameRect(sprite->getTextureRect(), Rect(1.3f, 1.3f, 10, 10))) << str(sprite->getTextureRect());
    // The 4 is the marker's place in the full 12 x 12 image, with the outer ring counted in.
    EXPECT_TRUE(sameRect(sprite->getCapInsets(), Rect(4, 4, 4, 4))) << str(sprite->getCapInsets());
    EXPECT_TRUE(sameRect(sprite->getCenterRect(), Rect(4, 4, 4, 4)));
}

TEST_F(Scale9SpriteTest, SlicedBordersKeepTheirSizeAndSimplePicturesScale)
{
    Scale9Sprite* sprite = framed();
    sprite->setAnchorPoint(Vec2(0, 0));
    sprite->setPosition(20.0f, 20.0f);
    sprite->setPreferredSize(Size(90.0f, 60.0f));  // 20..110 x 20..80
    scene->addChild(sprite);
    frame(kFrame);

    struct Probe {
        int x, y;
        Pixel expected;
    };
    // Borders stay 10 wide, so the centre covers 30..100 x 30..70. The probes at x = 35, x = 95
    // and y = 35 would be red if the picture were scaled as a whole. The last one lies right of
    // the sprite, on the background.
    const Probe sliced[] = {{25, 50, kRedPixel},  {35, 50, kGreenPixel}, {95, 50, kGreenPixel},
                            {105, 50, kRedPixel}, {60, 25, kRedPixel},   {60, 35, kGreenPixel},
                            {60, 75, kRedPixel},  {115, 50, pixel(250, 250)}};
    for (const Probe& p : sliced)
        EXPECT_TRUE(near(pixel(p.x, p.y), p.expected, 8)) << "sliced at " << p.x << ", " << p.y << ": " << pixel(p.x, p.y);

    // Without nine-slicing the picture keeps its size, centred: 50..80 x 35..65.
    sprite->setScale9Enabled(false);
    frame(kFrame);
    // The point at x = 45 is inside the sprite's 90 x 60 area but outside the centred picture, so
    // the background shows.
    const Probe centred[] = {{52, 50, kRedPixel}, {65, 50, kGreenPixel}, {45, 50, pixel(250, 250)}};
    for (const Probe& p : centred)
        EXPECT_TRUE(near(pixel(p.x, p.y), p.expected, 8)) << "centred at " << p.x << ", " << p.y << ": " << pixel(p.x, p.y);

    sprite->setStretchEnabled(true);  // SIMPLE rendering of a stretching sprite: scaled as a whole
    frame(kFrame);
    // Borders of 10 become 30 wide and 20 high.
    const Probe simple[] = {{45, 50, kRedPixel}, {55, 50, kGreenPixel}, {60, 35, kRedPixel}, {60, 45, kGreenPixel}};
    for (const Probe& p : simple)
        EXPECT_TRUE(near(pixel(p.x, p.y), p.expected, 8)) << "simple at " << p.x << ", " << p.y << ": " << pixel(p.x, p.y);
}

TEST_F(Scale9SpriteTest, TheGreyStateDrawsInGrey)
{
    Scale9Sprite* sprite = framed();
    sprite->setAnchorPoint(Vec2(0, 0));
    sprite->setPosition(20.0f, 20.0f);
    scene->addChild(sprite);

    gx::GLProgramState* normal = sprite->getGLProgramState();
    sprite->setState(Scale9Sprite::State::GRAY);
    gx::GLProgramState* grey = sprite->getGLProgramState();
    EXPECT_NE(grey, normal);
    EXPECT_EQ(grey->getGLProgram(),
              gx::GLProgramCache::getInstance()->getGLProgram(gx::GLProgram::SHADER_NAME_POSITION_GRAYSCALE));
    // Setting the same state again must keep the same program state object.
    sprite->setState(Scale9Sprite::State::GRAY);
    EXPECT_EQ(sprite->getGLProgramState(), grey);
    frame(kFrame);
    // Luminance of pure red and pure green.
    EXPECT_TRUE(near(pixel(22, 22), Pixel{54, 54, 54, 255}, 2)) << pixel(22, 22);
    // 255 x 0.2126 is about 54 and 255 x 0.7152 about 182. With no preferred size the sprite
    // covers 20..50, so (22, 22) is in the border and (35, 35) in the centre.
    EXPECT_TRUE(near(pixel(35, 35), Pixel{182, 182, 182, 255}, 2)) << pixel(35, 35);

    sprite->setState(Scale9Sprite::State::NORMAL);
    frame(kFrame);
    EXPECT_EQ(pixel(22, 22), kRedPixel);
}

TEST_F(Scale9SpriteTest, ACopyShowsTheSameThing)
{
    Scale9Sprite* sprite = framed();
    sprite->setCapInsets(Rect(3, 5, 20, 12));
    sprite->setPreferredSize(Size(90, 60));
    sprite->setPosition(70, 50);
    sprite->setColor(gx::Color3B(200, 100, 50));
    sprite->setState(Scale9Sprite::State::GRAY);

    auto* copy = Scale9Sprite::create();
    // The target is an empty sprite, so what is checked below must come from the copy.
    sprite->copyTo(copy);
    EXPECT_TRUE(sameRect(copy->getCapInsets(), Rect(3, 5, 20, 12)));
    EXPECT_TRUE(sameRect(copy->getCenterRect(), Rect(3, 5, 20, 12)));
    EXPECT_EQ(copy->getRenderingType(), Scale9Sprite::RenderingType::SLICE);
    EXPECT_EQ(copy->getState(), Scale9Sprite::State::GRAY);
    EXPECT_EQ(copy->getGLProgramState(), sprite->getGLProgramState());
    EXPECT_EQ(copy->getContentSize(), Size(90, 60));
    EXPECT_EQ(copy->getPosition(), Vec2(70, 50));
    EXPECT_EQ(copy->getColor(), gx::Color3B(200, 100, 50));
    // The picture's own size, not the preferred 90 x 60.
    EXPECT_EQ(copy->getOriginalSize(), Size(30, 30));
    EXPECT_EQ(copy->getTexture(), sprite->getTexture());
}

}  // namespace scale9_sprite_test
}  // namespace gxtest
