// The button: its three looks through touches, the zoom without a pressed
// image, grey when disabled (read back from the frame), nine-slicing, cap
// insets, titles, clones and registration by name.
#include <gtest/gtest.h>
#include <png.h>

#include <fstream>
#include <string>
#include <vector>

#include "foundation/ObjectFactory.h"
#include "support/PngEncode.h"
#include "text/Label.h"
#include "ui/Button.h"
#include "ui/Scale9Sprite.h"
#include "ui/UiFixture.h"
#include "ui/extension/TableView.h"

namespace gxtest {
namespace button_test {

using gx::Rect;
using gx::Size;
using gx::Vec2;
using gx::ui::Button;
using gx::ui::Scale9Sprite;
using gx::ui::Widget;

// Which renderers show, as "n", "c", "d".
std::string showing(Button* button)
{
    // The letters are tested one after another, so the string has a fixed order: a button showing
    // its normal and clicked renderers gives "nc", never "cn". The tests compare with that order.
    std::string seen;
    if (button->getRendererNormal()->isVisible())
        seen += "n";
    if (button->getRendererClicked()->isVisible())
        seen += "c";
    if (button->getRendererDisabled()->isVisible())
        seen += "d";
    return seen;
}

// The tests write their pictures into a folder of their own, build buttons from the paths and put
// them at (100, 100) through placed(). Injected touches then land on the button, and its listener
// fills phases.
class ButtonTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // A fatal failure inside UiTest::SetUp() only returns from that function, so it has to be
        // asked for here before going on with a half-made scene.
        if (HasFatalFailure())
            return;
        // Named after the running test, so that several tests can each write a "red.png" of their
        // own.
        folder = tempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    std::string picture(const std::string& name, int w, int h, gx::Color4B inner, int border = 0,
                        gx::Color4B edge = gx::Color4B(0, 0, 0, 255))
    {
        return writePicture(folder + "/" + name, w, h, inner, border, edge);
    }

    // A button at (100, 100) in the scene, recording its touch phases.
    Button* placed(Button* button)
    {
        button->setPosition(100, 100);
        // The phase's number is the index into the names, so their order has to follow the enum:
        // began, moved, ended, canceled.
        button->addTouchEventListener([this](gx::Ref*, Widget::TouchEventType type) {
            static const char* const names[] = {"began", "moved", "ended", "canceled"};
            phases.push_back(names[static_cast<int>(type)]);
        });
        scene->addChild(button);
        // The button is drawn once before it is handed back, so that a test may read its pixels
        // straight away, as the nine-slice test does.
        frame(kFrame);
        return button;
    }

