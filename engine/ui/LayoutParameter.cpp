/*
 * Creates and copies the layout parameters widgets carry. Each create goes through
 * autoreleasedOrNull. Cloning is split in two virtual steps, so one clone method serves the base
 * and both derived kinds: the first step makes an empty object of the right class, the second
 * fills it from the source.
 */
#include "ui/LayoutParameter.h"

#include <new>

namespace gx {
namespace ui {

const Margin Margin::ZERO = Margin(0.0f, 0.0f, 0.0f, 0.0f);

// --- LayoutParameter ---

LayoutParameter* LayoutParameter::create()
{
    // The nothrow form yields null instead of throwing, and the second argument passes that
    // outcome on.
    auto* parameter = new (std::nothrow) LayoutParameter();
    return autoreleasedOrNull(parameter, parameter != nullptr);
}

LayoutParameter::~LayoutParameter() = default;

LayoutParameter* LayoutParameter::clone()
{
    LayoutParameter* clone = createCloneInstance();
    if (clone)
        clone->copyProperties(this);
    return clone;
}

LayoutParameter* LayoutParameter::createCloneInstance()
{
    return LayoutParameter::create();
}

// The model must not be null. The type is not copied, because the constructor of each class has
// already set it.
void LayoutParameter::copyProperties(LayoutParameter* model)
{
    _margin = model->_margin;
}

// --- LinearLayoutParameter ---

LinearLayoutParameter::LinearLayoutParameter()
{
    _layoutParameterType = Type::LINEAR;
}

LinearLayoutParameter::~LinearLayoutParameter() = default;

LinearLayoutParameter* LinearLayoutParameter::create()
{
    auto* parameter = new (std::nothrow) LinearLayoutParameter();
    return autoreleasedOrNull(parameter, parameter != nullptr);
}

LayoutParameter* LinearLayoutParameter::createCloneInstance()
{
    return LinearLayoutParameter::create();
}

void LinearLayoutParameter::copyProperties(LayoutParameter* model)
{
    LayoutParameter::copyProperties(model);
    // A model of another kind still gives its margin, but the gravity here stays as it was.
    if (auto* linear = dynamic_cast<LinearLayoutParameter*>(model))
        _linearGravity = linear->_linearGravity;
}

// --- RelativeLayoutParameter ---

RelativeLayoutParameter::RelativeLayoutParameter()
{
    _layoutParameterType = Type::RELATIVE;
}

RelativeLayoutParameter::~RelativeLayoutParameter() = default;

RelativeLayoutParameter* RelativeLayoutParameter::create()
{
    auto* parameter = new (std::nothrow) RelativeLayoutParameter();
    return autoreleasedOrNull(parameter, parameter != nullptr);
}

LayoutParameter* RelativeLayoutParameter::createCloneInstance()
{
    return RelativeLayoutParameter::create();
}

void RelativeLayoutParameter::copyProperties(LayoutParameter* model)
{
    LayoutParameter::copyProperties(model);
    // The `_put` flag is left out, since it belongs to a layout pass and not to the settings.
    if (auto* relative = dynamic_cast<RelativeLayoutParameter*>(model)) {
        _relativeAlign = relative->_relativeAlign;
        _relativeWidgetName = relative->_relativeWidgetName;
        _relativeLayoutName = relative->_relativeLayoutName;
    }
}

}  // namespace ui
}  // namespace gx
