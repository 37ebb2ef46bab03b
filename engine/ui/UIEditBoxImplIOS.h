// The platform text inputs of an edit box: the controller that owns one
// native input and forwards its events, and the single-line and multi-line
// inputs, which take their text from the host's text input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Geometry.h"
#include "foundation/Types.h"
#include "platform/GXEAGLView.h"
#include "platform/TextInputRouter.h"
#include "ui/EditBox.h"

namespace gx {
namespace ui {

class UIEditBoxImplIOS_objc;

// The font of a native input: a font name and a size in points.
struct TextInputFont {
    std::string name;
    float size = 0.0f;
    bool operator==(const TextInputFont& other) const { return name == other.name && size == other.size; }
};

// The keyboard kinds a native input can ask for.
enum UIKeyboardType : int {
    UIKeyboardTypeDefault = 0,
    UIKeyboardTypeURL = 3,
    UIKeyboardTypePhonePad = 5,
    UIKeyboardTypeEmailAddress = 7,
    UIKeyboardTypeDecimalPad = 8,
};

// The labels of the keyboard's return key.
enum UIReturnKeyType : int {
    UIReturnKeyDefault = 0,
    UIReturnKeyGo = 1,
    UIReturnKeyNext = 4,
    UIReturnKeySearch = 6,
    UIReturnKeySend = 7,
    UIReturnKeyDone = 9,
};

// A native text input placed over the GL view while editing. It keeps its
// text, takes typed text, deletions and the composing text of input methods
// from the host (through the text-input router) while it is first
// responder, and asks and tells its delegate, the controller, about each
// change as the platform's text inputs do. A secure input shows its text
// masked. Main thread only.
class GXUITextInput : public GXEAGLView::Subview, public TextInputClient {
public:
    ~GXUITextInput() override;

    // --- the inputs' common protocol ---

    // The text, with the composing text when there is some.
    std::string gxui_text() const;
    virtual void gxui_setText(const std::string& text);
    virtual std::string gxui_placeholder() const = 0;
    virtual void gxui_setPlaceholder(const std::string& placeholder) = 0;
    const std::optional<Color4B>& gxui_textColor() const { return _textColor; }
    void gxui_setTextColor(const std::optional<Color4B>& color) { _textColor = color; }
    const std::optional<TextInputFont>& gxui_font() const { return _font; }
    virtual void gxui_setFont(const std::optional<TextInputFont>& font) { _font = font; }
    // 0 left, 1 centre, 2 right.
    int gxui_alignment() const { return _alignment; }
    void gxui_setTextHorizontalAlignment(int alignment) { _alignment = alignment; }
    bool gxui_secureTextEntry() const { return _secureTextEntry; }
    void gxui_setSecureTextEntry(bool secure) { _secureTextEntry = secure; }
    void gxui_setDelegate(UIEditBoxImplIOS_objc* delegate) { _delegate = delegate; }
    virtual std::optional<Color4B> gxui_placeholderTextColor() const = 0;
    virtual void gxui_setPlaceholderTextColor(const std::optional<Color4B>& color) = 0;
    virtual std::optional<TextInputFont> gxui_placeholderFont() const = 0;
    virtual void gxui_setPlaceholderFont(const std::optional<TextInputFont>& font) = 0;

    // --- the view ---

    // In the GL view's points.
    const Rect& frame() const { return _frame; }
    void setFrame(const Rect& frame) { _frame = frame; }
    Rect bounds() const { return Rect(0.0f, 0.0f, _frame.size.width, _frame.size.height); }
    bool isHidden() const { return _hidden; }
    void setHidden(bool hidden) { _hidden = hidden; }
    GXEAGLView* superview() const { return _superview; }
    void addToView(GXEAGLView* view);
    // Resigns first and leaves the view.
    void removeFromSuperview();

    int keyboardType() const { return _keyboardType; }
    void setKeyboardType(int type) { _keyboardType = type; }
    int returnKeyType() const { return _returnKeyType; }
    void setReturnKeyType(int type) { _returnKeyType = type; }
    // 0 default, 1 off.
    int autocorrectionType() const { return _autocorrectionType; }
    void setAutocorrectionType(int type) { _autocorrectionType = type; }
    // 0 none, 1 words, 2 sentences, 3 every character.
    int autocapitalizationType() const { return _autocapitalizationType; }
    void setAutocapitalizationType(int type) { _autocapitalizationType = type; }

    // What the input shows: every character masked when secure.
    std::string displayedText() const;
    bool hasMarkedText() const { return !_markedText.empty(); }
    // The bounds inset by 5 design points (the GL view's scale over its
    // content scale) on every side.
    virtual Rect textRectForBounds(const Rect& bounds) const;
    virtual Rect editingRectForBounds(const Rect& bounds) const;

    // --- first responder ---

