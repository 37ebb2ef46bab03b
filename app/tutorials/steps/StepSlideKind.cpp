// The code-typing slide "slideAndCursor": the step's background holds the
// finished code, and cover bars over the new lines shrink from left to
// right, one after another, as if the code were typed; then a text cursor
// blinks at its end.
#include <cmath>

#include "core/Global.h"
#include "foundation/Log.h"
#include "foundation/StringUtils.h"
#include "scene/Sprite.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "tutorials/steps/StepAnimationEngine.h"

namespace {

const gx::Color3B kDefaultBarColor(33, 33, 33);
constexpr float kDesignWidth = 1334.0f;
constexpr float kDesignHeight = 750.0f;

// The bars' colour from "colors": three integers 0 to 255, else the default
// (with one log line).
gx::Color3B barColor(const std::string& colors)
{
    if (colors.empty())
        return kDefaultBarColor;
    gx::ValueVector pieces;
    Global::splitString(colors, ",", pieces);
    int rgb[3] = {0, 0, 0};
    bool valid = pieces.size() >= 3;
    for (size_t i = 0; valid && i < 3; ++i) {
        const double v = pieces[i].asDouble();
        valid = v >= 0.0 && v <= 255.0;
        rgb[i] = static_cast<int>(v);
    }
    if (!valid) {
        gx::log("StepAnimationEngine: \"colors\" (%s) is not three numbers from 0 to 255; the bars are grey",
                colors.c_str());
        return kDefaultBarColor;
    }
    return gx::Color3B(static_cast<uint8_t>(rgb[0]), static_cast<uint8_t>(rgb[1]), static_cast<uint8_t>(rgb[2]));
}

}  // namespace

void StepAnimationEngine::playSlideAndCursor(StepAnimation a, gx::Node* layer, gx::Vec2 location, int step)
{
    if (!a.text("fromLocation").empty())
        location = a.point("fromLocation");
    const int duration = a.integerIn("duration", 0, static_cast<int>(StepAnimation::kMaxSeconds));
    const int barDistance = a.coordinate("barDisY");
    const int posXFrom = a.coordinate("posXFrom");
    const int posXTo = a.coordinate("posXTo");
    const int barBaseX = a.coordinate("barBaseX");
    const int reduceBarWidth = a.coordinate("reduceBarWidth");
    const int preTextureX = a.integerIn("PreTextureX", 0, static_cast<int>(kDesignWidth) - 1);
    gx::ValueVector items;
    Global::splitString(a.text("toPercents"), ",", items);
    if (items.size() > static_cast<size_t>(StepAnimation::kMaxItems))
        a.refuse(gx::StringUtils::format("\"toPercents\" has %zu items, more than %d", items.size(),
                                         StepAnimation::kMaxItems));
    // The part of each bar that remains: an item of 1 or more counts tenths.
    std::vector<float> remains;
    for (const gx::Value& item : items) {
        float v = item.asFloat();
        if (v >= 1.0f)
            v /= 10.0f;
        if (!(v >= 0.0f && v <= 1.0f))
            a.refuse("\"toPercents\" item " + item.asString() + " is not a part of a bar");
        remains.push_back(v);
    }
    const float right = static_cast<float>(posXTo != 0 ? posXTo : (barBaseX != 0 ? barBaseX : 1130));
    const float width = (posXTo != 0 && posXFrom != 0 && posXTo != posXFrom)
                            ? static_cast<float>(posXTo - posXFrom)
                            : right - static_cast<float>(reduceBarWidth) - 304.0f;
    if (!items.empty() && !(width > 0.0f))
        a.refuse(gx::StringUtils::format("the bars would be %g wide", static_cast<double>(width)));
    if (a.refused())
        return;

    const gx::Color3B color = barColor(a.text("colors"));
    const float height = _global.course == 2 ? 24.0f : 23.0f;
    const float factor = items.size() <= 4 ? (duration != 0 ? static_cast<float>(duration) : 2.0f) : 1.0f;
    const float distance = static_cast<float>(barDistance != 0 ? barDistance : 25);
    const gx::Vec2 scale = designScale();
    float start = 0.0f;
    for (size_t k = 0; k < remains.size(); ++k) {
        gx::Sprite* bar = gx::Sprite::create();
        if (!bar)
            return;
        bar->setTextureRect(gx::Rect(0, 0, width, height));
        bar->setColor(color);
        // Anchored at its right end, the bar's left edge moves right as it
        // shrinks and reveals the code from left to right.
        place(bar, gx::Vec2(1.0f, 0.5f), toScreen(gx::Vec2(right, location.y - static_cast<float>(k) * distance)),
              kMainTag + static_cast<int>(k));
        applyFilter(bar, Filter::Nearest);
        const float time = factor * (1.0f - remains[k]);
        // What remains is that part of the bar as drawn on this screen.
        bar->runAction(gx::Sequence::create(
            gx::DelayTime::create(start), gx::ScaleTo::create(time, remains[k] * scale.x, scale.y),
            gx::CallFuncN::create([this](gx::Node* node) { removeSlideBar(node); }), nullptr));
        layer->addChild(bar);
        start += time;
    }

    // The cursor starts blinking when the typing is done, timed as the
    // player times the step.
    const float typing = Global::toPercentsDuration(a.values());
    const std::string image = a.text("cursorImage");
    const std::string cursorName =
        !image.empty() ? image : gx::StringUtils::format(_global.course == 5 ? "cursor_%d.png" : "cursor-%d.png", step);
    if (gx::Sprite* cursor = frameSprite(cursorName)) {
        place(cursor, gx::Vec2::ZERO, toScreen(a.point("location")), kCursorTag);
        cursor->setVisible(false);
        applyFilter(cursor, Filter::Nearest);
        layer->addChild(cursor);
        cursor->runAction(
            gx::Sequence::create(gx::DelayTime::create(typing), gx::Blink::create(2000.0f, 2000), nullptr));
    }

    if (a.flag("shouldShowPreBg")) {
        // The previous step's screenshot stays over the preview area while
        // the code is typed.
        const float left = static_cast<float>(preTextureX != 0 ? preTextureX : 820);
        const std::string previous =
            gx::StringUtils::format("menu%dlesson%d_%d.png", _global.chapter, _global.lesson, step - 1);
        if (gx::Texture2D* texture = imageTexture(previous, PathRule::Folder)) {
            gx::Sprite* cover =
                gx::Sprite::createWithTexture(texture, gx::Rect(left, 0, kDesignWidth - left, kDesignHeight));
            if (cover) {
                place(cover, gx::Vec2::ZERO, toScreen(gx::Vec2(left, 0)), kPreviousBackgroundTag);
                layer->addChild(cover);
                cover->runAction(gx::Sequence::create(gx::DelayTime::create(typing), gx::Hide::create(), nullptr));
            }
        }
    }

    if (a.flag("hasFadeIn")) {
        layer->runAction(gx::Sequence::create(gx::DelayTime::create(typing + 0.5f),
                                              gx::CallFunc::create([this, a, layer] { playFadeIn(a, layer); }),
                                              nullptr));
    }
}

void StepAnimationEngine::removeSlideBar(gx::Node* bar)
{
    bar->removeFromParentAndCleanup(false);
}
