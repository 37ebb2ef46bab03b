#include "road/RoadSteps.h"

#include <gtest/gtest.h>

#include <cmath>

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
    return waitForNode(
        [&](const Nodes& nodes) {
            return nodes.find([&](const NodeInfo& n) {
                const NodeInfo* menu = nodes.parent(n);
                return n.type == kMenuItem && n.tag == course && menu && menu->tag != TopBar::kMenuTag &&
                       n.y > _height / 2 && inside(n);
            });
        },
        "the dot of course " + std::to_string(course));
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