    // Asks the delegate, then takes the host's text input. False outside a
    // view or when the delegate refuses.
    bool becomeFirstResponder();
    bool isTextInput() const override { return true; }
    bool isFirstResponder() const override { return _firstResponder; }
    // Commits a composition under way, tells the delegate and gives the
    // text input up.
    void resignFirstResponder() override;

    // --- from the host's text input ---

    void onInsertText(const char* text, size_t length) override;
    void onDeleteBackward() override;
    void onMarkedText(const char* text, size_t length) override;

protected:
    explicit GXUITextInput(const Rect& frame);

    virtual bool delegateShouldBeginEditing() = 0;
    virtual bool delegateShouldEndEditing() = 0;
    // Whether the `length` UTF-16 units from `location` may become
    // `replacement`.
    virtual bool delegateShouldChange(size_t location, size_t length, const std::string& replacement) = 0;
    // After every change of the text or of the composing text.
    virtual void textDidChange() = 0;
    // The return key.
    virtual void insertNewline() = 0;
    // Appends `text` when the delegate agrees.
    void insertAtEnd(const std::string& text);
    // The inset of the text area.
    float textInset() const;

    UIEditBoxImplIOS_objc* _delegate = nullptr;
    std::string _text;
    std::string _markedText;
    std::optional<Color4B> _textColor;
    std::optional<TextInputFont> _font;
    int _alignment = 0;
    bool _secureTextEntry = false;
    Rect _frame;
    bool _hidden = false;
    GXEAGLView* _superview = nullptr;
    int _keyboardType = UIKeyboardTypeDefault;
    int _returnKeyType = UIReturnKeyDefault;
    int _autocorrectionType = 0;
    int _autocapitalizationType = 0;
    bool _firstResponder = false;
    bool _resigning = false;
};

// The single-line input: the return key ends the edit instead of making a
// new line; its placeholder is drawn centred vertically in its own colour
// and font.
class GXUISingleLineTextField : public GXUITextInput {
public:
    explicit GXUISingleLineTextField(const Rect& frame);

    std::string gxui_placeholder() const override { return _placeholder; }
    void gxui_setPlaceholder(const std::string& placeholder) override { _placeholder = placeholder; }
    std::optional<Color4B> gxui_placeholderTextColor() const override { return placeholderTextColor; }
    void gxui_setPlaceholderTextColor(const std::optional<Color4B>& color) override { placeholderTextColor = color; }
    std::optional<TextInputFont> gxui_placeholderFont() const override { return placeholderFont; }
    void gxui_setPlaceholderFont(const std::optional<TextInputFont>& font) override { placeholderFont = font; }

    // Where a placeholder `placeholderHeight` high is drawn in `rect` (y
    // down): moved down by half the spare height, rounded up, none when it
    // does not fit.
    Rect drawPlaceholderInRect(const Rect& rect, float placeholderHeight) const;

    std::optional<Color4B> placeholderTextColor;
    std::optional<TextInputFont> placeholderFont;

protected:
    bool delegateShouldBeginEditing() override;
    bool delegateShouldEndEditing() override;
    bool delegateShouldChange(size_t location, size_t length, const std::string& replacement) override;
    void textDidChange() override;
    void insertNewline() override;

private:
    std::string _placeholder;
};

// The multi-line input: the return key makes a new line; its placeholder is
// a label that shows while the text is empty.
class GXUIMultilineTextField : public GXUITextInput {
public:
    // The placeholder label.
    struct PlaceholderLabel {
        std::string text;
        Rect frame;
        std::optional<TextInputFont> font;
        Color4B textColor;
        float alpha = 0.0f;
    };

    explicit GXUIMultilineTextField(const Rect& frame);

    void gxui_setText(const std::string& text) override;
    void gxui_setFont(const std::optional<TextInputFont>& font) override;
    std::string gxui_placeholder() const override { return _label ? _label->text : std::string(); }
    // Sets the label's text and sizes the label to it.
    void gxui_setPlaceholder(const std::string& placeholder) override;
    std::optional<Color4B> gxui_placeholderTextColor() const override;
    void gxui_setPlaceholderTextColor(const std::optional<Color4B>& color) override;
    std::optional<TextInputFont> gxui_placeholderFont() const override;
    void gxui_setPlaceholderFont(const std::optional<TextInputFont>& font) override;

    // Made on first use.
    PlaceholderLabel& placeHolderLabel();
    // The label fades in (alpha 1) while the text is empty, out otherwise,
    // over this many seconds.
    static constexpr float kPlaceholderFadeSeconds = 0.25f;
    // Drawing shows the label when the text is empty.
    void drawRect();

protected:
    bool delegateShouldBeginEditing() override;
    bool delegateShouldEndEditing() override;
    bool delegateShouldChange(size_t location, size_t length, const std::string& replacement) override;
    void textDidChange() override;
    void insertNewline() override;

private:
    // Shows or hides the label for the text.
    void updatePlaceholder();

