/*
 * Draws system-font labels into the test surface, reads the frame back and checks where the ink
 * landed, and with what colour and coverage. Expected sizes come from laying the same text out
 * directly through the host text renderer, so a label is compared with an independent measurement.
 * Laziness is checked with a running count of the platform's text bitmaps, which the tests compare
 * with an earlier reading. Setters leave work pending until a draw or a size query, so several
 * tests depend on whether draw() comes before or after a getter. Coordinates are in frame pixels
 * with y pointing up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "host/TextRenderer.h"
#include "scene/DrawNode.h"
#include "scene/Layer.h"
#include "text/Label.h"
#include "text/LabelFixture.h"

namespace label_system_font_test {

using gx::Color3B;
using gx::Color4B;
using gx::Label;
using gx::LabelEffect;
using gx::Size;
using gx::TextHAlignment;
using gx::TextVAlignment;
using gx::Vec2;
using gxtest::Frame;
using gxtest::Pixel;

// The text's size in Liberation Sans (the font behind "Arial"), rounded up.
Size measured(const std::string& text, double size, double wrapWidth = 0)
{
    // The expected size skips the label code entirely. The default wrap width of 0 stands for text
    // laid out without a width limit. Each extent is narrowed to float before it is rounded up,
    // and the tests compare the result with the label's size exactly, so a change in rounding here
    // shows up as a failure.
    host::Font font;
    EXPECT_TRUE(host::findFont("Liberation Sans", size, &font));
    host::TextLayout layout(text.c_str(), font, host::TextAlignment::LEFT);
    const host::TextExtent extent = layout.measure(wrapWidth);
    return Size(std::ceil(static_cast<float>(extent.width)), std::ceil(static_cast<float>(extent.height)));
}

bool isRed(const Pixel& p)
{
    // The low green and blue limits keep white text out, and the red limit drops faint edge
    // pixels: red covering half a pixel over black gives about 127 and doesn't count.
    return p.r > 128 && p.g < 64 && p.b < 64;
}

bool isBlue(const Pixel& p)
{
    // Where the white glyph blends into a blue rim, red and green rise together, so those mixed
    // pixels stop counting as blue once either reaches 64.
    return p.b > 128 && p.r < 64 && p.g < 64;
}

class LabelSystemFontTest : public gxtest::LabelSceneTest {
protected:
    // A label of the application's kind, its bottom-left corner at (x, y).
    Label* place(const std::string& text, float x = 20, float y = 100, float size = 24, Size box = Size::ZERO)
    {
        // A label's own anchor is its centre, so it is moved to the corner here; otherwise (x, y)
        // would be the middle of the text and every ink limit in the tests would be off by half
        // its size.
        Label* label = Label::createWithSystemFont(text, "Arial", size, box);
        label->setAnchorPoint(Vec2::ZERO);
        label->setPosition(Vec2(x, y));
        scene->addChild(label);
        return label;
    }
};

TEST_F(LabelSystemFontTest, EachLanguageDrawsInsideItsBox)
{
    struct Case {
        const char* language;
        const char* text;
        // The width the text should take at 20 points (0: not checked).
        float width;
    };
    // The two checked widths are six characters of one em each: 6 x 20 = 120. The French literal
    // is split after \xa9 because a hex escape takes in every hex digit that follows, and the "c"
    // of "cuter" is one.
    const Case cases[] = {
        {"en", "Tap the Run button", 0},
        // Han and kana are one em wide in the CJK font.
        {"cn", "\xe7\x82\xb9\xe5\x87\xbb\xe8\xbf\x90\xe8\xa1\x8c\xe6\x8c\x89\xe9\x92\xae", 120},
        {"ja", "\xe3\x83\x9c\xe3\x82\xbf\xe3\x83\xb3\xe3\x82\x92\xe6\x8a\xbc\xe3\x81\x99", 120},
        {"fr", "Touchez le bouton Ex\xc3\xa9" "cuter", 0},
        {"de", "Tippen Sie auf \xc3\x84nderungen", 0},
        {"es", "Toca el bot\xc3\xb3n Ejecutar \xc2\xbf" "listo?", 0},
        {"ar", "\xd8\xa7\xd8\xb6\xd8\xba\xd8\xb7 \xd8\xb9\xd9\x84\xd9\x89 \xd8\xb2\xd8\xb1", 0},
    };
    for (const Case& c : cases) {
        // The language code only names the failing case; the test doesn't set it as the device's
        // text language.
        SCOPED_TRACE(c.language);
        // A box of 200 x 60 at (20, 100).
        Label* label = place(c.text, 20, 100, 20, Size(200, 60));
        const Frame frame = draw();
        const Frame::Box ink = frame.bright();
        // Stops here on a blank frame, because an empty Box has left and bottom at INT_MAX and
        // right and top at -1, which would satisfy all four limits below.
        ASSERT_FALSE(ink.empty());
        // Ink boxes are inclusive, so a box 200 wide from x 20 ends at 20 + 200 - 1 = 219, and one
        // 60 high from y 100 ends at 159.
        EXPECT_GE(ink.left, 20);
        EXPECT_LE(ink.right, 219);
        EXPECT_GE(ink.bottom, 100);
        EXPECT_LE(ink.top, 159);
        // Top-left alignment: the text starts at the box's top-left.
        EXPECT_LE(ink.left, 24);
        EXPECT_GE(ink.top, 145);
        EXPECT_EQ(label->getContentSize().width, 200);
        EXPECT_EQ(label->getContentSize().height, 60);
        if (c.width > 0) {
            // Dropping the box makes the content size follow the text; with the box it would still
            // report 200.
            label->setDimensions(0, 0);
            EXPECT_NEAR(label->getContentSize().width, c.width, 2);
        }
        label->removeFromParent();
    }
}

TEST_F(LabelSystemFontTest, ArabicRunsRightToLeft)
{
    // The first word is short, the last one long: read right to left, the
    // short word is the right-hand block.
    const std::string first = "\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a";  // عربي
    // Eight joined letters form one wide block, so reading the words in the wrong order would put
    // a clearly different width at the right.
    const std::string last = "\xd9\x85\xd9\x85\xd9\x85\xd9\x85\xd9\x85\xd9\x85\xd9\x85\xd9\x85";
    // Returns two widths: that of the rightmost block of ink, and that of all ink from the first
    // to the last column. For a word drawn alone the second is the word's whole width.
    const auto blockWidths = [](const Frame& frame) {
        // The ink columns from the right up to the first gap of 3 columns.
        std::vector<bool> column(frame.width, false);
        for (int x = 0; x < frame.width; ++x)
            column[x] = !frame.inkIn(x, 0, x, frame.height - 1, [](const Pixel& p) { return p.r > 64; }).empty();
        int right = frame.width - 1;
        while (right >= 0 && !column[right])
            --right;
        int x = right;
        int gap = 0;
        // Gaps of one or two columns stay inside the block, so breaks between the letters of a
        // word don't end it. The scan needs three empty columns left of the ink, which the label's
        // x of 20 provides.
        while (x >= 0 && gap < 3) {
            gap = column[x] ? 0 : gap + 1;
            --x;
        }
        int left = 0;
        while (left < frame.width && !column[left])
            ++left;
        // The loop stops one column beyond the third empty one, so the block starts at x + 4. With
        // ink in columns 90 to 99, x ends at 86 and the width is 99 - 89 = 10.
        return std::make_pair(right - (x + 3), right - left + 1);
    };

    Label* alone = place(first);
    const auto firstAlone = blockWidths(draw());
    alone->removeFromParent();

    place(first + " " + last);
    const auto both = blockWidths(draw());
    EXPECT_NEAR(both.first, firstAlone.second, 3) << "the first word is at the right";
    // Shows that the second word really is the longer one, without which the check above couldn't
    // tell the two orders apart.
    EXPECT_GT(both.second, 2 * firstAlone.second);
}

TEST_F(LabelSystemFontTest, ContentSizeFollowsTheTextOrTheBox)
{
    Label* label = place("Hello world");
    EXPECT_EQ(label->getContentSize(), measured("Hello world", 24));

    // A width alone: the text wraps at it and the height follows.
    label->setDimensions(70, 0);
    const Size wrapped = label->getContentSize();
    EXPECT_EQ(wrapped.width, 70);
    // Only the height is compared with the measurement, since the width is that of the box and not
    // of the wrapped lines.
    EXPECT_EQ(wrapped.height, measured("Hello world", 24, 70).height);
    // More than one and a half lines high means that the text did wrap, which the comparison with
    // the measurement alone wouldn't prove.
    EXPECT_GT(wrapped.height, measured("Hello", 24).height * 1.5f);

    // Right after setString the size is the new text's.
    label->setDimensions(0, 0);
    label->setString("Hi");
    EXPECT_EQ(label->getContentSize(), measured("Hi", 24));

    // A font nobody has falls back to the system font of the same size.
    Label* fallback = Label::createWithSystemFont("Hello", "NoSuchFontAnywhere", 24);
    host::Font system;
    ASSERT_TRUE(host::systemFont(24, &system));
    host::TextLayout layout("Hello", system, host::TextAlignment::LEFT);
    // Compared with the system font measured directly, not with a fixed number, so the check holds
    // whichever font the host picks.
    EXPECT_EQ(fallback->getContentSize().width, std::ceil(static_cast<float>(layout.measure(0).width)));

    // An empty text has no size and is never rendered.
    const unsigned long long before = rasterised();
    Label* empty = place("");
    draw();
    EXPECT_EQ(empty->getContentSize(), Size::ZERO);
    EXPECT_EQ(rasterised(), before);
}

TEST_F(LabelSystemFontTest, TextRectShowsWhereTheLinesLieAndWhatTheBoxCuts)
{
    const Size text = measured("Hello world", 24);
    struct Case {
        const char* what;
        Size box;
        TextHAlignment h;
        TextVAlignment v;
        // The rect's origin (bottom left, in the label's space).
        float x, y;
    };
    // The origin is the text's bottom-left corner with y up, so top alignment gives box height
    // minus text height. In the low box that is negative: a text 28 high in a box of 10 would
    // start at y -18.
    const Case cases[] = {
        {"no box: the text is the box", Size::ZERO, TextHAlignment::LEFT, TextVAlignment::TOP, 0, 0},
        {"centred in a larger box", Size(300, 100), TextHAlignment::CENTER, TextVAlignment::CENTER,
         (300 - text.width) / 2, (100 - text.height) / 2},
        {"right and top", Size(300, 100), TextHAlignment::RIGHT, TextVAlignment::TOP, 300 - text.width,
         100 - text.height},
        {"left and bottom", Size(300, 100), TextHAlignment::LEFT, TextVAlignment::BOTTOM, 0, 0},
        // A box too low for the line: the rect reaches past it, and the
        // label shows only what the box holds.
        {"cut by a low box", Size(300, 10), TextHAlignment::LEFT, TextVAlignment::TOP, 0, 10 - text.height},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // These labels never join the scene or get drawn; asking for the rect is enough to have
        // the text laid out.
        Label* label = Label::createWithSystemFont("Hello world", "Arial", 24, c.box, c.h, c.v);
        const gx::Rect rect = label->getTextRect();
        EXPECT_EQ(label->getContentSize(), c.box.equals(Size::ZERO) ? text : c.box);
        EXPECT_NEAR(rect.size.width, text.width, 1);
        EXPECT_NEAR(rect.size.height, text.height, 1);
        EXPECT_NEAR(rect.origin.x, c.x, 1);
        EXPECT_NEAR(rect.origin.y, c.y, 1);
    }
    // A new text is laid out anew.
    Label* label = place("Hi");
    EXPECT_EQ(label->getTextRect().size, measured("Hi", 24));
    label->setString("Hello world");
    EXPECT_EQ(label->getTextRect().size, text);
}

TEST_F(LabelSystemFontTest, ChangesAreRenderedOnceAtTheNextUse)
{
    Label* label = place("one");
    draw();
    // The count also includes bitmaps drawn earlier, so the checks below all add to this reading:
    // first + 1 for the batch of setters, + 2 for the new box, + 3 for the size query.
    const unsigned long long first = rasterised();
    draw();
    EXPECT_EQ(rasterised(), first) << "an unchanged label renders nothing";

    label->setString("two");
    label->setString("three");
    label->setDimensions(120, 40);
    label->setAlignment(TextHAlignment::CENTER, TextVAlignment::CENTER);
    label->setTextColor(Color4B(255, 255, 0, 255));
    EXPECT_EQ(rasterised(), first) << "setters render nothing";
    draw();
    EXPECT_EQ(rasterised(), first + 1);

    // The same values again change nothing.
    label->setString("three");
    label->setDimensions(120, 40);
    label->setAlignment(TextHAlignment::CENTER, TextVAlignment::CENTER);
    label->setTextColor(Color4B(255, 255, 0, 255));
    // Name and size repeat what place() passed at creation, so they too must count as unchanged.
    label->setSystemFontName("Arial");
    label->setSystemFontSize(24);
    draw();
    EXPECT_EQ(rasterised(), first + 1);

    // Width then height, each passing the other's current value: one box,
    // one rendering.
    label->setDimensions(150, label->getDimensions().height);
    label->setDimensions(label->getDimensions().width, 50);
    EXPECT_EQ(label->getDimensions(), Size(150, 50));
    draw();
    EXPECT_EQ(rasterised(), first + 2);

    // A size query rebuilds; the next frame does not.
    label->setString("four");
    // The result is ignored on purpose: the query itself has to build the pending text, and the
    // draw after it must find nothing left to do.
    label->getContentSize();
    EXPECT_EQ(rasterised(), first + 3);
    draw();
    EXPECT_EQ(rasterised(), first + 3);
}

TEST_F(LabelSystemFontTest, NodeColourTintsAndOpacityFades)
{
    Label* label = place("IIII", 20, 100, 40);
    label->setColor(Color3B(169, 169, 169));
    Frame frame = draw();
    int brightest = 0;
    for (const Pixel& p : frame.pixels)
        brightest = std::max<int>(brightest, p.r);
    // White text times the node's colour leaves 169 at a fully covered pixel. The stems of a 40
    // point "I" are wide enough to have such pixels.
    EXPECT_NEAR(brightest, 169, 2);
    // Tinting is a property of the node and leaves the text colour alone.
    EXPECT_EQ(label->getTextColor(), Color4B::WHITE);

    label->setColor(Color3B::WHITE);
    label->enableShadow(Color4B(255, 0, 0, 255), Size(3, -3));
    label->setOpacity(128);
    frame = draw();
    // Green is read this time because the red shadow has none, so only the text counts: white at
    // opacity 128 over black gives about 128.
    brightest = 0;
    for (const Pixel& p : frame.pixels)
        brightest = std::max<int>(brightest, p.g);
    EXPECT_NEAR(brightest, 128, 3);
    ASSERT_NE(label->getShadowSprite(), nullptr);
    EXPECT_EQ(label->getTextSprite()->getDisplayedOpacity(), 128);
    EXPECT_EQ(label->getShadowSprite()->getDisplayedOpacity(), 128);
}

TEST_F(LabelSystemFontTest, EdgesBlendWithoutDarkFringes)
{
    // White text on red and on blue: no pixel may be darker in a channel
    // than both the background and the text.
    for (const Color4B background : {Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255)}) {
        // The scan below takes in every pixel of the frame, so the layer has to fill the surface;
        // z-order -1 puts it behind the label.
        auto* layer = gx::LayerColor::create(background, 256, 256);
        scene->addChild(layer, -1);
        Label* label = place("Swift & SwiftUI", 10, 100, 28);
        const Frame frame = draw();
        // Background and text both have 255 in the channel looked at, so any correct blend stays
        // at 255, less a little rounding. If coverage were applied twice, a half-covered edge
        // would come to about 64 + 127 = 191.
        int worst = 255;
        for (const Pixel& p : frame.pixels) {
            if (background.r == 255)
                worst = std::min<int>(worst, p.r);
            else
                worst = std::min<int>(worst, p.b);
        }
        EXPECT_GE(worst, 253);
        // And the text is there.
        EXPECT_FALSE(frame.ink([](const Pixel& p) { return p.r > 250 && p.g > 250 && p.b > 250; }).empty());
        label->removeFromParent();
        layer->removeFromParent();
    }
}

TEST_F(LabelSystemFontTest, ShadowOutlineAndBoldAreVisible)
{
    // Shadow: a red copy 4 points right and down.
    Label* label = place("Shadow", 20, 100, 30);
    label->enableShadow(Color4B(255, 0, 0, 255), Size(4, -4));
    Frame frame = draw();
    // Green is present in the white text but not in the red shadow, which separates the two where
    // they overlap.
    const Frame::Box white = frame.ink([](const Pixel& p) { return p.g > 200; });
    const Frame::Box red = frame.ink(isRed);
    ASSERT_FALSE(red.empty());
    EXPECT_NEAR(red.right, white.right + 4, 1);
    EXPECT_NEAR(red.bottom, white.bottom - 4, 1);
    label->removeFromParent();

    // Outline: a blue rim around the glyphs.
    label = place("Outline", 20, 100, 30);
    const Frame::Box plain = draw().ink([](const Pixel& p) { return p.r > 96; });
    label->enableOutline(Color4B(0, 0, 255, 255), 3);
    frame = draw();
    const Frame::Box rim = frame.ink(isBlue);
    ASSERT_FALSE(rim.empty());
    // The rim may not lie inside the plain glyphs' box on either side, and the check after these
    // finds the white fill still there.
    EXPECT_LE(rim.left, plain.left);
    EXPECT_GE(rim.right, plain.right);
    EXPECT_FALSE(frame.ink([](const Pixel& p) { return p.r > 200 && p.g > 200; }).empty());
    label->removeFromParent();

    // Bold: the text twice, the copy 0.9 points to the right.
    label = place("Bold", 20, 100, 30);
    const long thin = draw().bright().count;
    label->enableBold();
    const long bold = draw().bright().count;
    // Asks for over 5 percent more bright pixels: 1000 thin ones need more than 1050 in bold.
    EXPECT_GT(bold, thin + thin / 20);
    EXPECT_EQ(label->getAdditionalKerning(), 0) << "system fonts take no extra kerning";
    label->disableEffect(LabelEffect::BOLD);
    EXPECT_EQ(label->getAdditionalKerning(), 0);
    EXPECT_EQ(draw().bright().count, thin);
}

TEST_F(LabelSystemFontTest, UnderlineStrikethroughAndItalics)
{
    // The share of a row's pixels, from x0 to x1 inclusive, that are lit. A line gives nearly 1,
    // while letters with spaces between them leave much of the row dark.
    const auto rowCoverage = [](const Frame& frame, int y, int x0, int x1) {
        int covered = 0;
        for (int x = x0; x <= x1; ++x)
            covered += frame.at(x, y).r > 96 ? 1 : 0;
        return static_cast<float>(covered) / static_cast<float>(x1 - x0 + 1);
    };

    Label* label = place("u v w x", 20, 100, 30);
    const Size size = label->getContentSize();
    const int right = 20 + static_cast<int>(size.width) - 1;
    label->enableUnderline();
    Frame frame = draw();
    EXPECT_GT(rowCoverage(frame, 100, 20, right), 0.95f) << "a line along the bottom";
    const int middle = 100 + static_cast<int>(size.height / 2);
    const float openMiddle = rowCoverage(frame, middle, 20, right);
    // Records that the middle row is mostly open before the strikethrough, so the high coverage
    // afterwards must come from the line.
    EXPECT_LT(openMiddle, 0.6f);

    label->enableStrikethrough();
    frame = draw();
    EXPECT_GT(rowCoverage(frame, middle, 20, right), 0.95f) << "a line through the middle";

    label->disableEffect(LabelEffect::STRIKETHROUGH);
    // Disabling the strikethrough takes the underline with it: both hang on the one node, and the
    // bottom row is open again in the next frame.
    EXPECT_EQ(label->getUnderlineNode(), nullptr);
    frame = draw();
    EXPECT_LT(rowCoverage(frame, 100, 20, right), 0.5f);

    // Italics lean the text to the right at the top.
    label->setString("IIIIIIII");
    const Frame::Box upright = draw().bright();
    label->enableItalics();
    const Frame::Box leaning = draw().bright();
    // A skew of 12 degrees moves the ink by about 4 columns over 20 rows (20 x tan 12° = 4.25).
    EXPECT_GT(leaning.right, upright.right + 3);
    EXPECT_EQ(label->getRotationSkewX(), 12);
}

TEST_F(LabelSystemFontTest, DisablingAllEffectsRemovesShadowUnderlineAndSkew)
{
    Label* label = place("Everything", 20, 100, 24);
    label->enableBold();
    label->enableUnderline();
    label->enableItalics();
    label->enableShadow(Color4B(255, 0, 0, 255), Size(2, -2));
    // The shadow sprite doesn't exist until the text has been built, so without this frame the
    // assertions below would fail.
    draw();
    ASSERT_NE(label->getShadowSprite(), nullptr);
    ASSERT_NE(label->getUnderlineNode(), nullptr);

    label->disableEffect();
    EXPECT_EQ(label->getShadowSprite(), nullptr);
    EXPECT_FALSE(label->isShadowEnabled());
    EXPECT_EQ(label->getUnderlineNode(), nullptr);
    EXPECT_EQ(label->getChildrenCount(), 0);
    EXPECT_EQ(label->getRotationSkewX(), 0);
    const Frame frame = draw();
    EXPECT_TRUE(frame.ink(isRed).empty());
}

TEST_F(LabelSystemFontTest, AShadowIsMadeAtTheNextRebuildOrAtOnce)
{
    Label* early = place("early");
    early->enableShadow();
    // Before the first draw there is no text to copy, so enabling the shadow only records the
    // settings. The second label has been drawn already and gets its sprite at once.
    EXPECT_EQ(early->getShadowSprite(), nullptr);
    draw();
    ASSERT_NE(early->getShadowSprite(), nullptr);
    EXPECT_EQ(early->getShadowSprite()->getPosition(), Vec2(2, -2));

    Label* late = place("late", 20, 150);
    draw();
    late->enableShadow(Color4B::BLACK, Size(5, -1));
    ASSERT_NE(late->getShadowSprite(), nullptr);
    // Another offset in the same colour moves the shadow.
    gx::Sprite* shadow = late->getShadowSprite();
    late->enableShadow(Color4B::BLACK, Size(1, -6));
    EXPECT_EQ(late->getShadowSprite(), shadow);
    EXPECT_EQ(shadow->getPosition(), Vec2(1, -6));
    // Another colour makes a new one.
    late->enableShadow(Color4B::RED, Size(1, -6));
    // `shadow` may no longer point at a live sprite here, so the label is asked for its current
    // one.
    EXPECT_NE(late->getShadowSprite(), nullptr);
    EXPECT_EQ(late->getShadowSprite()->getPosition(), Vec2(1, -6));
}

TEST_F(LabelSystemFontTest, EmptyLabelsAreSkippedButTheirChildrenDrawn)
{
    Label* label = place("");
    auto* dot = gx::DrawNode::create();
    // The temporary vector lives until the end of the full expression, so its data() is valid for
    // the whole call.
    dot->drawPolygon(std::vector<Vec2>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}.data(), 4, gx::Color4F::GREEN, 0,
                     gx::Color4F::GREEN);
    label->addChild(dot);
    const unsigned long long before = rasterised();
    const Frame frame = draw();
    EXPECT_FALSE(frame.ink([](const Pixel& p) { return p.g > 200; }).empty());
    // Drawing the child must not make the empty label render a bitmap of its own.
    EXPECT_EQ(rasterised(), before);
}

TEST_F(LabelSystemFontTest, DescriptionAndSettersThatCompare)
{
    Label* label = Label::createWithSystemFont("Hi", "fonts/arial.ttf", 18);
    ASSERT_NE(label, nullptr);
    label->setTag(5);
    EXPECT_EQ(label->getDescription(), "<Label | Tag = 5, Label = >Hi");
    EXPECT_EQ(label->getSystemFontName(), "fonts/arial.ttf");
    EXPECT_EQ(label->getSystemFontSize(), 18);
    EXPECT_EQ(label->getLabelType(), Label::LabelType::STRING_TEXTURE);
    EXPECT_EQ(label->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::LEFT);
    EXPECT_EQ(label->getVerticalAlignment(), TextVAlignment::TOP);

    // Malformed UTF-8 is kept as text; the label shows nothing of it.
    label->setString("bad \xff text");
    EXPECT_EQ(label->getString(), "bad \xff text");

    // The font definition a system-font label hands to the platform.
    label->setString("Hi");
    label->setTextColor(Color4B(10, 20, 30, 40));
    label->setDimensions(50, 60);
    label->enableOutline(Color4B(0, 0, 255, 255), 2);
    const gx::FontDefinition d = label->getFontDefinition();
    EXPECT_EQ(d.fontName, "fonts/arial.ttf");
    EXPECT_EQ(d.fontSize, 18);
    EXPECT_EQ(d.dimensions, Size(50, 60));
    // The text colour is split in two: red, green and blue go into the fill colour, and the alpha
    // of 40 travels separately.
    EXPECT_EQ(d.fontFillColor, Color3B(10, 20, 30));
    EXPECT_EQ(d.fontAlpha, 40);
    EXPECT_TRUE(d.stroke.strokeEnabled);
    EXPECT_EQ(d.stroke.strokeColor, Color3B(0, 0, 255));
    EXPECT_EQ(d.stroke.strokeSize, 2);
    EXPECT_FALSE(d.shadow.shadowEnabled);

    // A definition applied to a label.
    gx::FontDefinition in;
    in.fontName = "Arial";
    in.fontSize = 30;
    in.alignment = TextHAlignment::RIGHT;
    in.vertAlignment = TextVAlignment::BOTTOM;
    in.shadow.shadowEnabled = true;
    in.shadow.shadowOpacity = 0.5f;
    in.shadow.shadowOffset = Size(3, -3);
    Label* other = Label::create();
    // Starts from a label made without text or font, so the values read back below come from the
    // definition.
    other->setFontDefinition(in);
    EXPECT_EQ(other->getSystemFontName(), "Arial");
    EXPECT_EQ(other->getSystemFontSize(), 30);
    EXPECT_EQ(other->getHorizontalAlignment(), TextHAlignment::RIGHT);
    EXPECT_TRUE(other->isShadowEnabled());
    EXPECT_EQ(other->getShadowOffset(), Size(3, -3));
}

}  // namespace label_system_font_test
