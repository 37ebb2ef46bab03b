/*
 * Builds the backdrop of a scene from the director's visible size and passes speech, sharing, mail
 * and alerts on to the host. The bridge is fetched anew for each request, so one set later serves
 * the next call. Step tips also depend on Global's speechOff flag. The object itself holds no
 * state.
 */
#include "core/GlobalSceanView.h"

#include "core/DesignWidths.h"
#include "core/Global.h"
#include "core/HostBridge.h"
#include "foundation/Director.h"
#include "scene/Layer.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

namespace {

struct StripRow {
    int width;
    float height;
};

const StripRow kStripHeights[] = {
    {1334, 130}, {1792, 160}, {2208, 230}, {2436, 200}, {2532, 200},
    {2688, 220}, {2048, 230}, {2224, 230}, {2266, 230}, {2388, 230},
};
// Refers to the first row, so the 1334 row has to stay first for 130 to remain the default.
const StripRow& kDefaultStrip = kStripHeights[0];

// Above the default order 0, so content added later without an order of its own stays under the
// strip.
constexpr int kStripZOrder = 3;

}  // namespace

const gx::Color4B GlobalSceanView::kBackgroundColor(50, 56, 64, 255);
const gx::Color3B GlobalSceanView::kStripColor(82, 86, 91);

GlobalSceanView* GlobalSceanView::getInstance()
{
    // Created at the first call and never deleted, so the pointer stays valid until the process
    // ends.
    static GlobalSceanView* const instance = new GlobalSceanView();
    return instance;
}

float GlobalSceanView::stripHeightFor(float designWidth)
{
    return rowForWidth(kStripHeights, designWidth, kDefaultStrip).height;
}

void GlobalSceanView::addSceneBackground(gx::Scene* scene, bool withStrip)
{
    if (!scene)
        return;
    const gx::Size size = gx::Director::getInstance()->getVisibleSize();
    if (gx::LayerColor* background = gx::LayerColor::create(kBackgroundColor, size.width, size.height)) {
        background->setAnchorPoint(gx::Vec2(0, 0));
        background->setPosition(0, 0);
        scene->addChild(background);
    }
    if (!withStrip)
        return;
    const float height = stripHeightFor(size.width);
    if (gx::Sprite* strip = gx::Sprite::create()) {
        // The sprite has no picture: the rectangle gives it its size and the colour its look.
        strip->setTextureRect(gx::Rect(0, 0, size.width, height));
        strip->setColor(kStripColor);
        strip->setAnchorPoint(gx::Vec2(0, 0));
        // The anchor is the lower left corner, so y is the strip's lower edge: 750 - 130 = 620.
        strip->setPosition(0, size.height - height);
        strip->setLocalZOrder(kStripZOrder);
        scene->addChild(strip);
    }
}

void GlobalSceanView::speakText(const char* text)
{
    // Building a std::string from a null pointer is undefined, so null becomes an empty text.
    HostBridge::get()->say(text ? text : "");
}

void GlobalSceanView::speakStepTip(const gx::ValueVector& tips, int n)
{
    // Testing n < 1 first keeps a negative n from turning into a huge size_t.
    if (n < 1 || static_cast<size_t>(n) > tips.size())
        return;
    const std::string tip = tips[n - 1].asString();
    // speechOff is a copy made by loadStatusFlags, so a changed language counts here only after
    // the flags are loaded again.
    if (Global::getInstance()->speechOff == 0 && tip != "0")
        HostBridge::get()->say(tip);
}

void GlobalSceanView::stopSpeaking()
{
    HostBridge::get()->shutUp();
}

void GlobalSceanView::shareText(const std::string& text)
{
    HostBridge::get()->shareApp(text);
}

void GlobalSceanView::sendQuestionMail(int chapter, int lesson)
{
    HostBridge::get()->sendMail(chapter, lesson);
}

void GlobalSceanView::showInfo(const std::string& title, const std::string& message)
{
    // The bridge takes the message first and the title second, the reverse of this method.
    HostBridge::get()->showInfo(message, title);
}
