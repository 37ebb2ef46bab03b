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

void RoadSteps::tapPanelIcon(int tag)
{
    _app.tap(waitForTag(LessonPlayer::kShowPanelTag));
    _app.tap(waitForTag(tag));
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
