/*
 * Builds a page that follows from one number, the total score read once in init: it decides the
 * apples on the tree, the numbers in the labels and whether the shower starts. init loads the
 * sheets and picks the layout row before it adds content, because the tree and the labels use
 * those frames and the members that initLayout fills. Timed actions then bring things in: the tree
 * at once, the labels after half a second, the apples one by one and the endless shower last.
 */
#include "core/shell/SceanHonor.h"

#include <algorithm>
#include <climits>
#include <string>

#include "core/DesignWidths.h"
#include "core/Global.h"
#include "core/GlobalSceanView.h"
#include "core/TextIds.h"
#include "core/shell/TextEdge.h"
#include "core/shell/TopBar.h"
#include "foundation/Director.h"
#include "renderer/TextureCache.h"
#include "scene/ParticleSystemQuad.h"
#include "scene/Sprite.h"
#include "scene/actions/ActionInterval.h"
#include "text/Label.h"

namespace {

// One row of the layout: positions are the lower-left corners of the
// labels; where a row gives two, the first is the Chinese interface's. In a
// `scaled` row the positions and the font size are multiples of k, the
// integer part of the width / 1024.
struct HonourRow {
    int width;
    bool scaled;
    // Zero in the scaled rows, where initLayout works k out from the width. The fixed rows name it
    // because the rules' box, the labels' slide and the shower still grow with it.
    int k;
    int fontSize;
    float scoreTitle[2];
    float defeatTitle[2];
    float scoreChinese[2];
    float scoreOther[2];
    float defeatChinese[2];
    float defeatOther[2];
    float rules[2];
    // The tree's scale and position are taken as written, in a scaled row too: k does not touch
    // them.
    float treeScale;
    float treePosition[2];
};

const HonourRow kHonourRows[] = {
    {2048, true, 0, 17, {80, 252}, {80, 202}, {192, 245}, {230, 245}, {214, 195}, {230, 195}, {80, 30}, 1, {0, 0}},
    {1024, true, 0, 17, {80, 252}, {80, 202}, {192, 245}, {230, 245}, {214, 195}, {230, 195}, {80, 30}, 1, {0, 0}},
    {2388, false, 2, 38, {160, 504}, {160, 404}, {380, 490}, {480, 490}, {440, 390}, {480, 390}, {160, 60}, 1.15f,
     {0, 0}},
    {2266, false, 2, 38, {160, 504}, {160, 404}, {392, 490}, {500, 490}, {440, 390}, {500, 390}, {160, 60}, 1.15f,
     {0, 0}},
    {2224, false, 2, 38, {160, 504}, {160, 404}, {404, 490}, {490, 490}, {440, 390}, {490, 390}, {160, 60}, 1.15f,
     {0, 0}},
    {2688, false, 2, 40, {200, 522}, {200, 420}, {470, 508}, {560, 508}, {520, 406}, {560, 406}, {200, 50}, 0.9f,
     {450, 0}},
    {2532, false, 2, 36, {190, 522}, {190, 420}, {412, 508}, {540, 508}, {462, 406}, {540, 406}, {190, 50}, 0.9f,
     {360, 0}},
    {2436, false, 2, 36, {190, 522}, {190, 420}, {412, 508}, {560, 508}, {462, 406}, {560, 406}, {190, 50}, 0.9f,
     {360, 0}},
    {1792, false, 2, 30, {130, 422}, {130, 320}, {322, 408}, {420, 408}, {356, 306}, {420, 306}, {130, 50}, 0.62f,
     {420, 0}},
    {2208, false, 2, 40, {130, 522}, {130, 420}, {374, 508}, {500, 508}, {432, 406}, {500, 406}, {130, 50}, 0.9f,
     {320, 0}},
    {1334, false, 1, 24, {88, 326}, {88, 260}, {235, 319}, {300, 319}, {270, 253}, {300, 253}, {88, 20}, 1,
     {320, 0}},
};
// Every other width: the labels of 1334, the tree of 2048.
const HonourRow kHonourDefaultRow = {0,          false,      1,          24,       {88, 326}, {88, 260}, {235, 319},
                                     {300, 319}, {270, 253}, {300, 253}, {88, 20},  1,         {0, 0}};

// The rules' box, in units of k.
constexpr float kRulesWidth = 980;
constexpr float kRulesHeight = 280;
constexpr int kTreeLayers = 6;
constexpr int kApplesOnTree = 9;
const gx::Color3B kLabelColor(169, 169, 169);

}  // namespace

