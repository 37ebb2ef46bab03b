// The honours page: an apple tree that bears an apple for every thousand
// points of the learner's score, up to nine, and a golden apple with a
// shower of falling apples above ten thousand; beside it the score, how
// many opponents the score beats, and the scoring rules. The plain back
// button returns home. Main thread only.
#pragma once

#include <cstdint>

#include "core/shell/SceneSheets.h"
#include "foundation/Geometry.h"
#include "foundation/Vec2.h"
#include "scene/Scene.h"

class SceanHonor : public gx::Scene {
public:
    static SceanHonor* create();
    ~SceanHonor() override;

    bool init() override;

    // How many opponents a score defeats, with r the random draw below
    // 10000: (B + r) / 35000 x score in 32-bit floats, B being 1510000
    // from 1000 points on and 503333.34375 below; at most INT_MAX.
    static int defeatCount(int score, int r);
    // The apple shower above the tree, started once the golden apple shows.
    void showGoldenApples(float dt);

    // ---- layout (design units) ------------------------------------------------------
    gx::Vec2 scoreTitlePosition;
    gx::Vec2 defeatTitlePosition;
    gx::Vec2 scorePosition;
    gx::Vec2 defeatPosition;
    gx::Vec2 rulesPosition;
    gx::Size rulesBox;
    int honourScale = 1;
    int rulesFontSize = 24;
    float treeScale = 1;
    gx::Vec2 treePosition;

    // The node tags of the tree, the shower and the scoring rules, for
    // whoever looks at the page.
    static constexpr int kTreeTag = 1;
    static constexpr int kShowerTag = 2;
    static constexpr int kRulesTag = 3;

private:
    SceanHonor() = default;

    void loadSpriteSheets();
    void initLayout();
    void addTree(int score);
    void addLabels(int score);

    SceneSheets _sheets;
};
