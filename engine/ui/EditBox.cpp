/*
 * Passes a platform input's reports on to the edit box's delegate first and its script handler
 * second. New text is stored before anyone is told, so getText is already current inside the
 * callbacks. Once the edit box is detached, reports still update the text but reach nobody.
 */
#include "ui/EditBox.h"

#include "foundation/ScriptBridge.h"

namespace gx {
namespace ui {

void EditBoxImplCommon::sendScriptEvent(const char* name)
{
    if (!_editBox || _editBox->getScriptEditBoxHandler() == 0)
        return;
    if (!ScriptBridgeRegistry::getInstance()->getScriptEngine())
        return;
    // The data lives on the stack, so the event is valid only during the sendEvent call.
    ScriptCommonEventData data{_editBox->getScriptEditBoxHandler(), name, _editBox};
    ScriptEvent event{ScriptEventType::COMMON, &data};
    ScriptBridgeRegistry::sendEvent(&event);
}

void EditBoxImplCommon::editBoxEditingDidBegin()
{
    if (_editBox && _editBox->getDelegate())
        _editBox->getDelegate()->editBoxEditingDidBegin(_editBox);
    sendScriptEvent("began");
}

void EditBoxImplCommon::editBoxEditingDidEnd(const std::string& text, EditBoxDelegate::EditBoxEndAction action)
{
    _text = text;
    if (_editBox) {
        if (EditBoxDelegate* delegate = _editBox->getDelegate()) {
            delegate->editBoxEditingDidEndWithAction(_editBox, action);
            delegate->editBoxEditingDidEnd(_editBox);
            delegate->editBoxReturn(_editBox);
        }
    }
    // sendScriptEvent checks _editBox afresh each time, so a detach during the delegate's calls
    // silences both events.
    sendScriptEvent("ended");
    sendScriptEvent("return");
    // A delegate may have let the edit box go.
    if (_editBox)
        onEndEditing(_text);
}

void EditBoxImplCommon::editBoxEditingChanged(const std::string& text)
{
    _text = text;
    if (_editBox && _editBox->getDelegate())
        _editBox->getDelegate()->editBoxTextChanged(_editBox, text);
    sendScriptEvent("changed");
}

}  // namespace ui
}  // namespace gx
