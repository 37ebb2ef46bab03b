// The choice of the interface language: the seven languages in their own
// names in a table, the current one marked. A tapped language takes effect
// at once: it is saved, the texts, course titles, lesson counts and tips of
// that language are loaded, the top bar's sheet of that language replaces
// the old one, and the list redraws with the new mark. The back button
// chosen by the screen's width returns home. Main thread only.
#pragma once

#include <string>

#include "core/shell/SceneSheets.h"
#include "core/shell/ShellList.h"
#include "foundation/Value.h"
#include "scene/Scene.h"
#include "ui/extension/TableView.h"

namespace gx {
class Label;
}

class SceanLanguage : public gx::Scene,
                      public gx::extension::TableViewDataSource,
                      public gx::extension::TableViewDelegate {
public:
    static SceanLanguage* create();
    ~SceanLanguage() override;

    bool init() override;
    void fillLanguages();
    // Switches the interface to the language of row `index`.
    void chooseLanguage(ssize_t index);

    // ---- table ------------------------------------------------------------------
    ssize_t numberOfCellsInTableView(gx::extension::TableView* table) override;
    gx::Size tableCellSizeForIndex(gx::extension::TableView* table, ssize_t index) override;
    gx::extension::TableViewCell* tableCellAtIndex(gx::extension::TableView* table, ssize_t index) override;
    void tableCellTouched(gx::extension::TableView* table, gx::extension::TableViewCell* cell) override;

    void onEnterTransitionDidFinish() override;

    ListLayout layout;
    gx::ValueVector languageNames;
    gx::ValueVector languageCodes;
    gx::Label* titleLabel = nullptr;

private:
    SceanLanguage() = default;

    void loadSpriteSheets();

    SceneSheets _sheets;
    std::string _topSheet;
};
