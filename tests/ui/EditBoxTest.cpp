// The edit box's platform text inputs: edits driven by injected keys, text
// and input-method composition through the platform view; modes, flags and
// return types; maximum lengths in UTF-16 units; placeholders; passwords;
// and the reports to the delegate and to a script engine.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Director.h"
#include "foundation/ReleasePool.h"
#include "foundation/ScriptBridge.h"
#include "host/DeviceProfile.h"
#include "host/RunLoop.h"
#include "platform/GLViewImpl.h"
#include "platform/GXEAGLView.h"
#include "platform/TextInputRouter.h"
#include "support/LogCapture.h"
#include "ui/EditBox.h"
#include "ui/UIEditBoxImplIOS.h"

namespace gxtest {
namespace edit_box_test {

using gx::Rect;
using gx::ui::EditBox;
using gx::ui::EditBoxDelegate;
using gx::ui::GXUIMultilineTextField;
using gx::ui::GXUISingleLineTextField;
using gx::ui::UIEditBoxImplIOS_objc;
using Action = EditBoxDelegate::EditBoxEndAction;
using Log = std::vector<std::string>;
using host::Key;

// The action's number is the index, so the names have to keep the enum's order.
const char* name(Action action)
{
    static const char* const names[] = {"unknown", "tab to next", "tab to previous", "return"};
    return names[static_cast<int>(action)];
}

// Turns each report into a line of the log. The log is shared with the owner and the script
// recorder, so one comparison checks the order of calls across all of them.
class RecordingDelegate : public EditBoxDelegate {
public:
    explicit RecordingDelegate(Log* log) : _log(log) {}
    void editBoxEditingDidBegin(EditBox*) override { _log->push_back("began"); }
    void editBoxEditingDidEnd(EditBox*) override { _log->push_back("ended"); }
    void editBoxTextChanged(EditBox*, const std::string& text) override { _log->push_back("changed " + text); }
    void editBoxReturn(EditBox*) override { _log->push_back("return"); }
    void editBoxEditingDidEndWithAction(EditBox*, Action action) override
    {
        _log->push_back(std::string("ended with ") + name(action));
    }

private:
    Log* _log;
};

// The owner of the platform input: a maximum length and what it is told.
class Owner : public gx::ui::EditBoxImplCommon {
public:
    Owner(EditBox* box, Log* log) : EditBoxImplCommon(box), _log(log) {}
    int getMaxLength() override { return maxLength; }
    void refreshInactiveText() override { _log->push_back("refresh"); }
    void onEndEditing(const std::string& text) override { _log->push_back("on end " + text); }
    // Below zero there is no limit. The input asks for it again during an edit, so a test may
    // change it while the keyboard is open.
    int maxLength = -1;

private:
    Log* _log;
};

// Records the script events it is sent.
class ScriptRecorder : public gx::ScriptEngineInterface {
public:
    explicit ScriptRecorder(Log* log) : _log(log) {}
    int scriptKind() const override { return gx::SCRIPT_KIND_1; }
    void dropScriptObject(gx::Ref*) override {}
    // Only a COMMON event is known here to carry ScriptCommonEventData, so the type is checked
    // before the cast. Other events are passed over.
    int deliverEvent(gx::ScriptEvent* event) override
    {
        if (event->type == gx::ScriptEventType::COMMON) {
            auto* data = static_cast<gx::ScriptCommonEventData*>(event->data);
            _log->push_back("script " + std::to_string(data->handler) + " " + data->eventName);
        }
        return 0;
    }
    void markCalledFromScript(bool) override {}
    bool wasCalledFromScript() const override { return false; }
    void unpinObject(gx::Ref*) override {}

private:
    Log* _log;
};

// A platform view of 320 x 240 points with its own context, the director
// drawing into it, and an edit box's controller over it.
class EditBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::DeviceProfile profile;
        // At scale 1 points and pixels are the same. The profile is global, so it is set before
        // the view is made and put back in TearDown().
        profile.scale = 1.0f;
        host::setCurrentDeviceProfile(profile);
        view = gx::GXEAGLView::viewWithFrame(Rect(0, 0, 320, 240), gx::kEAGLColorFormatRGBA8,
                                             GL_DEPTH24_STENCIL8_OES, false, nullptr, false, 0);
        // When this fails, the test is skipped but TearDown() still runs, with director still
        // null.
        ASSERT_NE(view, nullptr);
        view->didMoveToWindow();
        drain();
        director = gx::Director::getInstance();
        director->setOpenGLView(gx::GLViewImpl::createWithEAGLView(view.get()));
        box.setDelegate(&delegate);
        // A chain of plain pointers: the controller reports to the owner, and the owner belongs to
        // the box, which has the delegate. Each has to be there before the next is made.
        owner = std::make_unique<Owner>(&box, &log);
        controller = std::make_unique<UIEditBoxImplIOS_objc>(Rect(10, 10, 200, 30), owner.get());
    }

