// What every quiz screen shares: its sprite sheet chosen by the design
// width, sprites of the sheet's frames and labels in the screens' font, the
// timed slides, fades and blinks, the back button, buttons with titles, one
// swallowing touch listener that hands the scene where each touch ended (in
// the scene's space), scene changes by cross-fade, and letting the sheet go
// when the scene goes. Main thread only.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/DesignWidths.h"
#include "foundation/FontDefinition.h"
#include "foundation/Geometry.h"
#include "foundation/Types.h"
#include "foundation/Vec2.h"
#include "scene/Scene.h"

namespace gx {
class Label;
class Node;
class Sprite;
}  // namespace gx

// The row of a screen's layout table for a design width: rows carry
// `width` and `scaled`; the last row serves every width the table lacks. A
// scaled row holds factors of a = width / 1024; it is the 2048 tablet row,
// which serves 1024 too.
template <class Row, size_t N>
const Row& quizLayoutRow(const Row (&table)[N], float width)
{
    return rowForWidth(table, static_cast<int>(width) == 1024 ? 2048.0f : width, table[N - 1]);
}

// What a row's values are multiplied by at a width.
inline float quizLayoutUnit(bool scaled, float width)
{
    return scaled ? width / 1024.0f : 1.0f;
}

class QuizScene : public gx::Scene {
public:
    static constexpr const char* kFont = "fonts/arial.ttf";
    static constexpr const char* kClickSound = "click.mp3";
    // The tags of the back button and of a button's title inside it.
    static constexpr int kBackTag = 1;
    static constexpr int kTitleTag = 1;

    static const gx::Color3B kTextColor;         // (204, 204, 204)
    static const gx::Color3B kButtonTitleColor;  // (50, 50, 50)
    static const gx::Color3B kOptionColor;       // (103, 181, 235)
    static const gx::Color3B kSelectedColor;     // (41, 147, 98)

    // The sheet name for a design width: "-hd" from 1792 on, else "1334".
    static std::string sheetName(const std::string& base, float width);

protected:
    // What the scene's going takes from the caches besides its sheet.
    enum class Release {
        UnusedTextures,  // the textures nothing uses any more
        Everything,      // the unused frames and textures, then every cached texture
    };

    explicit QuizScene(Release release) : _release(release) {}
    ~QuizScene() override;

    // Adds the sheet `base` for the design width and keeps its name.
    void loadSheet(const std::string& base);
    // The director's visible size (the design size).
    static gx::Size visibleSize();

    // A sprite of the cache's frame. The scene that went before may have
    // dropped the frames nothing showed yet when it went: the scene's sheet
    // is then read again. Null, with one log line naming the frame, when the
    // sheet lacks it.
    gx::Sprite* frameSprite(const std::string& frame);
    // A system-font label in the screens' font, with the text colour, box
    // and alignment given, anchored at `anchor`.
    static gx::Label* makeLabel(const std::string& text, float fontSize, const gx::Color3B& color,
                                const gx::Size& box, gx::TextHAlignment h, gx::TextVAlignment v,
                                const gx::Vec2& anchor);

    // The back button ("itemBack.png", nearest sampling, tag 1): placed
    // 200 x scale units left of (x, y), it moves there after 0.5 s in 0.3 s.
    gx::Sprite* addBackButton(float x, float y, float scale);
    // A button of the frame with its tag and anchor at `position`, its
    // opacity passing on to its title; added to the scene.
    gx::Sprite* addButton(const std::string& frame, int tag, const gx::Vec2& anchor, const gx::Vec2& position,
                          uint8_t opacity);
    // The button's title (tag 1 inside it): the button-title colour, centred
    // both ways in `box` at the button's origin; replaces the text of a title
    // it has.
    static void setButtonTitle(gx::Node* button, const std::string& text, float fontSize, const gx::Size& box);
    // Changes the text of the button's title.
    static void setButtonTitle(gx::Node* button, const std::string& text);
    // The x of a button in a row of buttons starting at x: past the frames
    // of the buttons before it, each followed by 20 x scale units; whole
    // units.
    static float buttonRowX(float x, std::initializer_list<float> widthsBefore, float scale);
    // The size of a button's frame rectangle (unscaled).
    static gx::Size frameSize(const gx::Node* button);

    // The timing of the question screens (questions, the wrong-answer book,
    // interview questions): their buttons fade in 0.5 s after a question
    // comes, over 0.5 s; the question and its options 0.2 s after it, over
    // 0.5 s.
    static constexpr float kButtonDelay = 0.5f;
    static constexpr float kButtonFade = 0.5f;
    static constexpr float kQuestionDelay = 0.2f;
    static constexpr float kQuestionFade = 0.5f;

    // After `delay` seconds the node fades to `opacity` in `duration`.
    static void fadeAfter(gx::Node* node, float delay, float duration, uint8_t opacity);
    // Opacity 0, then after `delay` a fade in over `duration`.
    static void reveal(gx::Node* node, float delay, float duration);
    // Sets the opacity at once, ending a fade or blink the node runs.
    static void setOpacityNow(gx::Node* node, uint8_t opacity);
    // The opacity a button's state asks for: while the button still waits
    // for or runs its fade of fadeAfter, that fade ends at `opacity` when it
    // would have ended; otherwise the opacity is set at once.
    static void settleOpacity(gx::Node* node, uint8_t opacity);
    // Opacity 0, then in, out and in again over 0.2 s each.
    static void blink(gx::Node* node);

    // The node's rectangle from its position and unscaled content size,
    // anchored at its lower-left corner; a missing node has none.
    static bool hits(const gx::Node* node, const gx::Vec2& point);
    // The rectangle centred on the node's position.
    static bool hitsCentred(const gx::Node* node, const gx::Vec2& point);

    // One swallowing touch listener bound to the scene: every touch is
    // claimed and its end goes to touchEnded in the scene's space.
    void listenForTouches();
    virtual void touchEnded(const gx::Vec2& location) = 0;

    // "click.mp3" through Global.
    static void playClick();
    // Replaces the running scene with `next` through a cross-fade of
    // `duration`. A scene that is not running yet (it is still being made)
    // changes once it runs. Nothing for a null scene.
    void changeScene(gx::Scene* next, float duration);
    // Back to the quiz menu or the home scene, through a 0.3 s cross-fade.
    void openQuizMenu();
    void openHome();

private:
    Release _release;
    std::string _sheet;    // the loaded sheet's frame list
    std::string _texture;  // and its texture
};