    std::string folder;
    // The phases of every button placed in the test, oldest first.
    std::vector<std::string> phases;
};

// With a pressed image loaded, a press hides the normal renderer and shows the clicked one at the
// same size. The normal renderer's scale has to stay 1, since zooming is kept for buttons without
// a pressed image.
TEST_F(ButtonTest, TheSameImageForEveryLookSwapsWithoutZoom)
{
    const std::string red = picture("red.png", 40, 40, kRed);
    Button* button = placed(Button::create(red, red, red));
    EXPECT_EQ(button->getContentSize(), Size(40, 40));
    EXPECT_TRUE(button->isNormalTextureLoaded());
    EXPECT_TRUE(button->isPressedTextureLoaded());
    EXPECT_EQ(showing(button), "n");

    begin(100, 100);
    EXPECT_EQ(showing(button), "c");
    EXPECT_EQ(button->getRendererNormal()->getScaleX(), 1.0f);
    frame(kFrame);
    EXPECT_EQ(pixel(100, 100), kRedPixel);
    // The 40 wide image round x = 100 covers 80..120, so 122 is background.
    EXPECT_NE(pixel(122, 100), kRedPixel);
    end(100, 100);
    EXPECT_EQ(showing(button), "n");
    EXPECT_EQ(phases, (std::vector<std::string>{"began", "ended"}));
}

TEST_F(ButtonTest, WithoutAPressedImageTheNormalOneGrows)
{
    const std::string red = picture("red.png", 40, 40, kRed);
    Button* button = placed(Button::create(red));
    button->setTitleText("Go");
    EXPECT_FALSE(button->isPressedTextureLoaded());

    begin(100, 100);
    // Without a pressed image the normal renderer stays visible while pressed, as it is the one
    // that grows.
    EXPECT_EQ(showing(button), "nc");
    // The zoom scale is added to 1, so the 1.1 here means a default of 0.1. Set to 0.5 further
    // down, it gives 1.5. The title grows by the same factor as the image.
    EXPECT_FLOAT_EQ(button->getRendererNormal()->getScaleX(), 1.1f);
    EXPECT_FLOAT_EQ(button->getTitleRenderer()->getScaleY(), 1.1f);
    frame(kFrame);
    // 40 * 1.1 = 44 wide: 78..122.
    EXPECT_EQ(pixel(121, 100), kRedPixel);
    end(100, 100);
    EXPECT_EQ(button->getRendererNormal()->getScaleX(), 1.0f);
    EXPECT_EQ(button->getTitleRenderer()->getScaleX(), 1.0f);
    frame(kFrame);
    // Back at 40 wide the image ends at 120, so 121 shows the background again. The frame before
    // is needed, as pixels are read from what was last drawn.
    EXPECT_NE(pixel(121, 100), kRedPixel);

    button->setZoomScale(0.5f);
    begin(100, 100);
    EXPECT_FLOAT_EQ(button->getRendererNormal()->getScaleY(), 1.5f);
    cancel(100, 100);
}

// First a button without a disabled image, which turns its normal renderer grey and back. Then the
// same button gets a disabled image, which replaces the normal one while disabled.
TEST_F(ButtonTest, DisabledShowsTheDisabledImageOrTheNormalOneInGrey)
{
    const std::string red = picture("red.png", 40, 40, kRed);
    Button* grey = placed(Button::create(red));
    grey->setEnabled(false);
    frame(kFrame);
    EXPECT_EQ(grey->getRendererNormal()->getState(), Scale9Sprite::State::GRAY);
    // Equal red, green and blue make the grey. The 2 leaves room for rounding in the drawing.
    EXPECT_TRUE(near(pixel(100, 100), Pixel{54, 54, 54, 255}, 2)) << pixel(100, 100);
    begin(100, 100);
    end(100, 100);
    EXPECT_TRUE(phases.empty());  // no touches while disabled
    grey->setEnabled(true);
    frame(kFrame);
    EXPECT_EQ(grey->getRendererNormal()->getState(), Scale9Sprite::State::NORMAL);
    EXPECT_EQ(pixel(100, 100), kRedPixel);

    grey->loadTextureDisabled(picture("blue.png", 40, 40, kBlue));
    grey->setEnabled(false);
    // With an image for the disabled look only that renderer shows, and getVirtualRenderer()
    // follows to it.
    EXPECT_EQ(showing(grey), "d");
    frame(kFrame);
    EXPECT_EQ(pixel(100, 100), kBluePixel);
    EXPECT_EQ(grey->getVirtualRenderer(), grey->getRendererDisabled());
}

TEST_F(ButtonTest, AMissingImageLeavesThatLookEmpty)
{
    const std::string red = picture("red.png", 40, 40, kRed);
    // The path names a file that was never written. The look counts as not loaded and its renderer
    // has no size, just as if no pressed image had been asked for.
    Button* button = placed(Button::create(red, folder + "/missing.png"));
    EXPECT_TRUE(button->isNormalTextureLoaded());
    EXPECT_FALSE(button->isPressedTextureLoaded());
    EXPECT_EQ(button->getRendererClicked()->getOriginalSize(), Size(0, 0));
    // Pressed, the normal image zooms instead of vanishing.
    begin(100, 100);
    frame(kFrame);
    EXPECT_EQ(pixel(100, 100), kRedPixel);
    end(100, 100);

    // Even without its normal image the button is made, only empty: create() does not return null
    // for a missing file.
    Button* none = Button::create(folder + "/also-missing.png");
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->isNormalTextureLoaded());
    EXPECT_EQ(none->getContentSize(), Size(0, 0));
}