SceanHonor* SceanHonor::create()
{
    auto* scene = new (std::nothrow) SceanHonor();
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

SceanHonor::~SceanHonor()
{
    _sheets.releaseAll(this);
}

bool SceanHonor::init()
{
    if (!gx::Scene::init())
        return false;
    loadSpriteSheets();
    initLayout();
    GlobalSceanView::getInstance()->addSceneBackground(this, false);
    TopBar::getInstance()->addBackButton(this);
    const int score = Global::getInstance()->totalScore();
    addTree(score);
    addLabels(score);
    return true;
}

void SceanHonor::loadSpriteSheets()
{
    const float width = gx::Director::getInstance()->getVisibleSize().width;
    _sheets.load(width >= 1792 ? "SceanHornors-hd" : "SceanHornors");
}

// unit multiplies the positions of a scaled row and is 1 for a fixed one, whose numbers are final
// already. At width 2048 k is 2, so the score's title moves from (80, 252) to (160, 504) and the
// rules' font grows from 17 to 34.
void SceanHonor::initLayout()
{
    const float width = gx::Director::getInstance()->getVisibleSize().width;
    const HonourRow* row = &rowForWidth(kHonourRows, width, kHonourDefaultRow);
    honourScale = row->scaled ? static_cast<int>(width / 1024.0f) : row->k;
    const float unit = row->scaled ? static_cast<float>(honourScale) : 1.0f;
    rulesFontSize = row->scaled ? row->fontSize * honourScale : row->fontSize;
    const bool chinese = !Global::getInstance()->isNotChinese;
    auto at = [unit](const float (&xy)[2]) { return gx::Vec2(xy[0] * unit, xy[1] * unit); };
    scoreTitlePosition = at(row->scoreTitle);
    defeatTitlePosition = at(row->defeatTitle);
    scorePosition = at(chinese ? row->scoreChinese : row->scoreOther);
    defeatPosition = at(chinese ? row->defeatChinese : row->defeatOther);
    rulesPosition = at(row->rules);
    const float k = static_cast<float>(honourScale);
    rulesBox = gx::Size(kRulesWidth * k, kRulesHeight * k);
    treeScale = row->treeScale;
    treePosition = gx::Vec2(row->treePosition[0], row->treePosition[1]);
}

// Multiplies the score by a factor that grows slightly with r and jumps at 1000 points: with r = 0
// it is about 14.38 below and 43.14 from there on, so 999 points give 14366 and 1000 give 43142.
// The fraction is cut off, and a negative score gives 0.
int SceanHonor::defeatCount(int score, int r)
{
    const float base = score >= 1000 ? 1510000.0f : 503333.34375f;
    const float count = (base + static_cast<float>(r)) / 35000.0f * static_cast<float>(score);
    // As a float INT_MAX rounds up to 2147483648, one more than an int holds. The test turns that
    // value away too, before a conversion that would be undefined; with r = 0 the limit is met
    // near 49.8 million points.
    if (!(count < static_cast<float>(INT_MAX)))
        return INT_MAX;
    return count > 0 ? static_cast<int>(count) : 0;
}

// Hangs the layers and apples on one node, so that a single scale, position and fade act on them
// together. The apples' delays count from the same start: for 3500 points three apples fade in at
// 1.5, 2 and 2.5 seconds, after the tree's own one-second fade has ended.
void SceanHonor::addTree(int score)
{
    gx::Node* tree = gx::Node::create();
    if (!tree)
        return;
    tree->setAnchorPoint(gx::Vec2(0, 0));
    // The tree fades in as a whole, its layers and apples with it.
    tree->setCascadeOpacityEnabled(true);
    tree->setOpacity(0);
    tree->setLocalZOrder(10);
    tree->setTag(kTreeTag);
    for (int layer = 1; layer <= kTreeLayers; ++layer) {
        if (gx::Sprite* part = SceneSheets::sprite("tree" + std::to_string(layer) + ".png")) {
            part->setAnchorPoint(gx::Vec2(0, 0));
            part->setPosition(0, 0);
            tree->addChild(part);
        }
    }
    tree->runAction(gx::FadeIn::create(1.0f));

    float delay = 1.5f;
    // Reads delay at the moment of the call, so the loop has to raise it after each apple. The
    // apple gets no position: it lies on the tree's origin like the layers, so its frame must hold
    // its place within the tree.
    auto addApple = [&](int number) {
        if (gx::Sprite* apple = SceneSheets::sprite("apple" + std::to_string(number) + ".png")) {
            apple->setAnchorPoint(gx::Vec2(0, 0));
            apple->setOpacity(0);
            tree->addChild(apple);
            apple->runAction(gx::Sequence::create(gx::DelayTime::create(delay), gx::FadeIn::create(0.5f), nullptr));
        }
    };
    if (score >= 1000) {
        const int apples = std::min(score / 1000, kApplesOnTree);
        for (int number = 1; number <= apples; ++number) {
            addApple(number);
            delay += 0.5f;
        }
    }
    // By now delay is 6 seconds, after the ninth apple's 5.5, and the golden apple's fade and the
    // shower both start then.
    if (score > 9999) {
        addApple(kApplesOnTree + 1);
        scheduleOnce(gx::scheduleSelector(&SceanHonor::showGoldenApples), delay);
    }

    tree->setScale(treeScale);
    tree->setPosition(treePosition);
    addChild(tree);
}

// Each label starts invisible and 100 * k below its place, waits half a second, then fades in
// while it rises to the target in another half. Only the rules get a box; the other labels pass a
// zero size and take the room their text needs.
void SceanHonor::addLabels(int score)
{
    Global* global = Global::getInstance();
    const float k = static_cast<float>(honourScale);
    // Both sizes derive from the rules' font and lose their fraction: 24 gives 31 for the titles
    // and 57 for the numbers.
    const int titleSize = static_cast<int>(static_cast<float>(rulesFontSize) * 1.3f);
    const int numberSize = static_cast<int>(static_cast<float>(rulesFontSize) * 2.4f);
    auto addLabel = [&](const std::string& text, const char* font, int size, const gx::Size& box,
                        const gx::Vec2& target, int zOrder) -> gx::Label* {
        gx::Label* label = gx::Label::createWithSystemFont(text, font, static_cast<float>(size), box,
                                                           gx::TextHAlignment::LEFT, gx::TextVAlignment::BOTTOM);
        if (!label)
            return nullptr;
        label->setColor(kLabelColor);
        label->setAnchorPoint(gx::Vec2(0, 0));
        label->setOpacity(0);
        label->setPosition(target.x, target.y - 100 * k);
        // The rules lie at 11, above the tree at 10; the other labels stay at 0, below the tree
        // and the shower.
        label->setLocalZOrder(zOrder);
        label->runAction(gx::Sequence::create(
            gx::DelayTime::create(0.5f),
            gx::Spawn::create(gx::FadeIn::create(0.5f), gx::MoveTo::create(0.5f, target), nullptr), nullptr));
        addChild(label);
        return label;
    };
    // The rules shrink where a language's text does not fit their box. At
    // 1024, 1792 and 2048 the box reaches past the screen's right edge: a
    // right-aligned text (Arabic) would end off the screen, so there its box
    // ends as far from that edge as it starts from the left one.
    if (gx::Label* rules =
            addLabel(global->text(kTextScoringRules), "fonts/arial.ttf", rulesFontSize, rulesBox, rulesPosition, 11)) {
        rules->setOverflow(gx::Label::Overflow::SHRINK);
        rules->setTag(kRulesTag);
        // At width 2048 the box would run from 160 to 2120. When keepBefore returns true the
        // label's dimensions are copied back, so that rulesBox goes on describing the label.
        if (TextEdge::keepBefore(rules, gx::Director::getInstance()->getVisibleSize().width))
            rulesBox = rules->getDimensions();
    }
    addLabel(global->text(kTextScore), "fonts/arial.ttf", titleSize, gx::Size::ZERO, scoreTitlePosition, 0);
    addLabel(std::to_string(score), "fonts/arial.ttf", numberSize, gx::Size::ZERO, scorePosition, 0);
    addLabel(global->text(kTextDefeated), "fonts/arial.ttf", titleSize, gx::Size::ZERO, defeatTitlePosition, 0);
    // Drawn anew for each page, so the same score can show another number on the next visit: 1000
    // points give 43142 to 43428.
    const int r = static_cast<int>(global->random() % 10000u);
    addLabel(std::to_string(defeatCount(score, r)), "Arial", numberSize, gx::Size::ZERO, defeatPosition, 0);
}

void SceanHonor::showGoldenApples(float)
{
    gx::ParticleSystemQuad* shower = gx::ParticleSystemQuad::createWithTotalParticles(90);
    if (!shower)
        return;
    gx::Director* director = gx::Director::getInstance();
    if (gx::Texture2D* texture = director->getTextureCache()->addImage("particleApple.png"))
        shower->setTexture(texture);
    const float k = static_cast<float>(honourScale);
    shower->setDuration(-1);
    shower->setGravity(gx::Vec2(0, -30));
    shower->setAngle(180);
    shower->setAngleVar(360);
    shower->setRadialAccel(50);
    shower->setRadialAccelVar(0);
    shower->setTangentialAccel(90);
    shower->setTangentialAccelVar(0);
    shower->setPosVar(gx::Vec2(400, 0));
    shower->setLife(8);
    shower->setLifeVar(2);
    shower->setStartSpin(30);
    shower->setStartSpinVar(60);
    shower->setEndSpin(60);
    shower->setEndSpinVar(60);
    shower->setStartColor(gx::Color4F(255, 255, 255, 1));
    shower->setStartColorVar(gx::Color4F(0, 0, 0, 0));
    shower->setEndColor(gx::Color4F(0, 0, 0, 1));
    shower->setEndColorVar(gx::Color4F(0, 0, 0, 0));
    shower->setStartSize(10 * k);
    shower->setStartSizeVar(0);
    shower->setEndSize(100 * k);
    shower->setEndSizeVar(0);
    // At 100 a second the 90 places fill in under a second; with lives of 6 to 10 seconds, new
    // apples then appear only as old ones expire.
    shower->setEmissionRate(100);
    const gx::Size window = director->getWinSize();
    // The source is a strip above the top edge, reaching 400 units (600 once scaled by 1.5) to
    // either side of a point right of the centre, so the apples are born out of sight and fall in.
    shower->setPosition(window.width / 2 + 300 * k, window.height + 60 * k);
    if (window.width >= 2048)
        shower->setScale(1.5f);
    shower->setLocalZOrder(1);
    shower->setTag(kShowerTag);
    addChild(shower);
}
