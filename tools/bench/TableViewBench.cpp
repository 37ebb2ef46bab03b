// Table views of N rows flung on a headless 1334 x 750 surface: the cost of
// a frame must not grow with the number of rows.
//
//   gx_tableview_bench [--frames F] [N ...]
//
// Every table (100 and 100,000 rows unless other counts are given) is a
// 600 x 700 view of 44-point rows, each row a new cell with a coloured
// background and a sprite, as the application's lists make them. The tables
// share one scene and take turns, frame by frame: the one whose turn it is
// shows and moves its content 60 points (a fast fling), the others are
// hidden. A turn is the move (recycling the rows that leave, asking for the
// ones that come) plus a whole director frame, measured up to glFinish.
// Every F frames each table jumps to a new random place of its content (the
// jump frame is not timed), so the largest table is flung all over its
// 100,000 rows; at its edges a table turns back.
//
// This benchmark compares gx with gx: the reference is the same table view
// with the fewest rows. What it shows is that a frame's cost and the cells
// alive do not grow with the rows (cells recycled, only the visible ones
// asked for), not how fast a table view is against another system.
//
// It prints each table's median and best frame time, the most cells alive
// at once, and the ratio of each median to the first table's. It exits
// non-zero when a ratio is above 1.1 or when the live cells grow with the
// row count.
#include "tools/bench/BenchArgs.h"
#include "tools/bench/BenchClock.h"
#include "tools/bench/BenchGLView.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/Director.h"
#include "foundation/ReleasePool.h"
#include "host/Memory.h"
#include "host/Surface.h"
#include "renderer/Texture2D.h"
#include "scene/Layer.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "ui/extension/TableView.h"

namespace {

constexpr int kWidth = 1334;
constexpr int kHeight = 750;
constexpr float kRowHeight = 44.0f;
constexpr float kViewWidth = 600.0f;
constexpr float kViewHeight = 700.0f;
constexpr float kFlingSpeed = 60.0f;  // points per frame
constexpr int kSegments = 8;
constexpr double kTargetRatio = 1.1;

using gx::extension::TableView;
using gx::extension::TableViewCell;

// N rows of equal height; a new cell for every request.
class Rows : public gx::extension::TableViewDataSource {
public:
    explicit Rows(ssize_t count) : _count(count) {}

    gx::Size tableCellSizeForIndex(TableView*, ssize_t) override { return gx::Size(kViewWidth, kRowHeight); }
    TableViewCell* tableCellAtIndex(TableView*, ssize_t idx) override
    {
        TableViewCell* cell = TableViewCell::create();
        const auto shade = static_cast<uint8_t>(80 + (idx * 37) % 150);
        auto* background = gx::LayerColor::create(gx::Color4B(shade, 90, 200 - shade / 2, 255), kViewWidth,
                                                  kRowHeight - 2.0f);
        cell->addChild(background);
        gx::Sprite* icon = gx::Sprite::create();
        icon->setTextureRect(gx::Rect(0.0f, 0.0f, 32.0f, 32.0f));
        icon->setPosition(30.0f, kRowHeight / 2.0f);
        cell->addChild(icon);
        return cell;
    }
    ssize_t numberOfCellsInTableView(TableView*) override { return _count; }

private:
    ssize_t _count;
};

struct Flung {
    std::unique_ptr<Rows> rows;
    TableView* table = nullptr;
    float speed = -kFlingSpeed;
    std::vector<double> times;
    size_t maxLiveCells = 0;

    // Moves the content on by one frame's fling, turning back at the edges.
    void step()
    {
        const float low = table->minContainerOffset().y;
        const float high = table->maxContainerOffset().y;
        float y = table->getContentOffset().y + speed;
        if (y < low || y > high) {
            speed = -speed;
            y = std::max(low, std::min(high, y));
        }
        table->setContentOffset(gx::Vec2(0.0f, y));
    }

    void jump(std::mt19937& random)
    {
        std::uniform_real_distribution<float> place(table->minContainerOffset().y, table->maxContainerOffset().y);
        table->setContentOffset(gx::Vec2(0.0f, place(random)));
    }
};

}  // namespace

int main(int argc, char** argv)
{
    // The application's memory set-up, as its main makes it.
    host::setMemoryPolicy();
    bench::Args args;
    args.frames = 120;
    const int exitCode = bench::parseArgs(argc, argv, "gx_tableview_bench", {100, 100000}, args);
    if (exitCode >= 0)
        return exitCode;

    const std::unique_ptr<host::Surface> surface =
        bench::startHeadlessDirector(kWidth, kHeight, "gx table view benchmark");
    if (!surface)
        return 1;
    gx::Director* director = gx::Director::getInstance();

    gx::Scene* scene = gx::Scene::create();
    director->runWithScene(scene);

    std::vector<Flung> tables(args.counts.size());
    for (size_t i = 0; i < tables.size(); ++i) {
        Flung& flung = tables[i];
        flung.rows = std::make_unique<Rows>(args.counts[i]);
        flung.table = TableView::create(flung.rows.get(), gx::Size(kViewWidth, kViewHeight));
        flung.table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
        flung.table->setPosition((kWidth - kViewWidth) / 2.0f, (kHeight - kViewHeight) / 2.0f);
        flung.table->setVisible(false);
        scene->addChild(flung.table);
    }
    director->mainLoop(1.0f / 60.0f);

    const std::string glRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::printf("table view benchmark: %d x %d headless, %s, a %.0f x %.0f view of %.0f-point rows flung %.0f points "
                "a frame, %d x %d frames per table\n",
                kWidth, kHeight, glRenderer.c_str(), kViewWidth, kViewHeight, kRowHeight, kFlingSpeed, kSegments,
                args.frames);

    std::mt19937 random(20240611);
    for (int segment = 0; segment < kSegments; ++segment) {
        for (Flung& flung : tables) {
            flung.table->setVisible(true);
            flung.jump(random);
            director->mainLoop(1.0f / 60.0f);
            flung.table->setVisible(false);
        }
        for (int frame = 0; frame < args.frames; ++frame) {
            for (Flung& flung : tables) {
                flung.table->setVisible(true);
                const auto start = std::chrono::steady_clock::now();
                flung.step();
                director->mainLoop(1.0f / 60.0f);
                glFinish();
                const auto end = std::chrono::steady_clock::now();
                flung.times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
                flung.maxLiveCells = std::max(flung.maxLiveCells, flung.table->getContainer()->getChildren().size());
                flung.table->setVisible(false);
            }
        }
    }

    int status = 0;
    const double reference = bench::median(tables.front().times);
    const size_t referenceCells = tables.front().maxLiveCells;
    std::printf("gx against gx: the reference is the table with the fewest rows; a ratio near 1 shows that the cost "
                "does not grow with the rows\n");
    std::printf("%10s | %10s %8s | %10s | %s\n", "rows", "ms/frame", "best", "live cells", "ratio");
    for (const Flung& flung : tables) {
        const double ms = bench::median(flung.times);
        const double best = *std::min_element(flung.times.begin(), flung.times.end());
        const double ratio = ms / reference;
        std::string verdict;
        if (ratio > kTargetRatio) {
            verdict += "  (target missed)";
            status = 1;
        }
        if (flung.maxLiveCells > referenceCells + 1) {
            verdict += "  (live cells grow with the rows)";
            status = 1;
        }
        std::printf("%10zd | %10.3f %8.3f | %10zu | %.3f%s\n", flung.rows->numberOfCellsInTableView(flung.table), ms,
                    best, flung.maxLiveCells, ratio, verdict.c_str());
    }

    director->end();
    director->mainLoop();
    gx::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    return status;
}