TEST_F(ButtonTest, NineSlicedImagesStretchWithTheirInsets)
{
    // 30 x 30: a red border of 10 round a green centre.
    const std::string framed = picture("framed.png", 30, 30, kGreen, 10, kRed);
    Button* button = Button::create(framed);
    // Nine-slicing also stops the button from taking its image's size, so that the size set below
    // holds. It therefore comes before setContentSize().
    button->setScale9Enabled(true);
    EXPECT_FALSE(button->isIgnoreContentAdaptWithSize());
    // The insets are the stretchable middle as x, y, width and height. In the 30 x 30 image they
    // leave the border of 10 on each side unstretched.
    button->setCapInsetsNormalRenderer(Rect(10, 10, 10, 10));
    button->setContentSize(Size(100, 60));  // 50..150 x 70..130
    placed(button);
    // The borders keep their 10 points while the middle stretches: across, red is 50..60 and
    // 140..150 with green between. So 55 and 145 are red and 65 is green. Upwards, 125 falls in
    // the red band 120..130.
    EXPECT_EQ(pixel(55, 100), kRedPixel);
    EXPECT_EQ(pixel(65, 100), kGreenPixel);
    EXPECT_EQ(pixel(145, 100), kRedPixel);
    EXPECT_EQ(pixel(100, 125), kRedPixel);

    // Off again: back to the image's own size.
    button->setScale9Enabled(false);
    EXPECT_TRUE(button->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(button->getContentSize(), Size(30, 30));
}

TEST_F(ButtonTest, CapInsetsAreKeptToTheImage)
{
    Button* button = Button::create(picture("small.png", 10, 8, kRed));
    // Each direction is fitted by itself. A width of 20 does not fit the 10 wide image, so x
    // becomes its middle, 10 / 2 = 5, with a width of 1. The height fits: 2 + 3 is within 8, so y
    // and height stay.
    button->setCapInsetsNormalRenderer(Rect(2, 2, 20, 3));
    EXPECT_TRUE(button->getCapInsetsNormalRenderer().equals(Rect(5, 2, 1, 3)));
    // Without nine-slicing the renderer only remembers the size change.
    button->setScale9Enabled(true);
    EXPECT_TRUE(button->getRendererNormal()->getCapInsets().equals(Rect(5, 2, 1, 3)));
    // No pressed image: its insets collapse to nothing.
    button->setCapInsetsPressedRenderer(Rect(1, 1, 2, 2));
    // An image of no size has no room for insets, so even these small ones become zero.
    EXPECT_TRUE(button->getCapInsetsPressedRenderer().equals(Rect(0, 0, 0, 0)));
}

TEST_F(ButtonTest, TitlesSizeAndCentreThemselves)
{
    Button* button = placed(Button::create());
    EXPECT_EQ(button->getTitleText(), "");
    // The label is only made when a title setter first needs it. Code that asks for the renderer
    // before that has to expect null.
    EXPECT_EQ(button->getTitleRenderer(), nullptr);
    button->setTitleFontSize(12.7f);
    // The fraction is dropped, not rounded: 12.7 gives 12, not 13. The label gets the same whole
    // number.
    EXPECT_EQ(button->getTitleFontSize(), 12.0f);
    EXPECT_EQ(button->getTitleRenderer()->getSystemFontSize(), 12.0f);
    button->setTitleFontName("Arial");
    EXPECT_EQ(button->getTitleFontName(), "Arial");
    button->setTitleColor(gx::Color3B(255, 255, 0));
    EXPECT_EQ(button->getTitleColor(), gx::Color3B(255, 255, 0));
    button->setTitleText("Lesson");

    // No image: the button takes the title's size, the title its centre.
    const Size title = button->getTitleRenderer()->getContentSize();
    EXPECT_GT(title.width, 0.0f);
    EXPECT_EQ(button->getContentSize(), title);
    EXPECT_EQ(button->getTitleRenderer()->getPosition(), Vec2(title.width / 2, title.height / 2));
    EXPECT_EQ(button->getNormalSize(), title);
    frame(kFrame);
    // Yellow ink inside the button.
    bool ink = false;
    // One pixel could fall between two letters, so the row through the middle is searched from
    // edge to edge until a yellow pixel turns up. The loose limits also accept ink blended with
    // the background at a glyph's edge.
    for (int x = int(100 - title.width / 2); x < int(100 + title.width / 2) && !ink; ++x) {
        const Pixel p = pixel(x, 100);
        ink = p.r > 150 && p.g > 150 && p.b < 100;
    }
    EXPECT_TRUE(ink);

    // An image of its own takes over the size.
    button->loadTextureNormal(picture("wide.png", 120, 30, kBlue));
    // The image's size wins over the title's from now on, and the title moves to the new centre:
    // 120 / 2 = 60 and 30 / 2 = 15.
    EXPECT_EQ(button->getContentSize(), Size(120, 30));
    EXPECT_EQ(button->getTitleRenderer()->getPosition(), Vec2(60, 15));
}

TEST_F(ButtonTest, AcloneHasTheSameImagesTitleAndZoom)
{
    const std::string red = picture("red.png", 40, 40, kRed);
    Button* model = Button::create(red, "", red);
    model->setTitleText("Copy me");
    model->setTitleFontSize(20);
    model->setZoomScale(0.25f);
    model->setScale9Enabled(true);
    model->setContentSize(Size(80, 50));
    // The cast shows that the copy is a Button and not only some widget.
    auto* copy = dynamic_cast<Button*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDescription(), "Button");
    EXPECT_TRUE(copy->isNormalTextureLoaded());
    EXPECT_FALSE(copy->isPressedTextureLoaded());
    EXPECT_TRUE(copy->isDisabledTextureLoaded());
    // The image's own size, which stays 40 x 40 although the nine-sliced button is stretched to 80
    // x 50.
    EXPECT_EQ(copy->getNormalTextureSize(), Size(40, 40));
    EXPECT_TRUE(copy->isScale9Enabled());
    EXPECT_EQ(copy->getContentSize(), Size(80, 50));
    EXPECT_EQ(copy->getTitleText(), "Copy me");
    EXPECT_EQ(copy->getTitleFontSize(), 20.0f);
    EXPECT_EQ(copy->getZoomScale(), 0.25f);
    // The same texture object, so the copy shares the picture with its model.
    EXPECT_EQ(copy->getRendererNormal()->getTexture(), model->getRendererNormal()->getTexture());
}

