// The maker's other apps in a table: each row shows an app's title, a short
// description and a store badge; a tap on a row opens its link (the app's
// store page of the interface language's region, or the maker's page of
// products). The plain back button returns home. Main thread only.
#pragma once

#include "core/shell/SceneSheets.h"
#include "foundation/Value.h"
#include "foundation/Vec2.h"
#include "scene/Scene.h"
#include "ui/extension/TableView.h"

struct HostSettings;

class SceanProducts : public gx::Scene,
                      public gx::extension::TableViewDataSource,
                      public gx::extension::TableViewDelegate {
public:
    static SceanProducts* create();
    ~SceanProducts() override;

    bool init() override;
    // The rows of the interface language: in Chinese every app of the
    // settings and then the maker's page of products; in the other languages
    // the first two apps with their own texts.
    void fillProducts(const HostSettings& settings);

    // ---- table ------------------------------------------------------------------
    ssize_t numberOfCellsInTableView(gx::extension::TableView* table) override;
    gx::Size tableCellSizeForIndex(gx::extension::TableView* table, ssize_t index) override;
    gx::extension::TableViewCell* tableCellAtIndex(gx::extension::TableView* table, ssize_t index) override;
    // Opens the row's link.
    void tableCellTouched(gx::extension::TableView* table, gx::extension::TableViewCell* cell) override;

    void onEnterTransitionDidFinish() override;

    // ---- layout (design units) ----------------------------------------------------
    gx::Vec2 tablePosition;
    gx::Vec2 appTitlePosition;
    gx::Vec2 appDescriptionPosition;
    gx::Vec2 badgePosition;
    float productsScale = 1;
    int titleFontSize = 0;
    int descriptionFontSize = 0;
    int tableTopMargin = 0;
    float tableWidth = 0;
    float rowHeight = 0;
    gx::Size descriptionBox;

    gx::ValueVector appTitles;
    gx::ValueVector appDescriptions;
    gx::ValueVector appLinks;

private:
    SceanProducts() = default;

    void loadSpriteSheets();
    void initLayout();
    // The last row of the Chinese interface: the page of products.
    bool isProductsPageRow(ssize_t index) const;

    SceneSheets _sheets;
};