    void TearDown() override
    {
        // The controller goes first, since it still points to the owner and its input may still be
        // in the view.
        controller.reset();
        // Takes the script engine away, so that the next test starts without one and nothing keeps
        // writing to this test's log.
        gx::ScriptBridgeRegistry::destroyInstance();
        if (director) {
            // The director shuts down with this view's context current, so that its GL calls have
            // a context to go to. The view itself is let go last, after the pool has been emptied.
            view->context()->makeCurrent();
            director->end();
            director->mainLoop();
        }
        drain();
        view.reset();
        // The profile and the main run loop are global and would otherwise carry over into the
        // next test.
        host::setCurrentDeviceProfile(host::DeviceProfile());
        host::RunLoop::setMain(nullptr);
    }

    static void drain() { gx::ReleasePoolStack::getInstance()->getCurrentPool()->clear(); }

    // Text and keys enter through the platform view, not the controller. They only reach an input
    // that openKeyboard() has put on screen.
    void type(const std::string& text) { view->input().text(text); }
    void press(Key key)
    {
        view->input().key(key, true);
        view->input().key(key, false);
    }
    // Text still being composed by an input method. Each call replaces the composition before it,
    // and type() commits it.
    void compose(const std::string& text) { view->input().textEditing(text); }

    std::unique_ptr<gx::GXEAGLView> view;
    gx::Director* director = nullptr;
    // Members are destroyed from the last to the first, so the log, declared before all who write
    // to it, outlives them.
    Log log;
    RecordingDelegate delegate{&log};
    EditBox box;
    std::unique_ptr<Owner> owner;
    std::unique_ptr<UIEditBoxImplIOS_objc> controller;
};

TEST_F(EditBoxTest, StartsWithAMultiLineInputForLowercaseText)
{
    EXPECT_NE(dynamic_cast<GXUIMultilineTextField*>(controller->textInput()), nullptr);
    // Despite its name, dataInputMode() answers with the input flag, not with the input mode.
    EXPECT_EQ(controller->dataInputMode(), static_cast<int>(EditBox::InputFlag::LOWERCASE_ALL_CHARACTERS));
    EXPECT_EQ(controller->keyboardReturnType(), 0);
    EXPECT_FALSE(controller->isEditState());
    EXPECT_TRUE(controller->textInput()->isHidden());
    EXPECT_EQ(controller->text(), "");
    EXPECT_EQ(controller->getDefaultFontName(), "");
    ASSERT_TRUE(controller->textInput()->gxui_font().has_value());
    // The frame is 30 high, and 30 * 2 / 3 = 20.
    EXPECT_EQ(controller->textInput()->gxui_font()->size, 20.0f);  // 2/3 of the frame's height
    EXPECT_EQ(controller->textInput()->gxui_textColor(), gx::Color4B::WHITE);

    // Nothing typed reaches an input that is not on screen.
    type("lost");
    EXPECT_TRUE(log.empty());
}