TEST_F(ButtonTest, TheObjectFactoryMakesButtons)
{
    const auto* info = gx::ObjectFactory::getInstance()->findType("Button");
    ASSERT_NE(info, nullptr);
    auto* button = dynamic_cast<Button*>(info->createFunction());
    ASSERT_NE(button, nullptr);
    // Being touchable shows that the factory's button has been set up and not merely constructed.
    EXPECT_TRUE(button->isTouchEnabled());
}

// The lesson lists put a hidden preview button in a table row; shown, it
// takes its touches (and their drags) from the table.
class PreviewRows : public gx::extension::TableViewDataSource, public gx::extension::TableViewDelegate {
public:
    explicit PreviewRows(std::string image) : _image(std::move(image)) {}
    Size tableCellSizeForIndex(gx::extension::TableView*, ssize_t) override { return Size(100, 50); }
    gx::extension::TableViewCell* tableCellAtIndex(gx::extension::TableView*, ssize_t idx) override
    {
        // Every call makes a new cell and takes none back from the table for reuse, so a row's
        // button starts out hidden.
        auto* cell = gx::extension::TableViewCell::create();
        Button* preview = Button::create(_image, _image, _image, Widget::TextureResType::LOCAL);
        // The index is captured by value, because the listener runs long after this call has
        // returned. Only a finished touch is logged, so a canceled one leaves no entry.
        preview->addTouchEventListener([this, idx](gx::Ref*, Widget::TouchEventType type) {
            if (type == Widget::TouchEventType::ENDED)
                log.push_back("preview " + std::to_string(idx));
        });
        // Keeps a touch that the button takes from reaching the table below it as well.
        preview->setSwallowTouches(true);
        preview->setPosition(Vec2(80, 25));
        preview->setTag(7);
        preview->setVisible(false);
        cell->addChild(preview);
        return cell;
    }
    ssize_t numberOfCellsInTableView(gx::extension::TableView*) override { return 10; }
    void tableCellTouched(gx::extension::TableView*, gx::extension::TableViewCell* cell) override
    {
        log.push_back("row " + std::to_string(cell->getIdx()));
    }
    // The table's row taps and the buttons' taps share one list, so a test sees who took a touch
    // and in which order.
    std::vector<std::string> log;

private:
    std::string _image;
};

TEST_F(ButtonTest, APreviewButtonInATableRowTakesItsOwnTouches)
{
    PreviewRows rows(picture("preview.png", 20, 20, kRed));
    // Two rows of 50 fit into the 100 high view and ten are there, so the table could scroll if a
    // drag reached it.
    auto* table = gx::extension::TableView::create(&rows, Size(100, 100));
    table->setDirection(gx::extension::ScrollView::Direction::VERTICAL);
    table->setVerticalFillOrder(gx::extension::TableView::VerticalFillOrder::TOP_DOWN);
    table->setDelegate(&rows);
    table->setPosition(50, 50);
    scene->addChild(table);
    frame(kFrame);

    // Row 0 is at the top: 100..150; its button at (130, 125).
    begin(130, 125);
    end(130, 125);
    EXPECT_EQ(rows.log, (std::vector<std::string>{"row 0"}));  // the hidden button took nothing

    auto* cell = table->cellAtIndex(0);
    ASSERT_NE(cell, nullptr);
    cell->getChildByTag(7)->setVisible(true);
    const Vec2 offset = table->getContentOffset();
    begin(130, 125);
    // The 20 x 20 button covers 115..135 upwards, so the touch is outside it at 110 and over row 1
    // at 80. Lifted there, it is neither a tap on the button nor one on a row.
    move(130, 110);
    move(130, 80);
    end(130, 80);
    EXPECT_EQ(rows.log, (std::vector<std::string>{"row 0"}));  // slid off: a cancel
    EXPECT_EQ(table->getContentOffset(), offset);                // the table did not scroll
    begin(130, 125);
    end(130, 125);
    EXPECT_EQ(rows.log, (std::vector<std::string>{"row 0", "preview 0"}));
}

}  // namespace button_test
}  // namespace gxtest
