/*
 * Implements the text inputs behind an edit box and the controller that owns one of them. An input
 * keeps committed text apart from the composition of an input method; while it is first responder
 * it is the keyboard owner in TextInputRouter and receives typed text, deletions and marked text.
 * It asks its delegate before ordinary edits and tells it afterwards, and the single-line and
 * multi-line classes map these hooks to their own delegate calls. UIEditBoxImplIOS_objc is that
 * delegate: it holds text to the maximum length, counted in UTF-16 units, and passes begin, change
 * and end on to the EditBoxImplCommon. It also swaps the input for another kind when mode or flag
 * ask for it, carrying text and looks over.
 */
#include "ui/UIEditBoxImplIOS.h"

#include <cmath>

#include "foundation/Director.h"
#include "foundation/FontDefinition.h"
#include "foundation/Scheduler.h"
#include "platform/Device.h"
#include "platform/GLView.h"

namespace gx {
namespace ui {

namespace {

// What a secure input shows for each character.
const char* const kMaskCharacter = "\xE2\x80\xA2";
// The colour of placeholders unless set.
const Color4B kLightGrey(170, 170, 170, 255);

// Null while the director has no GL view; each caller tests the result before using it.
GXEAGLView* currentView()
{
    GLView* glview = Director::getInstance()->getOpenGLView();
    return glview ? glview->getEAGLView() : nullptr;
}

bool isLeadByte(unsigned char byte)
{
    // UTF-8 continuation bytes have the form 10xxxxxx; every other byte, plain ASCII included,
    // starts a character.
    return (byte & 0xC0) != 0x80;
}

// Where the last character of `utf8` starts.
size_t lastCharacterStart(const std::string& utf8)
{
    // Steps back over continuation bytes to the lead byte. For "a" followed by a two-byte
    // character the size is 3, the loop stops at i = 2 and the result is 1. Empty text gives 0.
    size_t i = utf8.size();
    while (i > 0 && !isLeadByte(static_cast<unsigned char>(utf8[i - 1])))
        --i;
    return i > 0 ? i - 1 : 0;
}

}  // namespace

// Counts what the text would take in UTF-16 without converting it. Characters of four UTF-8 bytes
// (lead byte from 0xF0) need a surrogate pair, so "a" plus an emoji is 5 bytes but 3 units. Range
// locations and the maximum length use this count.
size_t utf16Length(const std::string& utf8)
{
    size_t units = 0;
    for (unsigned char byte : utf8) {
        if (isLeadByte(byte))
            units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

// Returns the longest run of whole characters that fits into `units`. With 2 units, "a" plus an
// emoji gives just "a", since the emoji would bring the count to 3.
std::string utf16Prefix(const std::string& utf8, size_t units)
{
    size_t used = 0;
    size_t i = 0;
    while (i < utf8.size()) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        const size_t width = byte >= 0xF0 ? 2 : 1;
        if (used + width > units)
            break;
        used += width;
        ++i;
        // Takes the continuation bytes along, so the cut never falls inside a character.
        while (i < utf8.size() && !isLeadByte(static_cast<unsigned char>(utf8[i])))
            ++i;
    }
    return utf8.substr(0, i);
}

// --- GXUITextInput ---

GXUITextInput::GXUITextInput(const Rect& frame) : _frame(frame) {}

GXUITextInput::~GXUITextInput()
{
    // Leaves the router first, so that no keyboard event reaches a dying input. The derived part
    // is already destroyed here, so the delegate hooks can't be called; the view is told directly
    // instead of through resignFirstResponder().
    TextInputRouter::getInstance()->removeClient(this);
    if (_superview) {
        if (_firstResponder)
            _superview->resignFirstResponder();
        _superview->removeSubview(this);
    }
}

std::string GXUITextInput::gxui_text() const
{
    // A composition counts as text, so length checks and the placeholder see it too.
    return _text + _markedText;
}

void GXUITextInput::gxui_setText(const std::string& text)
{
    // Drops any composition and raises no textDidChange(). didChange() relies on that: it calls
    // this to shorten the text and would otherwise enter itself again.
    _text = text;
    _markedText.clear();
}

std::string GXUITextInput::displayedText() const
{
    const std::string text = gxui_text();
    if (!_secureTextEntry)
        return text;
    // One mask per character rather than per byte, so a two-byte letter shows a single bullet.
    std::string masked;
    for (unsigned char byte : text) {
        if (isLeadByte(byte))
            masked += kMaskCharacter;
    }
    return masked;
}

float GXUITextInput::textInset() const
{
    GLView* glview = Director::getInstance()->getOpenGLView();
    if (!glview)
        return 5.0f;
    // The inset of 5 follows the view's scale: with scaleX 1 and a content scale of 2 it becomes
    // 2.5. A content scale of zero or less counts as 1, which avoids the division by zero.
    const float scale = glview->getContentScaleFactor();
    return 5.0f * glview->getScaleX() / (scale > 0.0f ? scale : 1.0f);
}

Rect GXUITextInput::textRectForBounds(const Rect& bounds) const
{
    // The inset applies on all four sides: bounds of 100 x 30 with an inset of 5 leave 90 x 20.
    const float p = textInset();
    return Rect(bounds.origin.x + p, bounds.origin.y + p, bounds.size.width - 2.0f * p,
                bounds.size.height - 2.0f * p);
}

Rect GXUITextInput::editingRectForBounds(const Rect& bounds) const
{
    return textRectForBounds(bounds);
}

void GXUITextInput::addToView(GXEAGLView* view)
{
    // Adding to the same view again changes nothing, so a running edit goes on. Moving to another
    // view ends the edit first, and a null view only detaches.
    if (_superview == view)
        return;
    removeFromSuperview();
    _superview = view;
    if (view)
        view->addSubview(this);
}

void GXUITextInput::removeFromSuperview()
{
    // Has to come before _superview is cleared, as resigning tells that view to give up the
    // keyboard.
    if (_firstResponder)
        resignFirstResponder();
    if (_superview) {
        _superview->removeSubview(this);
        _superview = nullptr;
    }
}

// Takes the keyboard and returns whether this input has it. It fails without a superview, so
// addToView() has to come first, and when the delegate refuses.
bool GXUITextInput::becomeFirstResponder()
{
    if (_firstResponder)
        return true;
    if (!_superview)
        return false;
    // The former owner resigns before this delegate is asked, so the end of the old edit is
    // reported ahead of the start of the new one. The cast gives null for no owner and for owners
    // of another type, which are left alone here.
    TextInputRouter* router = TextInputRouter::getInstance();
    // Another input that has the keyboard gives it up first.
    if (auto* other = dynamic_cast<GXUITextInput*>(router->getKeyboardOwner()))
        other->resignFirstResponder();
    if (!delegateShouldBeginEditing())
        return false;
    _superview->becomeFirstResponder();
    router->addClient(this);
    router->setKeyboardOwner(this);
    _firstResponder = true;
    return true;
}

// Ends the edit unless the delegate refuses; on refusal the input stays first responder and keeps
// its place in the router. _resigning stops a second run when a delegate callback, such as one
// that closes the keyboard, calls back in here.
void GXUITextInput::resignFirstResponder()
{
    if (!_firstResponder || _resigning)
        return;
    // Kept in a local because a callback may remove the input from its superview, which clears
    // _superview, and the view must still be told below.
    GXEAGLView* view = _superview;
    _resigning = true;
    // A composition under way becomes text.
    if (!_markedText.empty()) {
        _text += _markedText;
        // Cleared before the notification, since didChange() reports nothing while marked text is
        // present.
        _markedText.clear();
        textDidChange();
    }
    const bool ended = delegateShouldEndEditing();
    _resigning = false;
    if (!ended)
        return;
    _firstResponder = false;
    TextInputRouter::getInstance()->removeClient(this);
    if (view)
        view->resignFirstResponder();
}

// Text goes in at the end only, so the range offered to the delegate is empty and starts at the
// length of _text. A refusal leaves the text as it was and raises no change.
void GXUITextInput::insertAtEnd(const std::string& text)
{
    if (!delegateShouldChange(utf16Length(_text), 0, text))
        return;
    _text += text;
    textDidChange();
}

void GXUITextInput::onInsertText(const char* text, size_t length)
{
    const std::string inserted(text, length);
    if (!_markedText.empty()) {
        // The input method committed its composition.
        _markedText.clear();
        // The commit isn't offered to delegateShouldChange(); didChange() cuts it to the maximum
        // length afterwards.
        _text += inserted;
        textDidChange();
        return;
    }
    // Only a newline that arrives alone counts as the Return key; within longer text it is
    // inserted like other characters.
    if (inserted == "\n") {
        insertNewline();
        return;
    }
    insertAtEnd(inserted);
}

void GXUITextInput::onDeleteBackward()
{
    // A composition is dropped as a whole, and the committed text before it stays untouched.
    if (!_markedText.empty()) {
        _markedText.clear();
        textDidChange();
        return;
    }
    if (_text.empty())
        return;
    // Removes a whole character, whatever its byte count. For "a" plus an emoji, start is 1 and
    // units is 2, so the delegate is asked about location 3 - 2 = 1 and length 2.
    const size_t start = lastCharacterStart(_text);
    const size_t units = utf16Length(_text.substr(start));
    if (!delegateShouldChange(utf16Length(_text) - units, units, std::string()))
        return;
    _text.erase(start);
    textDidChange();
}

void GXUITextInput::onMarkedText(const char* text, size_t length)
{
    // Replaces the whole composition each time. An empty one ends it, and the change is then
    // reported as ordinary text.
    _markedText.assign(text, length);
    textDidChange();
}

// --- GXUISingleLineTextField ---

GXUISingleLineTextField::GXUISingleLineTextField(const Rect& frame) : GXUITextInput(frame) {}

Rect GXUISingleLineTextField::drawPlaceholderInRect(const Rect& rect, float placeholderHeight) const
{
    // Centres the placeholder vertically, rounded up to whole units: a height of 15 in a rectangle
    // of 30 moves down by 8. One taller than the rectangle starts at its top.
    float down = (rect.size.height - placeholderHeight) / 2.0f;
    down = down > 0.0f ? std::ceil(down) : 0.0f;
    return Rect(rect.origin.x, rect.origin.y + down, rect.size.width, rect.size.height);
}

bool GXUISingleLineTextField::delegateShouldBeginEditing()
{
    // Without a delegate nothing is refused; the same holds for ending and changing below.
    return !_delegate || _delegate->textFieldShouldBeginEditing(this);
}

bool GXUISingleLineTextField::delegateShouldEndEditing()
{
    return !_delegate || _delegate->textFieldShouldEndEditing(this);
}

bool GXUISingleLineTextField::delegateShouldChange(size_t location, size_t length, const std::string& replacement)
{
    return !_delegate || _delegate->textFieldShouldChangeCharactersInRange(this, location, length, replacement);
}

void GXUISingleLineTextField::textDidChange()
{
    if (_delegate)
        _delegate->textChanged(this);
}

void GXUISingleLineTextField::insertNewline()
{
    // Return adds no text to a single line. The delegate ends the edit itself, so its answer isn't
    // needed.
    if (_delegate)
        _delegate->textFieldShouldReturn(this);
}

// --- GXUIMultilineTextField ---

GXUIMultilineTextField::GXUIMultilineTextField(const Rect& frame) : GXUITextInput(frame) {}

// Makes the label on first use, with the input's font of that moment. It starts invisible and
// without height; gxui_setPlaceholder() measures it, and updatePlaceholder() or drawRect() reveals
// it.
GXUIMultilineTextField::PlaceholderLabel& GXUIMultilineTextField::placeHolderLabel()
{
    if (!_label) {
        const float p = textInset();
        _label = std::make_unique<PlaceholderLabel>();
        _label->frame = Rect(p, p, bounds().size.width - 2.0f * p, 0.0f);
        _label->font = _font;
        _label->textColor = kLightGrey;
        _label->alpha = 0.0f;
    }
    return *_label;
}

void GXUIMultilineTextField::gxui_setText(const std::string& text)
{
    GXUITextInput::gxui_setText(text);
    // The base setter raises no change notification, so the placeholder has to be brought up to
    // date here.
    updatePlaceholder();
}

void GXUIMultilineTextField::gxui_setFont(const std::optional<TextInputFont>& font)
{
    GXUITextInput::gxui_setFont(font);
}

void GXUIMultilineTextField::gxui_setPlaceholder(const std::string& placeholder)
{
    PlaceholderLabel& label = placeHolderLabel();
    label.text = placeholder;
    // Sized to fit: as high as the text wrapped at the label's width.
    label.frame.size.height = 0.0f;
    if (!placeholder.empty()) {
        FontDefinition definition;
        if (label.font) {
            definition.fontName = label.font->name;
            definition.fontSize = static_cast<int32_t>(label.font->size);
        }
        definition.dimensions = Size(label.frame.size.width, 0.0f);
        // The text is rendered only to learn its height. An empty placeholder or a null bitmap
        // leaves the height at 0.
        int width = 0;
        int height = 0;
        bool premultiplied = false;
        const Data bitmap = Device::getTextureDataForText(placeholder.c_str(), definition, Device::AlignCode::TOP_LEFT,
                                                          width, height, premultiplied);
        if (!bitmap.isNull())
            label.frame.size.height = static_cast<float>(height);
    }
}

std::optional<Color4B> GXUIMultilineTextField::gxui_placeholderTextColor() const
{
    // Asking doesn't create the label. The empty result lets setTextInput() fall back to its own
    // default colour.
    if (!_label)
        return std::nullopt;
    return _label->textColor;
}

void GXUIMultilineTextField::gxui_setPlaceholderTextColor(const std::optional<Color4B>& color)
{
    placeHolderLabel().textColor = color.value_or(kLightGrey);
}

std::optional<TextInputFont> GXUIMultilineTextField::gxui_placeholderFont() const
{
    return _label ? _label->font : std::nullopt;
}

void GXUIMultilineTextField::gxui_setPlaceholderFont(const std::optional<TextInputFont>& font)
{
    placeHolderLabel().font = font;
}

void GXUIMultilineTextField::updatePlaceholder()
{
    // Any text hides the placeholder, a composition included, so it goes with the first composed
    // character.
    if (_label && !_label->text.empty())
        _label->alpha = gxui_text().empty() ? 1.0f : 0.0f;
}

void GXUIMultilineTextField::drawRect()
{
    // gxui_setPlaceholder() doesn't touch alpha, so a placeholder given to an input that is
    // already empty becomes visible here.
    if (_label && gxui_text().empty() && !_label->text.empty())
        _label->alpha = 1.0f;
}

bool GXUIMultilineTextField::delegateShouldBeginEditing()
{
    return !_delegate || _delegate->textViewShouldBeginEditing(this);
}

bool GXUIMultilineTextField::delegateShouldEndEditing()
{
    return !_delegate || _delegate->textViewShouldEndEditing(this);
}

bool GXUIMultilineTextField::delegateShouldChange(size_t location, size_t length, const std::string& replacement)
{
    return !_delegate || _delegate->textViewShouldChangeTextInRange(this, location, length, replacement);
}

void GXUIMultilineTextField::textDidChange()
{
    // The delegate comes first because it may shorten the text; the placeholder is then judged by
    // what is left.
    if (_delegate)
        _delegate->textViewDidChange(this);
    updatePlaceholder();
}

void GXUIMultilineTextField::insertNewline()
{
    // Return is ordinary text here and passes the same length check as typed characters.
    insertAtEnd("\n");
}

// --- UIEditBoxImplIOS_objc ---

UIEditBoxImplIOS_objc::UIEditBoxImplIOS_objc(const Rect& frame, EditBoxImplCommon* editBox)
    : _editBox(editBox), _frameRect(frame)
{
    // The setters use _textInput without testing it, so an input must exist from construction on.
    createMultiLineTextField();
}

UIEditBoxImplIOS_objc::~UIEditBoxImplIOS_objc()
{
    // If an edit is still running, this ends it and reports the end to _editBox, which must
    // therefore be valid or null at this point.
    setTextInput(nullptr);
}

// Replaces the input. The new one is first filled from the old, then the old one ends its edit
// while it is still _textInput, so its last callbacks find the state they expect; only then does
// the new one take over. A null input just removes the current one.
void UIEditBoxImplIOS_objc::setTextInput(std::unique_ptr<GXUITextInput> input)
{
    if (input && input.get() == _textInput.get())
        return;
    GXUITextInput* current = _textInput.get();
    if (input) {
        // A new input stays hidden until setVisible() shows it.
        input->setHidden(true);
        input->setReturnKeyType(UIReturnKeyDefault);
        input->gxui_setDelegate(this);
        input->gxui_setTextColor(current && current->gxui_textColor() ? current->gxui_textColor()
                                                                       : std::optional<Color4B>(Color4B::WHITE));
        // A composition under way comes over as text: it is held to the
        // maximum length as committed text is.
        input->gxui_setText(current ? withinMaxLength(current->gxui_text()) : std::string());
        input->gxui_setPlaceholder(current ? current->gxui_placeholder() : std::string());
        std::optional<TextInputFont> font = current ? current->gxui_font() : std::nullopt;
        // Without an earlier font the size follows the frame: a height of 30 gives 20.
        if (!font)
            font = TextInputFont{std::string(), _frameRect.size.height * 2.0f / 3.0f};
        input->gxui_setFont(font);
        std::optional<TextInputFont> placeholderFont = current ? current->gxui_placeholderFont() : std::nullopt;
        input->gxui_setPlaceholderFont(placeholderFont ? placeholderFont : input->gxui_font());
        std::optional<Color4B> placeholderColor = current ? current->gxui_placeholderTextColor() : std::nullopt;
        input->gxui_setPlaceholderTextColor(placeholderColor ? placeholderColor : std::optional<Color4B>(kLightGrey));
    }
    if (current) {
        current->resignFirstResponder();
        current->removeFromSuperview();
    }
    // The old input goes when the new one takes its place.
    std::unique_ptr<GXUITextInput> old = std::move(_textInput);
    _textInput = std::move(input);
    old.reset();
    // Flag and return type are kept in members, so they survive the swap and are applied again.
    // The password flag may swap a multi-line input for a single-line one inside setInputFlag();
    // setReturnType() then acts on that newer input.
    if (_textInput) {
        setInputFlag(_dataInputMode);
        setReturnType(_keyboardReturnType);
    }
}

void UIEditBoxImplIOS_objc::createSingleLineTextField()
{
    setTextInput(std::make_unique<GXUISingleLineTextField>(_frameRect));
}

void UIEditBoxImplIOS_objc::createMultiLineTextField()
{
    setTextInput(std::make_unique<GXUIMultilineTextField>(_frameRect));
}

void UIEditBoxImplIOS_objc::setInputMode(int mode)
{
    // EditBox::InputMode to the keyboard it asks for.
    static const int kKeyboards[] = {UIKeyboardTypeDefault,     UIKeyboardTypeEmailAddress, UIKeyboardTypeDecimalPad,
                                     UIKeyboardTypePhonePad,    UIKeyboardTypeURL,          UIKeyboardTypeDecimalPad,
                                     UIKeyboardTypeDefault};
    // ANY is the mode that asks for several lines. With the password flag set, the new multi-line
    // input is at once replaced by a single-line one, as setTextInput() applies the flag again.
    if (mode == static_cast<int>(EditBox::InputMode::ANY)) {
        if (!dynamic_cast<GXUIMultilineTextField*>(_textInput.get()))
            createMultiLineTextField();
        setKeyboardType(UIKeyboardTypeDefault);
        return;
    }
    if (!dynamic_cast<GXUISingleLineTextField*>(_textInput.get()))
        createSingleLineTextField();
    // The table is indexed by the mode's number, so its order must match the enum: mode 3 picks
    // the phone pad. Numbers outside 1 to 6 get the default keyboard. This follows the swap
    // because setTextInput() doesn't carry the keyboard type over.
    setKeyboardType(mode > 0 && mode <= 6 ? kKeyboards[mode] : UIKeyboardTypeDefault);
}

void UIEditBoxImplIOS_objc::setKeyboardType(int type)
{
    _textInput->setKeyboardType(type);
}

void UIEditBoxImplIOS_objc::setInputFlag(int flag)
{
    // Stored before anything else, because the swap below reads it back through setTextInput().
    _dataInputMode = flag;
    // Masking is turned off first and only PASSWORD turns it on, so changing to another flag shows
    // the text again.
    _textInput->gxui_setSecureTextEntry(false);
    switch (static_cast<EditBox::InputFlag>(flag)) {
    case EditBox::InputFlag::PASSWORD:
        // A multi-line input would show the password: passwords are always
        // entered in a masked single-line input.
        if (!dynamic_cast<GXUISingleLineTextField*>(_textInput.get())) {
            createSingleLineTextField();  // applies the flag again
            return;
        }
        _textInput->gxui_setSecureTextEntry(true);
        break;
    case EditBox::InputFlag::SENSITIVE:
        _textInput->setAutocorrectionType(1);
        break;
    case EditBox::InputFlag::INITIAL_CAPS_WORD:
        _textInput->setAutocapitalizationType(1);
        break;
    case EditBox::InputFlag::INITIAL_CAPS_SENTENCE:
        _textInput->setAutocapitalizationType(2);
        break;
    case EditBox::InputFlag::INITIAL_CAPS_ALL_CHARACTERS:
        _textInput->setAutocapitalizationType(3);
        break;
    case EditBox::InputFlag::LOWERCASE_ALL_CHARACTERS:
        _textInput->setAutocapitalizationType(0);
        break;
    }
}

void UIEditBoxImplIOS_objc::setReturnType(int type)
{
    // Also kept for getEndAction(), which derives the reported action from it. Types without a
    // case get the default key.
    _keyboardReturnType = type;
    int key = UIReturnKeyDefault;
    switch (static_cast<EditBox::KeyboardReturnType>(type)) {
    case EditBox::KeyboardReturnType::DONE:
        key = UIReturnKeyDone;
        break;
    case EditBox::KeyboardReturnType::SEND:
        key = UIReturnKeySend;
        break;
    case EditBox::KeyboardReturnType::SEARCH:
        key = UIReturnKeySearch;
        break;
    case EditBox::KeyboardReturnType::GO:
        key = UIReturnKeyGo;
        break;
    case EditBox::KeyboardReturnType::NEXT:
        key = UIReturnKeyNext;
        break;
    default:
        break;
    }
    _textInput->setReturnKeyType(key);
}

void UIEditBoxImplIOS_objc::setFont(const std::optional<TextInputFont>& font)
{
    _textInput->gxui_setFont(font);
}

void UIEditBoxImplIOS_objc::setTextColor(const std::optional<Color4B>& color)
{
    _textInput->gxui_setTextColor(color);
}

void UIEditBoxImplIOS_objc::setPlaceholderFont(const std::optional<TextInputFont>& font)
{
    _textInput->gxui_setPlaceholderFont(font);
}

void UIEditBoxImplIOS_objc::setPlaceholderTextColor(const std::optional<Color4B>& color)
{
    _textInput->gxui_setPlaceholderTextColor(color);
}

void UIEditBoxImplIOS_objc::setTextHorizontalAlignment(int alignment)
{
    _textInput->gxui_setTextHorizontalAlignment(alignment);
}

void UIEditBoxImplIOS_objc::setText(const std::string& text)
{
    // Raises no change report, so text set by the program isn't sent back to the edit box.
    _textInput->gxui_setText(text);
}

void UIEditBoxImplIOS_objc::setPlaceHolder(const std::string& placeholder)
{
    _textInput->gxui_setPlaceholder(placeholder);
}

std::string UIEditBoxImplIOS_objc::text() const
{
    // A composition under way is part of the result.
    return _textInput ? _textInput->gxui_text() : std::string();
}

std::string UIEditBoxImplIOS_objc::getDefaultFontName() const
{
    const std::optional<TextInputFont>& font = _textInput->gxui_font();
    return font ? font->name : std::string();
}

void UIEditBoxImplIOS_objc::setVisible(bool visible)
{
    _textInput->setHidden(!visible);
}

void UIEditBoxImplIOS_objc::updateFrame(const Rect& rect)
{
    // Inputs made later take the new frame too.
    _frameRect = rect;
    _textInput->setFrame(rect);
}

void UIEditBoxImplIOS_objc::openKeyboard()
{
    GXEAGLView* view = currentView();
    if (!view)
        return;
    // Has to come first: an input without a superview can't become first responder.
    _textInput->addToView(view);
    _textInput->becomeFirstResponder();
}

void UIEditBoxImplIOS_objc::closeKeyboard()
{
    // Resigning reports the final text through shouldEndEditing(), so it must come before the
    // input is cleared below.
    _textInput->resignFirstResponder();
    _textInput->removeFromSuperview();
    // The owner has had the text; the input keeps no copy of a password.
    if (_textInput->gxui_secureTextEntry())
        _textInput->gxui_setText(std::string());
}

void UIEditBoxImplIOS_objc::doAnimationWhenKeyboardMoveWithDuration(float duration, float distance)
{
    if (GXEAGLView* view = currentView())
        view->doAnimationWhenKeyboardMoveWithDuration(duration, distance);
}

void UIEditBoxImplIOS_objc::animationSelector()
{
    if (GXEAGLView* view = currentView())
        view->doAnimationWhenAnotherEditBeClicked();
}

EditBoxDelegate::EditBoxEndAction UIEditBoxImplIOS_objc::getEndAction() const
{
    using Action = EditBoxDelegate::EditBoxEndAction;
    // Only an edit ended by Return has an action: NEXT then gives TAB_TO_NEXT, GO and SEND give
    // RETURN. Other types, DONE among them, give UNKNOWN even after Return.
    if (!_returnPressed)
        return Action::UNKNOWN;
    switch (static_cast<EditBox::KeyboardReturnType>(_keyboardReturnType)) {
    case EditBox::KeyboardReturnType::NEXT:
        return Action::TAB_TO_NEXT;
    case EditBox::KeyboardReturnType::GO:
    case EditBox::KeyboardReturnType::SEND:
        return Action::RETURN;
    default:
        return Action::UNKNOWN;
    }
}

// --- the inputs' delegate calls ---

bool UIEditBoxImplIOS_objc::shouldBeginEditing()
{
    _editState = true;
    // Forgets the Return of an earlier edit, which would otherwise be reported as the end action
    // of this one.
    _returnPressed = false;
    GXEAGLView* view = currentView();
    if (view && view->isKeyboardShown()) {
        // The view's shift for the field edited before is redone once this
        // edit has begun; the controller may be gone by then.
        Director::getInstance()->getScheduler()->performFunctionInGxThread([] {
            if (GXEAGLView* shown = currentView())
                shown->doAnimationWhenAnotherEditBeClicked();
        });
    }
    if (_editBox)
        _editBox->editBoxEditingDidBegin();
    return true;
}

bool UIEditBoxImplIOS_objc::shouldEndEditing(GXUITextInput* sender)
{
    // Cleared before the edit box is called, so that its callback already finds the edit over.
    _editState = false;
    // The input is shortened along with the reported text, so both hold the same string. The
    // answer is always true: this controller never keeps an input from resigning.
    const std::string text = withinMaxLength(sender->gxui_text());
    if (text != sender->gxui_text())
        sender->gxui_setText(text);
    if (_editBox)
        _editBox->editBoxEditingDidEnd(text, getEndAction());
    return true;
}

bool UIEditBoxImplIOS_objc::textFieldShouldBeginEditing(GXUISingleLineTextField* /*sender*/)
{
    return shouldBeginEditing();
}

bool UIEditBoxImplIOS_objc::textViewShouldBeginEditing(GXUIMultilineTextField* /*sender*/)
{
    return shouldBeginEditing();
}

bool UIEditBoxImplIOS_objc::textFieldShouldEndEditing(GXUISingleLineTextField* sender)
{
    return shouldEndEditing(sender);
}

bool UIEditBoxImplIOS_objc::textViewShouldEndEditing(GXUIMultilineTextField* sender)
{
    if (_editBox)
        _editBox->refreshInactiveText();
    return shouldEndEditing(sender);
}

bool UIEditBoxImplIOS_objc::textFieldShouldReturn(GXUISingleLineTextField* sender)
{
    if (sender == _textInput.get()) {
        // Set before resigning, because the end report made during resignFirstResponder() reads it
        // in getEndAction().
        _returnPressed = true;
        sender->resignFirstResponder();
    }
    return false;
}

bool UIEditBoxImplIOS_objc::shouldChange(GXUITextInput* sender, size_t location, size_t length,
                                         const std::string& replacement)
{
    // A negative maximum, or no edit box, means no limit.
    const int maxLength = _editBox ? _editBox->getMaxLength() : -1;
    if (maxLength < 0)
        return true;
    const size_t current = utf16Length(sender->gxui_text());
    // Refuses ranges beyond the text, which also keeps the unsigned subtraction below from
    // wrapping. With a maximum of 5 and 4 units present, replacing 1 unit by 2 gives 5 and is
    // allowed; by 3 gives 6 and is refused.
    if (location + length > current)
        return false;
    return current - length + utf16Length(replacement) <= static_cast<size_t>(maxLength);
}

bool UIEditBoxImplIOS_objc::textFieldShouldChangeCharactersInRange(GXUISingleLineTextField* sender, size_t location,
                                                                    size_t length, const std::string& replacement)
{
    return shouldChange(sender, location, length, replacement);
}

bool UIEditBoxImplIOS_objc::textViewShouldChangeTextInRange(GXUIMultilineTextField* sender, size_t location,
                                                             size_t length, const std::string& replacement)
{
    return shouldChange(sender, location, length, replacement);
}

std::string UIEditBoxImplIOS_objc::withinMaxLength(const std::string& text) const
{
    // Text that fits comes back unchanged. With a maximum of 3, "ab" plus an emoji takes 4 units
    // and is cut to "ab".
    const int maxLength = _editBox ? _editBox->getMaxLength() : -1;
    if (maxLength < 0 || utf16Length(text) <= static_cast<size_t>(maxLength))
        return text;
    // Cut on a whole character, never inside one.
    return utf16Prefix(text, static_cast<size_t>(maxLength));
}

void UIEditBoxImplIOS_objc::didChange(GXUITextInput* sender)
{
    // Nothing is reported while an input method composes.
    if (sender->hasMarkedText())
        return;
    // Catches text that shouldChange() never saw, such as a committed composition. Waiting for the
    // composition to end matters here, since gxui_setText() would discard it.
    const std::string text = withinMaxLength(sender->gxui_text());
    if (text != sender->gxui_text())
        sender->gxui_setText(text);
    if (_editBox)
        _editBox->editBoxEditingChanged(text);
}

void UIEditBoxImplIOS_objc::textChanged(GXUISingleLineTextField* sender)
{
    didChange(sender);
}

void UIEditBoxImplIOS_objc::textViewDidChange(GXUIMultilineTextField* sender)
{
    didChange(sender);
}

}  // namespace ui
}  // namespace gx
