#include "road/RoadSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/CourseModel.h"
#include "core/LocalizedTextTable.h"
#include "core/shell/SceanIndex.h"
#include "core/shell/TopBar.h"
#include "quizzes/QuizBank.h"
#include "tutorials/player/LessonPlayer.h"

namespace roadtest {

NodeInfo RoadSteps::waitForNode(const std::function<const NodeInfo*(const Nodes&)>& find, const std::string& what)
{
    Nodes nodes;
    NodeInfo node;
    bool seen = false;
    EXPECT_TRUE(_app.waitForNodes(
        [&](const Nodes& now) {
            const NodeInfo* found = find(now);
            if (!found) {
                seen = false;
                return false;
            }
            const bool still = seen && std::fabs(found->x - node.x) < 0.5f && std::fabs(found->y - node.y) < 0.5f &&
                               found->opacity == node.opacity;
            node = *found;
            seen = true;
            return still;
        },
        kSceneWait, &nodes))
        << what << " on " << _app.scene() << "\n"
        << nodes.texts();
    return node;
}

NodeInfo RoadSteps::topItem(int tag)
{
    return waitForNode(
        [&](const Nodes& nodes) {
            return nodes.find([&](const NodeInfo& n) {
                const NodeInfo* menu = nodes.parent(n);
                return n.type == kMenuItem && n.tag == tag && menu && menu->tag == TopBar::kMenuTag && inside(n);
            });
        },
        "top item " + std::to_string(tag));
}

NodeInfo RoadSteps::waitForLabel(const std::string& text, bool part)
{
    return waitForNode(
        [&](const Nodes& nodes) {
            return nodes.find([&](const NodeInfo& n) {
                return n.type == kGxLabel && n.opacity >= 200 && inside(n) &&
                       (part ? n.text.find(text) != std::string::npos : n.text == text);
            });
        },
        "label " + text);
}

NodeInfo RoadSteps::waitForTag(int tag, const std::string& type, int minOpacity)
{
    return waitForNode(
        [&](const Nodes& nodes) {
            return nodes.find([&](const NodeInfo& n) {
                return n.tag == tag && (type.empty() || n.type == type) && n.opacity >= minOpacity && inside(n);
            });
        },
        "tag " + std::to_string(tag));
}

NodeInfo RoadSteps::chapterIcon(int chapter)
{
    return waitForNode(
        [&](const Nodes& nodes) {
            return nodes.find([&](const NodeInfo& n) {
                const NodeInfo* page = nodes.parent(n);
                return n.type == kGxSprite && n.tag == chapter && page && page->type == "gx::Layer" &&
                       n.opacity == 255 && inside(n);
            });
        },
        "chapter " + std::to_string(chapter));
}

NodeInfo RoadSteps::courseDot(int course)
{
    // The dots jump in one after the other, each a fifth of a second after
    // the one before, for half a second, in two hops that go higher than
    // where they land: a dot in the air can be at the same height in two
    // looks (on either side of a hop's top, or one hop and the next), and
    // is elsewhere by the time a tap comes. The first has landed before
    // the last leaves the bottom edge, and one in the air is level with it
    // only for an instant: all five in one row in two looks in a row have
    // all landed.
    const auto dots = [&](const Nodes& nodes) {
        std::vector<const NodeInfo*> row;
        for (const NodeInfo& n : nodes.all()) {
            const NodeInfo* menu = nodes.parent(n);
            if (n.type == kMenuItem && n.tag >= 1 && n.tag <= CourseModel::kCourseCount && menu &&
                menu->tag == SceanIndex::kDotsTag && n.y > _height / 2 && inside(n))
                row.push_back(&n);
        }
        return row;
    };
    const auto level = [](const std::vector<const NodeInfo*>& row) {
        return row.size() == static_cast<size_t>(CourseModel::kCourseCount) &&
               std::all_of(row.begin(), row.end(),
                           [&](const NodeInfo* dot) { return std::fabs(dot->y - row.front()->y) < 0.5f; });
    };
    Nodes nodes;
    NodeInfo dot;
    bool levelBefore = false;
    EXPECT_TRUE(_app.waitForNodes(
        [&](const Nodes& now) {
            const std::vector<const NodeInfo*> row = dots(now);
            const bool levelNow = level(row);
            const bool landed = levelBefore && levelNow;
            levelBefore = levelNow;
            if (landed)
                for (const NodeInfo* each : row)
                    if (each->tag == course)
                        dot = *each;
            return landed;
        },
        kSceneWait, &nodes))
        << "the course dots landed on " << _app.scene() << "\n"
        << nodes.texts();
    return dot;
}

void RoadSteps::showCourse(int course, const std::string& language)
{
    const NodeInfo dot = courseDot(course);
    _app.tap(dot);
    const std::string title = LocalizedTextTable::text(kTextCourse1Title + course - 1, language);
    // Where the pages' left edge rests for the course. They pass it once on
    // their way and swing back to it: there in two looks in a row, they
    // have stopped.
    const float pagesLeft = course == 1 ? 0.0f : std::trunc(_width * static_cast<float>(1 - course));
    bool thereBefore = false;
    Nodes nodes;
    EXPECT_TRUE(_app.waitForNodes(
        [&](const Nodes& now) {
            const NodeInfo* label =
                now.find([](const NodeInfo& n) { return n.type == kGxLabel && n.tag == SceanIndex::kTitleTag; });
            const NodeInfo* lit = now.find([&](const NodeInfo& n) {
                const NodeInfo* menu = now.parent(n);
                return n.type == kMenuItem && n.tag == course && menu && menu->tag == SceanIndex::kDotsTag &&
                       n.opacity == 255;
            });
            const NodeInfo* pages = now.find(
                [](const NodeInfo& n) { return n.type == "gx::Layer" && n.tag == SceanIndex::kPagesTag; });
            const bool there = label && label->text == title && lit && pages &&
                               std::fabs(pages->x - pages->w / 2 - pagesLeft) < 0.5f;
            const bool atRest = thereBefore && there;
            thereBefore = there;
            return atRest;
        },
        kSceneWait, &nodes))
        << "the page of course " << course << " (\"" << title << "\") after a tap on its dot at " << dot.x << ", "
        << dot.y << ", on " << nodes.scene() << "\n"
        << nodes.texts();
}

namespace road_steps {

// The player's panel is shown (it may still slide in): its band is.
bool panelShown(const Nodes& nodes)
{
    return nodes.find([](const NodeInfo& n) { return n.tag == LessonPlayer::kBandTag; }) != nullptr;
}

// The label of the end strip that names the next lesson (it is there, if
// transparent, from the player's start).
const NodeInfo* nextLessonLabel(const Nodes& nodes)
{
    return nodes.find([](const NodeInfo& n) { return n.tag == LessonPlayer::kNextLessonLabelTag; });
}

}  // namespace road_steps

using road_steps::nextLessonLabel;
using road_steps::panelShown;

void RoadSteps::openPanel()
{
    Nodes nodes;
    EXPECT_TRUE(_app.waitForNodes(
        [&](const Nodes& now) {
            if (panelShown(now))
                return true;
            if (const NodeInfo* button = now.find(
                    [&](const NodeInfo& n) { return n.tag == LessonPlayer::kShowPanelTag && inside(n); }))
                _app.tap(*button);
            return false;
        },
        kSceneWait, &nodes))
        << "the panel on " << _app.scene() << "\n"
        << nodes.texts();
}

void RoadSteps::closePanel()
{
    Nodes nodes;
    EXPECT_TRUE(_app.waitForNodes(
        [&](const Nodes& now) {
            if (!panelShown(now))
                return true;
            _app.tap(_width / 2, _height * 0.75f);
            return false;
        },
        kSceneWait, &nodes))
        << "the panel still shown on " << _app.scene() << "\n"
        << nodes.texts();
}

void RoadSteps::tapPanelIcon(int tag)
{
    openPanel();
    _app.tap(waitForTag(tag));
}

std::string RoadSteps::nextLessonLine()
{
    Nodes nodes;
    EXPECT_TRUE(_app.waitForNodes([](const Nodes& now) { return nextLessonLabel(now) != nullptr; }, kSceneWait, &nodes))
        << "no next-lesson line on " << nodes.scene();
    const NodeInfo* line = nextLessonLabel(nodes);
    return line ? line->text : std::string();
}

bool RoadSteps::waitForNextLesson(const std::string& scene, const std::string& before)
{
    // "Next tutorial：：<title>": the words before the title are the same in
    // every player.
    const std::string words = before.substr(0, before.find("\xEF\xBC\x9A"));
    Nodes nodes;
    const bool shown = _app.waitForNodes(
        [&](const Nodes& now) {
            const NodeInfo* line = nextLessonLabel(now);
            return !before.empty() && now.scene() == scene && line && line->text != before &&
                   line->text.rfind(words, 0) == 0;
        },
        kSceneWait, &nodes);
    EXPECT_TRUE(shown) << "the lesson after the one whose line was \"" << before << "\" on " << nodes.scene() << "\n"
                       << nodes.texts();
    return shown;
}

bool RoadSteps::waitForScene(const std::string& name)
{
    const bool shown = _app.waitForScene(name, kSceneWait);
    EXPECT_TRUE(shown) << "waiting for " << name << ", shown: " << _app.scene();
    return shown;
}

void RoadSteps::takeAtRest(const std::string& screen, int blinking, const std::function<void()>& take)
{
    std::string animations;
    EXPECT_TRUE(_app.waitForRest(kSceneWait, &animations)) << screen << " still moves: " << animations;
    if (!blinking) {
        take();
        return;
    }
    // Nothing moves while the director is paused: the node read then is
    // the node the screenshot shows.
    Nodes nodes;
    const bool shown = eventually(
        [&] {
            _app.command("director pause");
            nodes = _app.nodes();
            const NodeInfo* node = nodes.find([blinking](const NodeInfo& n) { return n.tag == blinking; });
            if (node && node->opacity >= 170)
                return true;
            _app.command("director resume");
            return false;
        },
        kSceneWait);
    EXPECT_TRUE(shown) << screen << ": the node of tag " << blinking << " never showed\n" << nodes.texts();
    take();
    if (shown)
        _app.command("director resume");
}

const gx::ValueMap* questionShown(const gx::ValueMap& bank, const std::string& label)
{
    const auto found = bank.find("quiz");
    if (found == bank.end() || found->second.getType() != gx::Value::Type::VECTOR)
        return nullptr;
    for (const gx::Value& entry : found->second.asValueVector()) {
        if (entry.getType() != gx::Value::Type::MAP)
            continue;
        const std::string text = QuizQuestion::text(entry.asValueMap());
        if (!text.empty() && label.find("] " + text + " [") != std::string::npos)
            return &entry.asValueMap();
    }
    return nullptr;
}

}  // namespace roadtest
