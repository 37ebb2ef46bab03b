// What the quizzes' tests share: the shell's fixture (the package the build
// made, a store of its own per test, the real director with frames of 1/60
// s, touches in design units, the host's requests and the sounds recorded)
// with small question banks of the test's own in front of the package's,
// and taps on nodes found by their tags.
#pragma once

#include <string>
#include <vector>

#include "app/core/shell/ShellFixture.h"
#include "core/TextIds.h"
#include "foundation/Value.h"

namespace gx {
class Label;
class Node;
}  // namespace gx

namespace quiztest {

// A bank question: its text, options ("0" for an absent one), right list
// and tags.
gx::Value question(const std::string& text, std::vector<std::string> answers, const std::string& right,
                   std::vector<std::string> tags);
// A true/false, single-choice or multiple-choice question whose right list
// is `right`, tagged with the category names given.
gx::Value trueFalse(const std::string& text, const std::string& right, std::vector<std::string> tags);
gx::Value single(const std::string& text, const std::string& right, std::vector<std::string> tags);
gx::Value multiple(const std::string& text, const std::string& right, std::vector<std::string> tags);

using shelltest::InkBox;

class QuizTest : public shelltest::ShellTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the bank file of `language` ("quiz.plist" for cn, else
    // "quiz-<code>.plist") into a folder searched before the package.
    void writeBank(const std::string& language, const gx::ValueVector& questions,
                   const std::vector<gx::ValueVector>& interviewSets = {});
    // Category n's name (1 to 10) in the interface language.
    static std::string category(int n);
    // The interface text in the interface language.
    static std::string text(TextId id);
    // Global's bank as the quiz menu loads it (the menu's loading, without
    // the menu).
    static void loadBank();

    // The node of the running scene (or of `scene`) with that tag.
    gx::Node* node(int tag, gx::Node* scene = nullptr) const;
    gx::Label* label(int tag, gx::Node* scene = nullptr) const;
    std::string textOf(int tag, gx::Node* scene = nullptr) const;
    // A tap on the middle of the node's box in the scene.
    void tapNode(const gx::Node* node);
    void tapTag(int tag) { tapNode(node(tag)); }
    // Replaces the running scene with `scene` and waits until the cross-fade
    // into it (or any other) has ended.
    void show(gx::Scene* scene);
    // Frames until no transition runs, at most `seconds`.
    void settle(float seconds = 2.0f);
    // Ends the store and opens it again from its file, as a restart does.
    static void restartStore();

    std::string bankFolder;
};

}  // namespace quiztest