    std::unique_ptr<PlaceholderLabel> _label;
};

// The controller of an edit box's native input: it makes, replaces and
// configures the input for the edit box's mode, flag and return type, puts
// it over the GL view while editing, and reports the input's begin, change
// and end to its owner. Text longer than the owner's maximum length is
// refused or cut, never reported. A password is always entered in a masked
// single-line input. Main thread only.
class UIEditBoxImplIOS_objc {
public:
    // A multi-line input at `frame`, reporting to `editBox`.
    UIEditBoxImplIOS_objc(const Rect& frame, EditBoxImplCommon* editBox);
    ~UIEditBoxImplIOS_objc();

    UIEditBoxImplIOS_objc(const UIEditBoxImplIOS_objc&) = delete;
    UIEditBoxImplIOS_objc& operator=(const UIEditBoxImplIOS_objc&) = delete;

    GXUITextInput* textInput() const { return _textInput.get(); }
    // Replaces the input, carrying text, colours, fonts and placeholder over.
    void setTextInput(std::unique_ptr<GXUITextInput> input);
    void createSingleLineTextField();
    void createMultiLineTextField();

    EditBoxImplCommon* editBox() const { return _editBox; }
    const Rect& frameRect() const { return _frameRect; }
    // The input flag in force (EditBox::InputFlag).
    int dataInputMode() const { return _dataInputMode; }
    int keyboardReturnType() const { return _keyboardReturnType; }
    bool isEditState() const { return _editState; }
    bool returnPressed() const { return _returnPressed; }

    // EditBox::InputMode: ANY a multi-line input, every other mode a
    // single-line one with its keyboard.
    void setInputMode(int mode);
    void setKeyboardType(int type);
    // EditBox::InputFlag.
    void setInputFlag(int flag);
    // EditBox::KeyboardReturnType.
    void setReturnType(int type);
    void setFont(const std::optional<TextInputFont>& font);
    void setTextColor(const std::optional<Color4B>& color);
    void setPlaceholderFont(const std::optional<TextInputFont>& font);
    void setPlaceholderTextColor(const std::optional<Color4B>& color);
    void setTextHorizontalAlignment(int alignment);
    void setText(const std::string& text);
    void setPlaceHolder(const std::string& placeholder);
    std::string text() const;
    std::string getDefaultFontName() const;
    void setVisible(bool visible);
    void updateFrame(const Rect& rect);

    // Puts the input over the GL view and gives it the keyboard.
    void openKeyboard();
    // Takes the keyboard away and the input off the view; a secure input
    // forgets its text.
    void closeKeyboard();
    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    void animationSelector();

    // Why the current edit ended.
    EditBoxDelegate::EditBoxEndAction getEndAction() const;

    // --- the inputs' delegate calls ---

    bool textFieldShouldBeginEditing(GXUISingleLineTextField* sender);
    bool textViewShouldBeginEditing(GXUIMultilineTextField* sender);
    bool textFieldShouldEndEditing(GXUISingleLineTextField* sender);
    bool textViewShouldEndEditing(GXUIMultilineTextField* sender);
    bool textFieldShouldReturn(GXUISingleLineTextField* sender);
    bool textFieldShouldChangeCharactersInRange(GXUISingleLineTextField* sender, size_t location, size_t length,
                                                const std::string& replacement);
    bool textViewShouldChangeTextInRange(GXUIMultilineTextField* sender, size_t location, size_t length,
                                         const std::string& replacement);
    void textChanged(GXUISingleLineTextField* sender);
    void textViewDidChange(GXUIMultilineTextField* sender);

private:
    bool shouldBeginEditing();
    bool shouldEndEditing(GXUITextInput* sender);
    bool shouldChange(GXUITextInput* sender, size_t location, size_t length, const std::string& replacement);
    void didChange(GXUITextInput* sender);
    // The text cut to the owner's maximum length.
    std::string withinMaxLength(const std::string& text) const;
    bool isPassword() const { return _dataInputMode == static_cast<int>(EditBox::InputFlag::PASSWORD); }

    std::unique_ptr<GXUITextInput> _textInput;
    EditBoxImplCommon* _editBox;
    Rect _frameRect;
    int _dataInputMode = static_cast<int>(EditBox::InputFlag::LOWERCASE_ALL_CHARACTERS);
    int _keyboardReturnType = static_cast<int>(EditBox::KeyboardReturnType::DEFAULT);
    bool _editState = false;
    bool _returnPressed = false;
};

// Helpers on UTF-8 text measured in UTF-16 units, as the platform's inputs
// count.
size_t utf16Length(const std::string& utf8);
// The longest start of `utf8` of at most `units` UTF-16 units that ends on
// a whole character.
std::string utf16Prefix(const std::string& utf8, size_t units);

}  // namespace ui
}  // namespace gx
