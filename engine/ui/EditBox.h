// What the platform text inputs of an edit box report to, and need of, the
// edit box that owns them.
#pragma once

#include <cstdint>
#include <string>

namespace gx {
namespace ui {

class EditBox;

// Told of the phases of an edit. Not retained.
class EditBoxDelegate {
public:
    // Why an edit ended.
    enum class EditBoxEndAction : int32_t {
        UNKNOWN = 0,
        TAB_TO_NEXT = 1,
        TAB_TO_PREVIOUS = 2,
        RETURN = 3,
    };

    virtual ~EditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(EditBox* /*editBox*/) {}
    virtual void editBoxEditingDidEnd(EditBox* /*editBox*/) {}
    virtual void editBoxTextChanged(EditBox* /*editBox*/, const std::string& /*text*/) {}
    virtual void editBoxReturn(EditBox* editBox) = 0;
    virtual void editBoxEditingDidEndWithAction(EditBox* /*editBox*/, EditBoxEndAction /*action*/) {}
};

// The part of an edit box the platform inputs reach: its delegate and its
// script handler. (The edit-box widget itself, which would draw the text
// while no input is on screen, is not part of this engine.)
class EditBox {
public:
    // The kind of text asked for, which picks the input and keyboard.
    enum class InputMode : int32_t {
        ANY = 0,
        EMAIL_ADDRESS = 1,
        NUMERIC = 2,
        PHONE_NUMBER = 3,
        URL = 4,
        DECIMAL = 5,
        SINGLE_LINE = 6,
    };
    // How the text is entered and shown.
    enum class InputFlag : int32_t {
        PASSWORD = 0,
        SENSITIVE = 1,
        INITIAL_CAPS_WORD = 2,
        INITIAL_CAPS_SENTENCE = 3,
        INITIAL_CAPS_ALL_CHARACTERS = 4,
        LOWERCASE_ALL_CHARACTERS = 5,
    };
    enum class KeyboardReturnType : int32_t {
        DEFAULT = 0,
        DONE = 1,
        SEND = 2,
        SEARCH = 3,
        GO = 4,
        NEXT = 5,
    };

    virtual ~EditBox() = default;

    EditBoxDelegate* getDelegate() const { return _delegate; }
    void setDelegate(EditBoxDelegate* delegate) { _delegate = delegate; }
    // The script function told of the edit's phases; 0 for none.
    int getScriptEditBoxHandler() const { return _scriptEditBoxHandler; }
    void registerScriptEditBoxHandler(int handler) { _scriptEditBoxHandler = handler; }

private:
    EditBoxDelegate* _delegate = nullptr;
    int _scriptEditBoxHandler = 0;
};

// The edit box's platform side: keeps the text and turns the platform
// input's reports into the delegate's calls and script events.
class EditBoxImplCommon {
public:
    explicit EditBoxImplCommon(EditBox* editBox) : _editBox(editBox) {}
    virtual ~EditBoxImplCommon() = default;

    EditBox* getEditBox() const { return _editBox; }
    // The edit box went away: nothing is reported to it any more.
    void detachEditBox() { _editBox = nullptr; }
    const std::string& getText() const { return _text; }

    // The most characters (UTF-16 units) the text may have; negative for
    // no limit.
    virtual int getMaxLength() = 0;
    // Draws what the edit box shows while no input is on screen.
    virtual void refreshInactiveText() {}
    // What the owner does when editing ends (hide the input, show the text).
    virtual void onEndEditing(const std::string& /*text*/) {}

    void editBoxEditingDidBegin();
    // Stores the text; then the delegate's end-with-action, end and return,
    // the script's "ended" and "return", and onEndEditing.
    void editBoxEditingDidEnd(const std::string& text, EditBoxDelegate::EditBoxEndAction action);
    // Stores the text and reports it.
    void editBoxEditingChanged(const std::string& text);

protected:
    // A common script event to the edit box's script handler, when it has
    // one and a script engine is installed.
    void sendScriptEvent(const char* name);

    EditBox* _editBox;
    std::string _text;
};

}  // namespace ui
}  // namespace gx