TEST_F(EditBoxTest, AnEditRunsFromOpeningTheKeyboardToTheReturnKey)
{
    // A single line is needed here: in the multi-line input the return key adds a new line and
    // does not end the edit.
    controller->setInputMode(static_cast<int>(EditBox::InputMode::SINGLE_LINE));
    controller->setReturnType(static_cast<int>(EditBox::KeyboardReturnType::GO));
    EXPECT_EQ(controller->textInput()->returnKeyType(), gx::ui::UIReturnKeyGo);
    controller->openKeyboard();
    EXPECT_TRUE(controller->isEditState());
    EXPECT_TRUE(controller->textInput()->isFirstResponder());
    EXPECT_EQ(controller->textInput()->superview(), view.get());
    EXPECT_TRUE(view->isFirstResponder());

    type("hel");
    type("lo");
    press(Key::Backspace);
    press(Key::Enter);
    // A deletion is reported like any other change. At the end the delegate hears the action
    // first, then the plain end and the return. The owner's onEndEditing() comes last.
    EXPECT_EQ(log, (Log{"began", "changed hel", "changed hello", "changed hell", "ended with return", "ended",
                        "return", "on end hell"}));
    EXPECT_FALSE(controller->isEditState());
    EXPECT_TRUE(controller->returnPressed());
    EXPECT_FALSE(view->isFirstResponder());
    EXPECT_EQ(owner->getText(), "hell");

    // The next edit, ended by closing the keyboard, reports no return.
    log.clear();
    controller->openKeyboard();
    // The input kept "hell" from the edit before, so one more letter makes "hello".
    type("o");
    controller->closeKeyboard();
    // Only the action differs from the first edit: it is unknown, although the return type is
    // still GO, because the return key was not pressed. editBoxReturn() is called either way.
    EXPECT_EQ(log, (Log{"began", "changed hello", "ended with unknown", "ended", "return", "on end hello"}));
    EXPECT_EQ(controller->textInput()->superview(), nullptr);
}

TEST_F(EditBoxTest, TheReturnTypeDecidesTheEndAction)
{
    // A return type, the key the keyboard then shows, and the action reported when that key ends
    // the edit. Only SEND and GO count as a return and only NEXT as a step to the next field; the
    // others stay unknown.
    struct Case {
        EditBox::KeyboardReturnType type;
        int key;
        Action action;
    };
    const Case cases[] = {
        {EditBox::KeyboardReturnType::DEFAULT, gx::ui::UIReturnKeyDefault, Action::UNKNOWN},
        {EditBox::KeyboardReturnType::DONE, gx::ui::UIReturnKeyDone, Action::UNKNOWN},
        {EditBox::KeyboardReturnType::SEND, gx::ui::UIReturnKeySend, Action::RETURN},
        {EditBox::KeyboardReturnType::SEARCH, gx::ui::UIReturnKeySearch, Action::UNKNOWN},
        {EditBox::KeyboardReturnType::GO, gx::ui::UIReturnKeyGo, Action::RETURN},
        {EditBox::KeyboardReturnType::NEXT, gx::ui::UIReturnKeyNext, Action::TAB_TO_NEXT},
    };
    controller->setInputMode(static_cast<int>(EditBox::InputMode::SINGLE_LINE));
    for (const Case& c : cases) {
        controller->setReturnType(static_cast<int>(c.type));
        EXPECT_EQ(controller->textInput()->returnKeyType(), c.key);
        log.clear();
        controller->openKeyboard();
        press(Key::Enter);
        // Nothing is typed, so the log holds "began" at 0 and the action at 1. Clearing it for
        // each case keeps that place fixed.
        EXPECT_EQ(log.at(1), std::string("ended with ") + name(c.action)) << static_cast<int>(c.type);
        controller->closeKeyboard();
    }
}

