// The tips the learner has collected so far (a tip is collected once it has
// been shown), numbered by their place in the whole tip list, in a table;
// a strip at the bottom counts them against all tips, or congratulates the
// learner once every tip is collected. The back button chosen by the
// screen's width returns home. Main thread only.
#pragma once

#include "core/shell/SceneSheets.h"
#include "core/shell/ShellList.h"
#include "foundation/Value.h"
#include "scene/Scene.h"
#include "ui/extension/TableView.h"

class SceanTips : public gx::Scene,
                  public gx::extension::TableViewDataSource,
                  public gx::extension::TableViewDelegate {
public:
    static SceanTips* create();
    ~SceanTips() override;

    bool init() override;
    // Tip 1 counts as collected from the first visit on; then the number
    // and text of every collected tip, in the tips' order.
    void collectTips();
    // The text of the bottom strip for `collected` of `total` tips.
    static std::string counterText(int collected, unsigned long total, const std::string& language);

    // ---- table ------------------------------------------------------------------
    ssize_t numberOfCellsInTableView(gx::extension::TableView* table) override;
    gx::Size tableCellSizeForIndex(gx::extension::TableView* table, ssize_t index) override;
    gx::extension::TableViewCell* tableCellAtIndex(gx::extension::TableView* table, ssize_t index) override;
    // A tap on a row does nothing.
    void tableCellTouched(gx::extension::TableView* table, gx::extension::TableViewCell* cell) override;

    void onEnterTransitionDidFinish() override;

    ListLayout layout;
    gx::ValueVector tipNumbers;
    gx::ValueVector tipTexts;

private:
    SceanTips() = default;

    void addCounterStrip();

    SceneSheets _sheets;
};
