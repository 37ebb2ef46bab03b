/*
 * Builds questions as value maps, writes them to bank files in a folder of the test's own, and
 * drives the quiz screens through the director. SetUp() puts that folder ahead of the other search
 * paths and resets the quiz state in Global, which outlives a single test. A test then picks a
 * language, writes its bank and shows a scene; show() returns after settle() has run its frames,
 * so that nodes can be looked up by tag and tapped.
 */
#include "QuizFixture.h"

#include <utility>

#include "core/Global.h"
#include "core/LocalizedTextTable.h"
#include "foundation/Director.h"
#include "foundation/UserDefault.h"
#include "platform/FileUtils.h"
#include "quizzes/QuizBank.h"
#include "scene/TransitionScene.h"
#include "text/Label.h"

namespace quiztest {

gx::Value question(const std::string& text, std::vector<std::string> answers, const std::string& right,
                   std::vector<std::string> tags)
{
    gx::ValueMap q;
    q["question"] = gx::Value(text);
    gx::ValueVector options;
    for (const std::string& answer : answers)
        options.emplace_back(answer);
    q["answers"] = gx::Value(options);
    q["right"] = gx::Value(right);
    gx::ValueVector tagValues;
    for (const std::string& tag : tags)
        tagValues.emplace_back(tag);
    q["tags"] = gx::Value(tagValues);
    return gx::Value(q);
}

gx::Value trueFalse(const std::string& text, const std::string& right, std::vector<std::string> tags)
{
    return question(text, {"True", "False", "0", "0"}, right, std::move(tags));
}

gx::Value single(const std::string& text, const std::string& right, std::vector<std::string> tags)
{
    return question(text, {"A", "B", "C", "D"}, right, std::move(tags));
}

gx::Value multiple(const std::string& text, const std::string& right, std::vector<std::string> tags)
{
    return question(text, {"A", "B", "C", "D"}, right, std::move(tags));
}

void QuizTest::SetUp()
{
    ShellTest::SetUp();
    // A fatal failure in the base only leaves the base's SetUp(), so without this check the setup
    // would go on with a half-made fixture.
    if (HasFatalFailure())
        return;
    bankFolder = folder + "/banks";
    gx::FileUtils* files = gx::FileUtils::getInstance();
    std::vector<std::string> paths = files->getSearchPaths();
    paths.insert(paths.begin(), bankFolder);
    files->setSearchPaths(paths);
    // Leaving for the home screen creates a stub, which lets a test check the destination without
    // the real screen.
    ScreenRegistry::set(Screen::Home, [](int) -> gx::Scene* { return shelltest::StubScreen::create(Screen::Home); });
    Global* global = Global::getInstance();
    global->questionBank.clear();
    global->quizCategory = 0;
    global->quizCategoryName.clear();
    global->interviewSet = 0;
    global->setRandomSource(nullptr);
}

void QuizTest::TearDown()
{
    Global::getInstance()->questionBank.clear();
    Global::getInstance()->setRandomSource(nullptr);
    ShellTest::TearDown();
}

void QuizTest::writeBank(const std::string& language, const gx::ValueVector& questions,
                         const std::vector<gx::ValueVector>& interviewSets)
{
    gx::ValueMap root;
    root["quiz"] = gx::Value(questions);
    // Keys count from 1: the set at index 0 becomes "mianShiTi1". An empty set is still written,
    // as an empty array.
    for (size_t set = 0; set < interviewSets.size(); ++set)
        root["mianShiTi" + std::to_string(set + 1)] = gx::Value(interviewSets[set]);
    gx::FileUtils* files = gx::FileUtils::getInstance();
    files->createDirectory(bankFolder);
    ASSERT_TRUE(files->writeValueMapToFile(root, bankFolder + "/" + QuizBank::fileName(language)));
    // A name looked up earlier may be cached with the package's path; purging makes the next load
    // find the file just written.
    files->purgeCachedEntries();
}

std::string QuizTest::category(int n)
{
    // Relies on the ten category names having consecutive text ids: category 10 is
    // kTextQuizCategory1 + 9.
    return text(kTextQuizCategory1 + n - 1);
}

std::string QuizTest::text(TextId id)
{
    return Global::getInstance()->text(id);
}

void QuizTest::loadBank()
{
    Global* global = Global::getInstance();
    global->questionBank = QuizBank::load(QuizBank::fileName(global->language)).questions();
}

gx::Node* QuizTest::node(int tag, gx::Node* scene) const
{
    gx::Node* parent = scene ? scene : director->getRunningScene();
    return parent ? parent->getChildByTag(tag) : nullptr;
}

gx::Label* QuizTest::label(int tag, gx::Node* scene) const
{
    return dynamic_cast<gx::Label*>(node(tag, scene));
}

std::string QuizTest::textOf(int tag, gx::Node* scene) const
{
    gx::Label* found = label(tag, scene);
    // A missing label gives a text with its tag, so a failed comparison names it instead of
    // crashing on null.
    return found ? found->getString() : std::string("<no label ") + std::to_string(tag) + ">";
}

void QuizTest::tapNode(const gx::Node* target)
{
    ASSERT_NE(target, nullptr);
    const gx::Size size = target->getContentSize();
    const gx::Vec2 anchor = target->getAnchorPoint();
    const gx::Vec2 p = target->getPosition();
    // Moves from the anchor to the middle: a 100 x 60 node at (200, 500) with anchor (0, 1) is
    // tapped at (250, 470).
    tap(p.x + (0.5f - anchor.x) * size.width, p.y + (0.5f - anchor.y) * size.height);
}

void QuizTest::show(gx::Scene* scene)
{
    ASSERT_NE(scene, nullptr);
    if (!director->getRunningScene())
        start(scene);
    else
        director->replaceScene(scene);
    settle();
}

void QuizTest::settle(float seconds)
{
    // Lets the director take up a scene just handed to it before running() is asked.
    frame(kFrame);
    for (float t = 0; t < seconds && !running(); t += kFrame)
        frame(kFrame);
    frame(kFrame);
}

void QuizTest::restartStore()
{
    gx::UserDefault::destroyInstance();
}

}  // namespace quiztest