TEST_F(EditBoxTest, ModesChooseTheInputAndKeyboardAndCarryTheTextOver)
{
    // These are set on the multi-line input. The change of mode swaps in another input object,
    // which has to take them over.
    controller->setText("draft");
    controller->setPlaceHolder("Your mail");
    controller->setTextColor(gx::Color4B(1, 2, 3, 255));
    controller->setInputMode(static_cast<int>(EditBox::InputMode::EMAIL_ADDRESS));
    // Asked for again after the change, since a pointer taken earlier would be to the replaced
    // input.
    auto* field = dynamic_cast<GXUISingleLineTextField*>(controller->textInput());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->keyboardType(), gx::ui::UIKeyboardTypeEmailAddress);
    EXPECT_EQ(controller->text(), "draft");
    EXPECT_EQ(field->gxui_placeholder(), "Your mail");
    EXPECT_EQ(field->gxui_textColor(), gx::Color4B(1, 2, 3, 255));
    // The placeholder keeps its own grey and does not follow the text colour set above.
    EXPECT_EQ(field->gxui_placeholderTextColor(), gx::Color4B(170, 170, 170, 255));

    struct Case {
        EditBox::InputMode mode;
        int keyboard;
        bool multiline;
    };
    // The cases run on one controller, so the text passes through a whole row of changes. The mode
    // numbered 9 gets the default keyboard on a single line. ANY comes last, to go back from a
    // single-line input to the multi-line one.
    const Case cases[] = {
        {EditBox::InputMode::NUMERIC, gx::ui::UIKeyboardTypeDecimalPad, false},
        {EditBox::InputMode::PHONE_NUMBER, gx::ui::UIKeyboardTypePhonePad, false},
        {EditBox::InputMode::URL, gx::ui::UIKeyboardTypeURL, false},
        {EditBox::InputMode::DECIMAL, gx::ui::UIKeyboardTypeDecimalPad, false},
        {EditBox::InputMode::SINGLE_LINE, gx::ui::UIKeyboardTypeDefault, false},
        {static_cast<EditBox::InputMode>(9), gx::ui::UIKeyboardTypeDefault, false},
        {EditBox::InputMode::ANY, gx::ui::UIKeyboardTypeDefault, true},
    };
    for (const Case& c : cases) {
        controller->setInputMode(static_cast<int>(c.mode));
        EXPECT_EQ(controller->textInput()->keyboardType(), c.keyboard) << static_cast<int>(c.mode);
        EXPECT_EQ(dynamic_cast<GXUIMultilineTextField*>(controller->textInput()) != nullptr, c.multiline);
        EXPECT_EQ(controller->text(), "draft");
        EXPECT_EQ(controller->textInput()->gxui_placeholder(), "Your mail");
    }
}

TEST_F(EditBoxTest, FlagsSetMaskingCorrectionAndCapitals)
{
    controller->setInputMode(static_cast<int>(EditBox::InputMode::SINGLE_LINE));
    struct Case {
        EditBox::InputFlag flag;
        bool secure;
        int autocorrection;
        int capitals;
    };
    // Capitals count up from 0, none, through words and sentences to 3, all characters. Asking for
    // lowercase only means no capitals, and autocorrection has the same value for every flag.
    // PASSWORD stands last, so that the check after the loop can see the mask lifted again.
    const Case cases[] = {
        {EditBox::InputFlag::SENSITIVE, false, 1, 0},
        {EditBox::InputFlag::INITIAL_CAPS_WORD, false, 1, 1},
        {EditBox::InputFlag::INITIAL_CAPS_SENTENCE, false, 1, 2},
        {EditBox::InputFlag::INITIAL_CAPS_ALL_CHARACTERS, false, 1, 3},
        {EditBox::InputFlag::LOWERCASE_ALL_CHARACTERS, false, 1, 0},
        {EditBox::InputFlag::PASSWORD, true, 1, 0},
    };
    for (const Case& c : cases) {
        controller->setInputFlag(static_cast<int>(c.flag));
        EXPECT_EQ(controller->textInput()->gxui_secureTextEntry(), c.secure) << static_cast<int>(c.flag);
        EXPECT_EQ(controller->textInput()->autocorrectionType(), c.autocorrection);
        EXPECT_EQ(controller->textInput()->autocapitalizationType(), c.capitals);
    }
    controller->setInputFlag(static_cast<int>(EditBox::InputFlag::LOWERCASE_ALL_CHARACTERS));
    EXPECT_FALSE(controller->textInput()->gxui_secureTextEntry());
}

TEST_F(EditBoxTest, APasswordIsMaskedNeverLoggedAndForgottenWhenTheKeyboardCloses)
{
    // Capturing starts before anything is typed, so that it covers the whole edit.
    LogCapture capture;
    // Asked of a multi-line input, a password still gets a masked
    // single-line one, in any mode.
    controller->setInputFlag(static_cast<int>(EditBox::InputFlag::PASSWORD));
    EXPECT_NE(dynamic_cast<GXUISingleLineTextField*>(controller->textInput()), nullptr);
    // ANY would otherwise bring the multi-line input back, but the password flag wins over the
    // mode.
    controller->setInputMode(static_cast<int>(EditBox::InputMode::ANY));
    EXPECT_NE(dynamic_cast<GXUISingleLineTextField*>(controller->textInput()), nullptr);
    EXPECT_TRUE(controller->textInput()->gxui_secureTextEntry());

    controller->openKeyboard();
    type("s3cr\xC3\xA9t");
    // One bullet for each character, not for each byte: the text is seven bytes long, as its
    // accented letter takes two, and shows six bullets.
    EXPECT_EQ(controller->textInput()->displayedText(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2"
                                                        "\xE2\x80\xA2");
    controller->closeKeyboard();
    EXPECT_EQ(owner->getText(), "s3cr\xC3\xA9t");  // the owner has it
    EXPECT_EQ(controller->text(), "");             // the input does not
    EXPECT_FALSE(capture.contains("s3cr"));
}

TEST_F(EditBoxTest, AMaximumLengthRefusesOrCutsInUtf16Units)
{
    owner->maxLength = 3;
    controller->setInputMode(static_cast<int>(EditBox::InputMode::SINGLE_LINE));
    controller->openKeyboard();
    // Six units into three: none of it goes in, not even the first three letters. Cutting is kept
    // for committed compositions, below.
    type("abcdef");  // pasted at once: refused as a whole
    EXPECT_EQ(controller->text(), "");
    type("ab");
    type("c");
    type("d");  // a fourth character: refused
    EXPECT_EQ(controller->text(), "abc");
    press(Key::Backspace);
    // The emoji is one character of four UTF-8 bytes but two UTF-16 units. After "ab" it would
    // make 2 + 2 = 4, over the limit of 3. After "a" alone, 1 + 2 = 3 fits.
    type("\xF0\x9F\x98\x80");  // two units: refused
    EXPECT_EQ(controller->text(), "ab");
    press(Key::Backspace);
    type("\xF0\x9F\x98\x80");
    EXPECT_EQ(controller->text(), "a\xF0\x9F\x98\x80");
    EXPECT_EQ(log.back(), "changed a\xF0\x9F\x98\x80");

    // A composition is neither cut nor reported until it is committed; then
    // it is cut on a whole character.
    press(Key::Backspace);
    // Two presses empty the text, since a backspace takes the emoji away whole and not one unit of
    // it.
    press(Key::Backspace);
    log.clear();
    compose("n");
    compose("ni");
    EXPECT_TRUE(controller->textInput()->hasMarkedText());
    // The second composition replaces the first, so the text is "ni" and not "nni".
    EXPECT_EQ(controller->text(), "ni");
    EXPECT_TRUE(log.empty());
    type("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xA7\xE3\x81\x99");  // committed: five characters
    // The commit takes the place of "ni" and is cut from five characters to three. It is reported
    // once, already cut.
    EXPECT_EQ(controller->text(), "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");
    EXPECT_EQ(log, (Log{"changed \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"}));

    // Lowered in the middle of an edit. The three characters already there are deleted before the
    // next step.
    owner->maxLength = 2;
    press(Key::Backspace);
    press(Key::Backspace);
    press(Key::Backspace);
    // Without a composition the text below would be refused as a whole. Committing one takes the
    // path that cuts.
    compose("x");
    type("a\xF0\x9F\x98\x80");  // three units into two: the emoji is not split
    // A cut after two units would fall inside the emoji's pair, so the cut moves back to the whole
    // character before it.
    EXPECT_EQ(controller->text(), "a");
    controller->closeKeyboard();
}

TEST_F(EditBoxTest, ASwitchOfInputWhileComposingKeepsTheMaximumLength)
{
    // The composition comes over into the new input with the text.
    struct Case {
        const char* what;
        // Takes the controller as an argument, because each case makes a new one.
        std::function<void(UIEditBoxImplIOS_objc&)> change;
    };
    const Case cases[] = {
        {"input mode",
         [](UIEditBoxImplIOS_objc& c) { c.setInputMode(static_cast<int>(EditBox::InputMode::SINGLE_LINE)); }},
        {"password flag",
         [](UIEditBoxImplIOS_objc& c) { c.setInputFlag(static_cast<int>(EditBox::InputFlag::PASSWORD)); }},
    };
    owner->maxLength = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new controller starts with the multi-line input and no password, so each change really
        // swaps the input. The old one is destroyed in the assignment, and the log is cleared
        // after that.
        controller = std::make_unique<UIEditBoxImplIOS_objc>(Rect(10, 10, 200, 30), owner.get());
        log.clear();
        controller->openKeyboard();
        type("ab");
        // Two letters and a composition of four make six units, over the limit of 4. That is
        // allowed only until the composition ends.
        compose("cdef");
        ASSERT_TRUE(controller->textInput()->hasMarkedText());
        c.change(*controller);
        // The swap ends the composition, and the text is cut to four units just as a commit would
        // be.
        EXPECT_EQ(controller->text(), "abcd");

        // The next edit goes on from the cut text.
        controller->openKeyboard();
        type("g");  // a fifth character: refused
        press(Key::Backspace);
        type("x");
        EXPECT_EQ(controller->text(), "abcx");
        controller->closeKeyboard();
        // Asked of the owner, because a password input has forgotten its text once the keyboard is
        // closed.
        EXPECT_EQ(owner->getText(), "abcx");
        for (const std::string& entry : log) {
            for (const char* report : {"changed ", "on end "}) {
                // True when the entry begins with the report's name. What follows the name is the
                // text: "changed abcx" has 12 characters, less 8 for "changed ", which leaves 4.
                // The text is plain ASCII, so bytes and UTF-16 units are the same number.
                if (entry.rfind(report, 0) == 0) {
                    EXPECT_LE(entry.size() - std::strlen(report), 4u) << "reported: " << entry;
                }
            }
        }
    }
}

TEST_F(EditBoxTest, TheMultiLineInputTakesNewLinesAndFadesItsPlaceholder)
{
    controller->setPlaceHolder("Notes");
    // This local hides the fixture's view: here it is the input, while type() and press() still go
    // through the platform view.
    auto* view = dynamic_cast<GXUIMultilineTextField*>(controller->textInput());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->gxui_placeholder(), "Notes");
    EXPECT_GT(view->placeHolderLabel().frame.size.height, 0.0f);
    EXPECT_EQ(view->placeHolderLabel().textColor, gx::Color4B(170, 170, 170, 255));
    // Called directly, so that the label's state for an empty text can be checked without waiting
    // for a frame.
    view->drawRect();
    EXPECT_EQ(view->placeHolderLabel().alpha, 1.0f);

    controller->openKeyboard();
    type("a");
    EXPECT_EQ(view->placeHolderLabel().alpha, 0.0f);
    press(Key::Enter);
    type("b");
    EXPECT_EQ(controller->text(), "a\nb");
    // Three presses for "b", the new line and "a". The placeholder is back once the text is empty.
    press(Key::Backspace);
    press(Key::Backspace);
    press(Key::Backspace);
    EXPECT_EQ(view->placeHolderLabel().alpha, 1.0f);
    controller->closeKeyboard();
    // Ending a multi-line edit redraws the inactive text first.
    EXPECT_EQ(log.at(log.size() - 5), "refresh");
}

TEST_F(EditBoxTest, ATouchOnTheViewWhileTheKeyboardShowsEndsTheEdit)
{
    controller->setInputMode(static_cast<int>(EditBox::InputMode::SINGLE_LINE));
    controller->openKeyboard();
    type("hi");
    view->handleTouchesAfterKeyboardShow();
    EXPECT_FALSE(controller->isEditState());
    // Counted from the end: the action, the end, the return and the owner's end. An edit ended by
    // a touch has no return key behind it, so its action is unknown.
    EXPECT_EQ(log.at(log.size() - 4), "ended with unknown");
    // Opening again starts a new edit on the same text.
    controller->openKeyboard();
    EXPECT_TRUE(controller->isEditState());
    type("!");
    // The keyboard is still open, so the owner gets the text with every change and not only at the
    // end.
    EXPECT_EQ(owner->getText(), "hi!");
    controller->closeKeyboard();
}

TEST_F(EditBoxTest, AScriptHandlerHearsThePhases)
{
    box.registerScriptEditBoxHandler(42);
    // No engine: nothing to hear them.
    controller->openKeyboard();
    controller->closeKeyboard();

    // Set only now, after an edit without an engine has run through. The box keeps its handler
    // number, so it need not be registered again.
    gx::ScriptBridgeRegistry::getInstance()->setScriptEngine(new ScriptRecorder(&log));
    log.clear();
    controller->setInputMode(static_cast<int>(EditBox::InputMode::SINGLE_LINE));
    controller->openKeyboard();
    type("x");
    press(Key::Enter);
    // The delegate and the owner write to the same log, so only the script's lines are picked out
    // for the comparison.
    Log script;
    for (const std::string& line : log)
        if (line.rfind("script", 0) == 0)
            script.push_back(line);
    // The delegate's report of the end action has no script event of its own, so four phases
    // remain.
    EXPECT_EQ(script, (Log{"script 42 began", "script 42 changed", "script 42 ended", "script 42 return"}));
}

TEST_F(EditBoxTest, TheInputsInsetTheirTextAndCentreTheirPlaceholder)
{
    controller->setInputMode(static_cast<int>(EditBox::InputMode::SINGLE_LINE));
    auto* field = dynamic_cast<GXUISingleLineTextField*>(controller->textInput());
    ASSERT_NE(field, nullptr);
    // The bounds are 200 x 30, and 5 off each side leaves 190 x 20 at (5, 5). Typing uses the same
    // inset, so the text does not shift when an edit starts.
    const Rect inner = field->textRectForBounds(field->bounds());
    EXPECT_TRUE(inner.equals(Rect(5, 5, 190, 20)));
    EXPECT_TRUE(field->editingRectForBounds(field->bounds()).equals(inner));
    // The placeholder moves down by half the free height: (30 - 17) / 2 = 6.5, rounded to 7. When
    // the text is higher than the rectangle, as 17 is in 10, it stays at the top and does not move
    // above it.
    EXPECT_TRUE(field->drawPlaceholderInRect(Rect(0, 0, 100, 30), 17).equals(Rect(0, 7, 100, 30)));
    EXPECT_TRUE(field->drawPlaceholderInRect(Rect(0, 0, 100, 10), 17).equals(Rect(0, 0, 100, 10)));

    controller->updateFrame(Rect(0, 0, 50, 40));
    EXPECT_TRUE(controller->textInput()->frame().equals(Rect(0, 0, 50, 40)));
    // The input starts hidden, so it has to be shown explicitly; a new frame alone does not do it.
    controller->setVisible(true);
    EXPECT_FALSE(controller->textInput()->isHidden());
}

}  // namespace edit_box_test
}  // namespace gxtest
