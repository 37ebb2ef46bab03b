/*
 * Arranges, draws, clips and moves focus among the children of a container widget. Changes to
 * children, size or layout type only set _doLayoutDirty; the next visit() then runs a layout
 * manager chosen by _layoutType and draws the node, plain or inside a stencil or scissor clip.
 * Backgrounds are protected children with negative local order, so they lie behind the layout's
 * own drawing, and their settings are stored in members so that they can be given before the nodes
 * exist. Focus search runs recursively through nested layouts, which use _isFocusPassing to tell
 * each other that focus is being handed over.
 */
#include "ui/Layout.h"

#include <GLES2/gl2.h>

#include <cfloat>
#include <new>

#include "foundation/Director.h"
#include "foundation/ObjectFactory.h"
#include "foundation/ScriptBridge.h"
#include "platform/GLView.h"
#include "renderer/Renderer.h"
#include "renderer/StencilStateManager.h"
#include "scene/DrawNode.h"
#include "scene/Layer.h"
#include "ui/Scale9Sprite.h"

namespace gx {
namespace ui {

namespace {

// Gives the object factory a plain function to point at, and goes through create() so that objects
// made by name get the same init as those made in code.
Ref* createLayout()
{
    return Layout::create();
}

}  // namespace

// Registered with the object factory when the program starts.
extern "C" const ObjectFactory::TInfo gx_ui_Layout_registration("Layout", &createLayout);

Layout::Layout() : _stencilStateManager(new StencilStateManager()) {}

// The two clipping helpers are owned differently: the stencil node is reference counted, so only
// the reference taken by retain() in setClippingEnabled is given back, while the state manager
// belongs to this object alone and is deleted.
Layout::~Layout()
{
    if (_clippingStencil) {
        _clippingStencil->release();
        _clippingStencil = nullptr;
    }
    delete _stencilStateManager;
}

Layout* Layout::create()
{
    // With nothrow a failed allocation gives null instead of an exception, and the && below then
    // keeps init() from being called on it.
    auto* layout = new (std::nothrow) Layout();
    return autoreleasedOrNull(layout, layout && layout->init());
}

bool Layout::init()
{
    if (!Widget::init())
        return false;
    ignoreContentAdaptWithSize(false);
    setContentSize(Size::ZERO);
    setAnchorPoint(Vec2::ZERO);
    // A starting value only: passFocusToChild lets findProperSearchingFunctor replace it with the
    // nearest or the farthest search before each use.
    onPassFocusToChild = [this](FocusDirection direction, Widget* base) {
        return findNearestChildWidgetIndex(direction, base);
    };
    return true;
}

std::string Layout::getDescription() const
{
    return "Layout";
}

// --- children ---

void Layout::addChild(Node* child, int localZOrder, int tag)
{
    // The parameter is supplied before the base class takes the child, so a widget already has one
    // of the right kind when it joins _children. Nodes that are not widgets are accepted too, but
    // get no parameter.
    if (auto* widget = dynamic_cast<Widget*>(child))
        supplyTheLayoutParameterLackToChild(widget);
    // Children share the layout's global order, which is also the order given to the clipping
    // commands that have to enclose their drawing.
    child->setGlobalZOrder(_globalZOrder);
    Widget::addChild(child, localZOrder, tag);
    _doLayoutDirty = true;
}

void Layout::addChild(Node* child, int localZOrder, const std::string& name)
{
    if (auto* widget = dynamic_cast<Widget*>(child))
        supplyTheLayoutParameterLackToChild(widget);
    child->setGlobalZOrder(_globalZOrder);
    Widget::addChild(child, localZOrder, name);
    _doLayoutDirty = true;
}

void Layout::removeChild(Node* child, bool cleanup)
{
    // The siblings left behind may have to close the gap, so the positions are worked out again on
    // the next visit.
    Widget::removeChild(child, cleanup);
    _doLayoutDirty = true;
}

void Layout::removeAllChildren()
{
    Widget::removeAllChildren();
    _doLayoutDirty = true;
}

void Layout::removeAllChildrenWithCleanup(bool cleanup)
{
    Widget::removeAllChildrenWithCleanup(cleanup);
    _doLayoutDirty = true;
}

// The casts give null both for a missing parameter and for one of another kind, so either case
// gets a fresh default. A parameter that already fits is left alone and keeps its margins and
// other settings.
void Layout::supplyTheLayoutParameterLackToChild(Widget* child)
{
    switch (_layoutType) {
    case Type::HORIZONTAL:
    case Type::VERTICAL:
        if (!dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter()))
            child->setLayoutParameter(LinearLayoutParameter::create());
        break;
    case Type::RELATIVE:
        if (!dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter()))
            child->setLayoutParameter(RelativeLayoutParameter::create());
        break;
    // Absolute layouts run no manager, so whatever parameter the child has can stay.
    case Type::ABSOLUTE:
        break;
    }
}

// --- layout ---

void Layout::setLayoutType(Type type)
{
    _layoutType = type;
    // Children added under the former type may carry no parameter, or one the new manager cannot
    // use, so they are brought into line here before the next layout pass.
    for (Node* child : _children) {
        if (auto* widget = dynamic_cast<Widget*>(child))
            supplyTheLayoutParameterLackToChild(widget);
    }
    _doLayoutDirty = true;
}

void Layout::requestDoLayout()
{
    _doLayoutDirty = true;
}

// Lays out at once instead of waiting for visit(), for callers that need the final child positions
// now. The request comes first because doLayout() returns early when nothing is marked dirty.
void Layout::forceDoLayout()
{
    requestDoLayout();
    doLayout();
}

void Layout::doLayout()
{
    if (!_doLayoutDirty)
        return;
    // Sorting comes before the manager runs, so that it meets the children in their drawing order.
    sortAllChildren();
    if (LayoutManager* manager = createLayoutManager())
        manager->doLayout(this);
    // Cleared last, so requests raised while the manager moves children are absorbed by this pass
    // and do not cause another one on the next visit.
    _doLayoutDirty = false;
}

// Returns null for absolute layouts; doLayout() then just sorts the children and leaves them where
// they were put.
LayoutManager* Layout::createLayoutManager()
{
    switch (_layoutType) {
    case Type::VERTICAL:
        return LinearVerticalLayoutManager::create();
    case Type::HORIZONTAL:
        return LinearHorizontalLayoutManager::create();
    case Type::RELATIVE:
        return RelativeLayoutManager::create();
    case Type::ABSOLUTE:
        break;
    }
    return nullptr;
}

// Brings everything derived from the content size up to date: the stencil shape, the cached
// clipping rectangle, the child positions and the backgrounds. An unsliced image is only centred
// again and keeps its own size, while a sliced one is stretched. For a size of 200 by 100 the
// image is centred at (100, 50).
void Layout::onSizeChanged()
{
    Widget::onSizeChanged();
    setStencilClippingSize(_contentSize);
    _doLayoutDirty = true;
    _clippingRectDirty = true;
    if (_backGroundImage) {
        _backGroundImage->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
        if (_backGroundScale9Enabled)
            _backGroundImage->setPreferredSize(_contentSize);
    }
    if (_colorRender)
        _colorRender->setContentSize(_contentSize);
    if (_gradientRender)
        _gradientRender->setContentSize(_contentSize);
}

// --- background ---

void Layout::addBackGroundImage()
{
    _backGroundImage = Scale9Sprite::create();
    _backGroundImage->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
    // Local order -1 puts the image above the colour or gradient, which use -2, and still behind
    // the layout's own drawing.
    addProtectedChild(_backGroundImage, -1, -1);
    _backGroundImage->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
}

void Layout::setBackGroundImage(const std::string& fileName, TextureResType texType)
{
    // An empty name leaves the present image and the stored name untouched.
    // setBackGroundImageScale9Enabled and copySpecialProperties depend on this, as they pass on a
    // stored name that may never have been set.
    if (fileName.empty())
        return;
    if (!_backGroundImage) {
        addBackGroundImage();
        _backGroundImage->setRenderingType(_backGroundScale9Enabled ? Scale9Sprite::RenderingType::SLICE
                                                                    : Scale9Sprite::RenderingType::SIMPLE);
    }
    _backGroundImageFileName = fileName;
    _bgImageTexType = texType;
    if (texType == TextureResType::LOCAL)
        _backGroundImage->initWithFile(fileName);
    else
        _backGroundImage->initWithSpriteFrameName(fileName);
    // Kept so that setBackGroundImageScale9Enabled can go back to this size when slicing is
    // switched off. It has to be read before the preferred size is set below.
    _backGroundImageTextureSize = _backGroundImage->getContentSize();
    _backGroundImage->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
    _backGroundImage->setPreferredSize(_backGroundScale9Enabled ? _contentSize : _backGroundImageTextureSize);
    // Colour and opacity may have been chosen before there was a sprite, so the stored values are
    // applied here.
    _backGroundImage->setColor(_backGroundImageColor);
    _backGroundImage->setOpacity(_backGroundImageOpacity);
}

void Layout::setBackGroundImageScale9Enabled(bool enabled)
{
    if (_backGroundScale9Enabled == enabled)
        return;
    _backGroundScale9Enabled = enabled;
    // Slicing can be switched on before an image is chosen. The sprite is made first, so
    // setBackGroundImage finds one and does not make a second; with no stored name it returns at
    // once and the sprite stays empty.
    if (!_backGroundImage) {
        addBackGroundImage();
        setBackGroundImage(_backGroundImageFileName, _bgImageTexType);
    }
    _backGroundImage->setRenderingType(enabled ? Scale9Sprite::RenderingType::SLICE
                                               : Scale9Sprite::RenderingType::SIMPLE);
    _backGroundImage->setPreferredSize(enabled ? _contentSize : _backGroundImageTextureSize);
    // Insets given while slicing was off were only stored, so they are passed to the sprite again
    // now that the flag has changed.
    setBackGroundImageCapInsets(_backGroundImageCapInsets);
}

void Layout::setBackGroundImageCapInsets(const Rect& capInsets)
{
    _backGroundImageCapInsets = capInsets;
    if (_backGroundScale9Enabled && _backGroundImage)
        _backGroundImage->setCapInsets(capInsets);
}

void Layout::setBackGroundImageColor(const Color3B& color)
{
    _backGroundImageColor = color;
    if (_backGroundImage)
        _backGroundImage->setColor(color);
}

void Layout::setBackGroundImageOpacity(uint8_t opacity)
{
    _backGroundImageOpacity = opacity;
    if (_backGroundImage)
        _backGroundImage->setOpacity(opacity);
}

// Swaps the node that paints the background. The removal tests read the old type, so _colorType
// must not be assigned before them: leaving SOLID drops the colour layer and leaving GRADIENT
// drops the gradient. The pointers are cleared as well, since the other setters use them to see
// whether a node exists.
void Layout::setBackGroundColorType(BackGroundColorType type)
{
    if (_colorType == type)
        return;
    if ((_colorType == BackGroundColorType::NONE || _colorType == BackGroundColorType::SOLID) && _colorRender) {
        removeProtectedChild(_colorRender, true);
        _colorRender = nullptr;
    }
    if ((_colorType == BackGroundColorType::NONE || _colorType == BackGroundColorType::GRADIENT) && _gradientRender) {
        removeProtectedChild(_gradientRender, true);
        _gradientRender = nullptr;
    }
    _colorType = type;
    switch (_colorType) {
    case BackGroundColorType::SOLID:
        // A new node starts with its own defaults, so size, opacity and colour are filled in from
        // the members, which may have been set long before this type was chosen.
        _colorRender = LayerColor::create();
        _colorRender->setContentSize(_contentSize);
        _colorRender->setOpacity(_cOpacity);
        _colorRender->setColor(_cColor);
        addProtectedChild(_colorRender, -2, -1);
        break;
    case BackGroundColorType::GRADIENT:
        _gradientRender = LayerGradient::create();
        _gradientRender->setContentSize(_contentSize);
        _gradientRender->setOpacity(_cOpacity);
        _gradientRender->setStartColor(_gStartColor);
        _gradientRender->setEndColor(_gEndColor);
        _gradientRender->setVector(_alongVector);
        addProtectedChild(_gradientRender, -2, -1);
        break;
    case BackGroundColorType::NONE:
        break;
    }
}

void Layout::setBackGroundColor(const Color3B& color)
{
    // Stored even when no colour layer exists, so the colour may be set before the type and is
    // picked up by setBackGroundColorType.
    _cColor = color;
    if (_colorRender)
        _colorRender->setColor(color);
}

void Layout::setBackGroundColor(const Color3B& startColor, const Color3B& endColor)
{
    _gStartColor = startColor;
    _gEndColor = endColor;
    if (_gradientRender) {
        _gradientRender->setStartColor(startColor);
        _gradientRender->setEndColor(endColor);
    }
}

void Layout::setBackGroundColorOpacity(uint8_t opacity)
{
    _cOpacity = opacity;
    if (_colorRender)
        _colorRender->setOpacity(opacity);
    if (_gradientRender)
        _gradientRender->setOpacity(opacity);
}

void Layout::setBackGroundColorVector(const Vec2& vector)
{
    _alongVector = vector;
    if (_gradientRender)
        _gradientRender->setVector(vector);
}

// --- clipping ---

void Layout::setClippingEnabled(bool enabled)
{
    if (enabled == _clippingEnabled)
        return;
    // Set before the stencil is built, because setStencilClippingSize() does nothing while
    // clipping is off. Scissor clipping needs no node, so for that type the flag is the whole
    // change.
    _clippingEnabled = enabled;
    if (_clippingType != ClippingType::STENCIL)
        return;
    if (enabled) {
        _clippingStencil = DrawNode::create();
        // The stencil is not a child of the layout, so no parent holds it or tells it about
        // entering and leaving the scene. The layout therefore retains it and forwards onEnter and
        // onExit itself, here if it is already running and otherwise from its own onEnter and
        // onExit.
        _clippingStencil->retain();
        _clippingStencil->setGlobalZOrder(_globalZOrder);
        if (_running)
            _clippingStencil->onEnter();
        setStencilClippingSize(_contentSize);
    } else {
        if (_running)
            _clippingStencil->onExit();
        _clippingStencil->release();
        _clippingStencil = nullptr;
    }
}

// Clipping is switched off under the old type and on again under the new one, so a stencil node is
// released when leaving STENCIL and created when entering it. Assigning _clippingType directly
// would leave the node out of step with the type.
void Layout::setClippingType(ClippingType type)
{
    if (type == _clippingType)
        return;
    const bool enabled = isClippingEnabled();
    setClippingEnabled(false);
    _clippingType = type;
    setClippingEnabled(enabled);
}

void Layout::setStencilClippingSize(const Size& size)
{
    if (!_clippingEnabled || _clippingType != ClippingType::STENCIL || !_clippingStencil)
        return;
    // The shape is a filled rectangle in the layout's own coordinates, starting at its lower-left
    // corner. It depends on size alone, so moving the layout does not call for a redraw.
    const Vec2 corners[4] = {Vec2(0.0f, 0.0f), Vec2(size.width, 0.0f), Vec2(size.width, size.height),
                             Vec2(0.0f, size.height)};
    const Color4F green(0.0f, 1.0f, 0.0f, 1.0f);
    _clippingStencil->clear();
    _clippingStencil->drawPolygon(corners, 4, green, 0.0f, green);
}

// Gives the scissor rectangle in world coordinates, cut down to that of the nearest clipping
// parent. The result is cached until _clippingRectDirty is set by a resize, by entering the scene
// or by a visit that reports a move.
const Rect& Layout::getClippingRect()
{
    if (!_clippingRectDirty)
        return _clippingRect;

    // The world position of the layout's lower-left corner, and its size
    // on screen.
    const Vec2 worldPos = convertToWorldSpace(Vec2::ZERO);
    const AffineTransform t = getNodeToWorldAffineTransform();
    // The a and d terms of the transform hold the horizontal and vertical scale, so a layout 100
    // wide under a scale of 2 covers 200.
    const float scissorWidth = _contentSize.width * t.a;
    const float scissorHeight = _contentSize.height * t.d;

    // The nearest enclosing layout that clips, looked for afresh: the
    // layout may have moved to another parent.
    _clippingParent = nullptr;
    // The climb continues only while the parent is itself a Layout and ends at the first one that
    // is not.
    for (auto* parent = dynamic_cast<Layout*>(_parent); parent; parent = dynamic_cast<Layout*>(parent->getParent())) {
        if (parent->isClippingEnabled()) {
            _clippingParent = parent;
            break;
        }
    }

    Rect rect(worldPos.x, worldPos.y, scissorWidth, scissorHeight);
    if (_clippingParent) {
        // Asking the parent through its getter applies the clips further up as well, since its
        // rectangle has already been cut by its own clipping parent.
        const Rect parentRect = _clippingParent->getClippingRect();
        const float leftOffset = worldPos.x - parentRect.origin.x;
        // Each overhang is taken off the side where it occurs. If this layout spans 10 to 110 and
        // the parent 30 to 80, leftOffset is -20, giving origin 30 and width 80; rightOffset is
        // 30, giving width 50, so 30 to 80 remains.
        if (leftOffset < 0.0f) {
            rect.origin.x = parentRect.origin.x;
            rect.size.width += leftOffset;
        }
        const float rightOffset = (worldPos.x + scissorWidth) - (parentRect.origin.x + parentRect.size.width);
        if (rightOffset > 0.0f)
            rect.size.width -= rightOffset;
        const float topOffset = (worldPos.y + scissorHeight) - (parentRect.origin.y + parentRect.size.height);
        if (topOffset > 0.0f)
            rect.size.height -= topOffset;
        const float bottomOffset = worldPos.y - parentRect.origin.y;
        if (bottomOffset < 0.0f) {
            rect.origin.y = parentRect.origin.y;
            rect.size.height += bottomOffset;
        }
        // Layouts that do not overlap give a negative size: a span of 0 to 10 inside a parent from
        // 50 to 100 comes to -40. Zero is used instead, so nothing is drawn.
        if (rect.size.width < 0.0f)
            rect.size.width = 0.0f;
        if (rect.size.height < 0.0f)
            rect.size.height = 0.0f;
    }
    _clippingRect = rect;
    _clippingRectDirty = false;
    return _clippingRect;
}

// --- drawing ---

void Layout::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // A hidden layout returns before doLayout(), so its dirty flag stays set and the work is done
    // when it is shown again.
    if (!_visible)
        return;
    adaptRenderers();
    doLayout();
    if (!_clippingEnabled) {
        Widget::visit(renderer, parentTransform, parentFlags);
        return;
    }
    if (_clippingType == ClippingType::STENCIL)
        stencilClippingVisit(renderer, parentTransform, parentFlags);
    else
        scissorClippingVisit(renderer, parentTransform, parentFlags);
}

// Draws the layout through a stencil. The order of the queued commands is what makes it work:
// prepare the stencil state, draw the shape, switch to testing against it, draw the contents,
// restore the state. The commands are members because the renderer is given their addresses.
void Layout::stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    _director->pushMatrix(Director::MatrixStackType::ModelView);
    _director->loadMatrix(Director::MatrixStackType::ModelView, _modelViewTransform);

    // The group gets a render queue of its own, which keeps the stencil commands together with the
    // contents they enclose. The pushGroup and pushMatrix calls must be matched by the pops at the
    // end.
    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueId());

    StencilStateManager* stencil = _stencilStateManager;
    _beforeVisitCmdStencil.init(_globalZOrder);
    // The function is stored in the command and may run after this method has returned, so it
    // captures the manager's pointer by value and not a reference to the local variable.
    _beforeVisitCmdStencil.func = [stencil]() { stencil->onBeforeVisit(); };
    renderer->addCommand(&_beforeVisitCmdStencil);

    _clippingStencil->visit(renderer, _modelViewTransform, flags);

    _afterDrawStencilCmd.init(_globalZOrder);
    _afterDrawStencilCmd.func = [stencil]() { stencil->onAfterDrawStencil(); };
    renderer->addCommand(&_afterDrawStencilCmd);

    // The loops below stop at the first child whose order is not negative, so they need sorted
    // lists. The drawing order is: negative children, negative protected children, the layout
    // itself, remaining protected children, remaining children. A child at -1 is thus drawn even
    // before the background colour at -2.
    sortAllChildren();
    sortAllProtectedChildren();
    std::size_t i = 0;
    for (; i < _children.size() && _children.at(i)->getLocalZOrder() < 0; ++i)
        _children.at(i)->visit(renderer, _modelViewTransform, flags);
    std::size_t j = 0;
    for (; j < _protectedChildren.size() && _protectedChildren.at(j)->getLocalZOrder() < 0; ++j)
        _protectedChildren.at(j)->visit(renderer, _modelViewTransform, flags);
    draw(renderer, _modelViewTransform, flags);
    for (; j < _protectedChildren.size(); ++j)
        _protectedChildren.at(j)->visit(renderer, _modelViewTransform, flags);
    for (; i < _children.size(); ++i)
        _children.at(i)->visit(renderer, _modelViewTransform, flags);

    _afterVisitCmdStencil.init(_globalZOrder);
    _afterVisitCmdStencil.func = [stencil]() { stencil->onAfterVisit(); };
    renderer->addCommand(&_afterVisitCmdStencil);

    renderer->popGroup();
    _director->popMatrix(Director::MatrixStackType::ModelView);
}

void Layout::scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // The rectangle follows the layout's own moves as well as its parents'.
    if ((parentFlags & (VISIT_TRANSFORM_DIRTY | VISIT_SIZE_DIRTY)) || _transformUpdated || _contentSizeDirty)
        _clippingRectDirty = true;

    // The rectangle is not set here but by the queued function, which calls getClippingRect() when
    // it runs. Commands queued by the visit below come between the two scissor commands.
    _beforeVisitCmdScissor.init(_globalZOrder);
    _beforeVisitCmdScissor.func = [this]() { onBeforeVisitScissor(); };
    renderer->addCommand(&_beforeVisitCmdScissor);

    ProtectedNode::visit(renderer, parentTransform, parentFlags);

    _afterVisitCmdScissor.init(_globalZOrder);
    _afterVisitCmdScissor.func = [this]() { onAfterVisitScissor(); };
    renderer->addCommand(&_afterVisitCmdScissor);
}

void Layout::onBeforeVisitScissor()
{
    GLView* view = _director->getOpenGLView();
    if (!view)
        return;
    // Remembers whether an outer layout was already using the scissor test, so that
    // onAfterVisitScissor can tell whether to give back its rectangle or switch the test off.
    _scissorOldState = view->isScissorEnabled();
    if (!_scissorOldState)
        glEnable(GL_SCISSOR_TEST);
    const Rect& clipping = getClippingRect();
    _clippingOldRect = view->getScissorRect();
    if (!clipping.equals(_clippingOldRect))
        view->setScissorInPoints(clipping.origin.x, clipping.origin.y, clipping.size.width, clipping.size.height);
}

void Layout::onAfterVisitScissor()
{
    GLView* view = _director->getOpenGLView();
    if (!view)
        return;
    // Inside another scissor clip the test must stay on for the rest of the outer contents, so
    // only the old rectangle is put back, and that only if this layout had changed it.
    if (_scissorOldState) {
        if (!_clippingOldRect.equals(_clippingRect))
            view->setScissorInPoints(_clippingOldRect.origin.x, _clippingOldRect.origin.y,
                                     _clippingOldRect.size.width, _clippingOldRect.size.height);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

// --- Node ---

void Layout::setGlobalZOrder(float globalZOrder)
{
    Widget::setGlobalZOrder(globalZOrder);
    // The stencil is no child, so the loop below does not reach it. It has to move along, because
    // its drawing must stay between the commands that use the layout's global order.
    if (_clippingStencil)
        _clippingStencil->setGlobalZOrder(globalZOrder);
    for (Node* child : _children)
        child->setGlobalZOrder(globalZOrder);
}

void Layout::setCameraMask(unsigned short mask, bool applyChildren)
{
    Widget::setCameraMask(mask, applyChildren);
    if (_clippingStencil)
        _clippingStencil->setCameraMask(mask, applyChildren);
}

void Layout::onEnter()
{
    // When the script side answers true, the method ends here: the base class, the stencil and the
    // dirty flags are then left untouched.
    if (_scriptKind == SCRIPT_KIND_2 && ScriptBridgeRegistry::sendNodeEvent(this, SCRIPT_NODE_ON_ENTER))
        return;
    Widget::onEnter();
    if (_clippingStencil)
        _clippingStencil->onEnter();
    // The layout may have been moved to another parent or changed while outside the scene, so both
    // positions and clipping rectangle are worked out afresh.
    _doLayoutDirty = true;
    _clippingRectDirty = true;
}

void Layout::onExit()
{
    if (_scriptKind == SCRIPT_KIND_2 && ScriptBridgeRegistry::sendNodeEvent(this, SCRIPT_NODE_ON_EXIT))
        return;
    Widget::onExit();
    if (_clippingStencil)
        _clippingStencil->onExit();
}

// --- copies ---

Widget* Layout::createCloneInstance()
{
    return Layout::create();
}

// Goes through the setters so that the copy builds its own background and stencil nodes instead of
// sharing the model's. A model that is not a Layout is ignored.
void Layout::copySpecialProperties(Widget* model)
{
    auto* layout = dynamic_cast<Layout*>(model);
    if (!layout)
        return;
    // The slicing flag goes before the image, so that setBackGroundImage sizes the sprite by the
    // right rule.
    setBackGroundImageScale9Enabled(layout->_backGroundScale9Enabled);
    setBackGroundImage(layout->_backGroundImageFileName, layout->_bgImageTexType);
    setBackGroundImageCapInsets(layout->_backGroundImageCapInsets);
    setBackGroundColorType(layout->_colorType);
    setBackGroundColor(layout->_cColor);
    setBackGroundColor(layout->_gStartColor, layout->_gEndColor);
    setBackGroundColorOpacity(layout->_cOpacity);
    setBackGroundColorVector(layout->_alongVector);
    setLayoutType(layout->_layoutType);
    setClippingEnabled(layout->_clippingEnabled);
    // Coming after the enabled flag is fine, since setClippingType switches clipping off and on
    // again around the change and builds whatever the new type needs.
    setClippingType(layout->_clippingType);
    _isInterceptTouch = layout->_isInterceptTouch;
    _loopFocus = layout->_loopFocus;
    _passFocusToChild = layout->_passFocusToChild;
}

// --- focus ---

Widget* Layout::findNextFocusedWidget(FocusDirection direction, Widget* current)
{
    if (_isFocusPassing || isFocused()) {
        auto* parent = dynamic_cast<Layout*>(_parent);
        // Cleared before anything else, so the flag counts for a single call and the next search
        // starts from the real focus state.
        _isFocusPassing = false;
        if (_passFocusToChild) {
            Widget* widget = passFocusToChild(direction, current);
            // Getting a Layout back means that no plain widget below took the focus;
            // passFocusToChild returns this layout when it has no child to offer. The enclosing
            // layout then carries on with this one as the current widget.
            if (dynamic_cast<Layout*>(widget) && parent) {
                parent->_isFocusPassing = true;
                return parent->findNextFocusedWidget(direction, this);
            }
            return widget;
        }
        if (!parent)
            return this;
        parent->_isFocusPassing = true;
        return parent->findNextFocusedWidget(direction, this);
    }

    if (!current || !(current->isFocused() || dynamic_cast<Layout*>(current)))
        return current;

    // Along the layout's own axis the neighbours decide; across it the
    // enclosing layouts do, unless this is the last layout that way.
    const bool horizontal = _layoutType == Type::HORIZONTAL;
    const bool vertical = _layoutType == Type::VERTICAL;
    // Relative and absolute layouts have no order of children to follow, so focus stays where it
    // is.
    if (!horizontal && !vertical)
        return current;
    const bool alongAxis = horizontal ? (direction == FocusDirection::LEFT || direction == FocusDirection::RIGHT)
                                      : (direction == FocusDirection::UP || direction == FocusDirection::DOWN);
    if (alongAxis) {
        const bool backwards = direction == FocusDirection::LEFT || direction == FocusDirection::UP;
        return backwards ? getPreviousFocusedWidget(direction, current) : getNextFocusedWidget(direction, current);
    }
    if (isLastWidgetInContainer(this, direction) && !isWidgetAncestorSupportLoopFocus(current, direction))
        return current;
    return Widget::findNextFocusedWidget(direction, this);
}

bool Layout::checkFocusEnabledChild() const
{
    for (Node* child : _children) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (widget && widget->isFocusEnabled())
            return true;
    }
    return false;
}

// Finds the first widget from index onwards, then wraps round to the children before it, skipping
// nodes that are not widgets. With a plain node, widget A and another plain node, index 2 fails at
// 2 and 0 and returns A. The index must not be negative; null means there is no widget at all.
Widget* Layout::getChildWidgetByIndex(ssize_t index) const
{
    const auto size = static_cast<ssize_t>(_children.size());
    for (ssize_t i = index; i < size; ++i) {
        if (auto* widget = dynamic_cast<Widget*>(_children.at(static_cast<size_t>(i))))
            return widget;
    }
    for (ssize_t i = 0; i < index && i < size; ++i) {
        if (auto* widget = dynamic_cast<Widget*>(_children.at(static_cast<size_t>(i))))
            return widget;
    }
    return nullptr;
}

Widget* Layout::focusChild(FocusDirection direction, Widget* current, Widget* child)
{
    // A nested layout does not take the focus as such: the flag makes it choose among its own
    // children. The focus event is sent only once a plain widget has been reached.
    if (auto* layout = dynamic_cast<Layout*>(child)) {
        layout->_isFocusPassing = true;
        return layout->findNextFocusedWidget(direction, layout);
    }
    dispatchFocusEvent(current, child);
    return child;
}

// Decides what happens when the children run out and this layout does not loop. The search goes on
// outside if there is something further that way or if an enclosing layout loops along the
// direction; otherwise focus stays put.
Widget* Layout::focusPastTheEnd(FocusDirection direction, Widget* current)
{
    if (!isLastWidgetInContainer(current, direction))
        return Widget::findNextFocusedWidget(direction, this);
    if (isWidgetAncestorSupportLoopFocus(this, direction))
        return Widget::findNextFocusedWidget(direction, this);
    return dynamic_cast<Layout*>(current) ? current : getCurrentFocusedWidget();
}

Widget* Layout::getPreviousFocusedWidget(FocusDirection direction, Widget* current)
{
    // Steps back one child at a time over children that take no focus; at
    // most once round the children, so a row of such children ends.
    const auto count = static_cast<ssize_t>(_children.size());
    Widget* from = current;
    for (ssize_t step = 0; step <= count; ++step) {
        const ssize_t position = _children.getIndex(from) - 1;
        Widget* previous = nullptr;
        if (position >= 0) {
            previous = getChildWidgetByIndex(position);
        } else if (_loopFocus) {
            // Without this check a loop over children that all refuse focus would go round to no
            // purpose.
            if (!checkFocusEnabledChild())
                break;
            previous = getChildWidgetByIndex(count - 1);
        } else {
            return focusPastTheEnd(direction, from);
        }
        if (!previous)
            break;
        if (previous->isFocusEnabled())
            return focusChild(direction, from, previous);
        from = previous;
    }
    return dynamic_cast<Layout*>(from) ? from : getCurrentFocusedWidget();
}

Widget* Layout::getNextFocusedWidget(FocusDirection direction, Widget* current)
{
    const auto count = static_cast<ssize_t>(_children.size());
    Widget* from = current;
    // With children A, B and C, where B takes no focus, a step from A looks at index 1, moves on
    // to B, then looks at index 2 and hands the focus to C.
    for (ssize_t step = 0; step <= count; ++step) {
        // A widget that is no child starts from the first.
        const ssize_t position = _children.getIndex(from) + 1;
        Widget* next = nullptr;
        if (position < count) {
            next = getChildWidgetByIndex(position);
            if (!next)
                return from;
        } else if (_loopFocus) {
            if (!checkFocusEnabledChild())
                break;
            next = getChildWidgetByIndex(0);
        } else {
            return focusPastTheEnd(direction, from);
        }
        if (!next)
            break;
        if (next->isFocusEnabled())
            return focusChild(direction, from, next);
        from = next;
    }
    return dynamic_cast<Layout*>(from) ? from : getCurrentFocusedWidget();
}

// Tells whether nothing follows the widget in this direction, in its own container or in those
// around it. In a row of three, moving right, index 1 gives false, while index 2 passes the
// question on to the row itself. A move across the parent's axis goes straight to the parent, and
// running out of Layout parents gives true.
bool Layout::isLastWidgetInContainer(Widget* widget, FocusDirection direction)
{
    auto* parent = dynamic_cast<Layout*>(widget->getParent());
    if (!parent)
        return true;
    const auto& children = parent->getChildren();
    const std::ptrdiff_t index = children.getIndex(widget);
    const auto last = static_cast<std::ptrdiff_t>(children.size()) - 1;
    const bool horizontalMove = direction == FocusDirection::LEFT || direction == FocusDirection::RIGHT;
    const bool backwards = direction == FocusDirection::LEFT || direction == FocusDirection::UP;
    switch (parent->getLayoutType()) {
    case Type::HORIZONTAL:
        if (!horizontalMove)
            return isLastWidgetInContainer(parent, direction);
        break;
    case Type::VERTICAL:
        if (horizontalMove)
            return isLastWidgetInContainer(parent, direction);
        break;
    default:
        return false;
    }
    if (index == (backwards ? 0 : last))
        return isLastWidgetInContainer(parent, direction);
    return false;
}

// Looks upwards for a layout that loops along the direction of the move. Layouts that do not loop,
// or that loop along the other axis, are passed over; a looping layout with neither axis ends the
// search with false.
bool Layout::isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction)
{
    auto* parent = dynamic_cast<Layout*>(widget->getParent());
    if (!parent)
        return false;
    if (!parent->isLoopFocus())
        return isWidgetAncestorSupportLoopFocus(parent, direction);
    const bool horizontalMove = direction == FocusDirection::LEFT || direction == FocusDirection::RIGHT;
    switch (parent->getLayoutType()) {
    case Type::HORIZONTAL:
        return horizontalMove ? true : isWidgetAncestorSupportLoopFocus(parent, direction);
    case Type::VERTICAL:
        return !horizontalMove ? true : isWidgetAncestorSupportLoopFocus(parent, direction);
    default:
        return false;
    }
}

Widget* Layout::passFocusToChild(FocusDirection direction, Widget* current)
{
    // Returning this layout is the signal to findNextFocusedWidget that nothing below can take the
    // focus.
    if (!checkFocusEnabledChild())
        return this;
    Widget* previous = getCurrentFocusedWidget();
    findProperSearchingFunctor(direction, previous);
    const int index = onPassFocusToChild ? onPassFocusToChild(direction, previous) : 0;
    Widget* widget = getChildWidgetByIndex(index);
    if (!widget)
        return this;
    if (auto* layout = dynamic_cast<Layout*>(widget)) {
        layout->_isFocusPassing = true;
        return layout->findNextFocusedWidget(direction, layout);
    }
    dispatchFocusEvent(current, widget);
    return widget;
}

// Picks the search by where focus comes from, measured against the first plain widget. Moving left
// from x 300 with that widget at 100 goes towards it, so the nearest child is wanted. Moving left
// from x 50 means focus has wrapped round and enters from the far side, so the farthest child is
// chosen.
void Layout::findProperSearchingFunctor(FocusDirection direction, Widget* baseWidget)
{
    const Vec2 base = getWorldCenterPoint(baseWidget);
    const Vec2 first = getWorldCenterPoint(findFirstNonLayoutWidget());
    bool nearest = true;
    switch (direction) {
    case FocusDirection::LEFT:
        nearest = base.x > first.x;
        break;
    case FocusDirection::RIGHT:
        nearest = !(base.x > first.x);
        break;
    case FocusDirection::DOWN:
        nearest = base.y > first.y;
        break;
    case FocusDirection::UP:
        nearest = base.y < first.y;
        break;
    }
    if (nearest)
        onPassFocusToChild = [this](FocusDirection d, Widget* w) { return findNearestChildWidgetIndex(d, w); };
    else
        onPassFocusToChild = [this](FocusDirection d, Widget* w) { return findFarthestChildWidgetIndex(d, w); };
}

// Searches depth first, so a nested layout without plain widgets is passed over and the search
// goes on with its next sibling.
Widget* Layout::findFirstNonLayoutWidget()
{
    for (Node* child : _children) {
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            if (Widget* widget = layout->findFirstNonLayoutWidget())
                return widget;
        } else if (auto* widget = dynamic_cast<Widget*>(child)) {
            return widget;
        }
    }
    return nullptr;
}

// The index counts every child, widget or not, so that it can be used on _children. It is 0 both
// for the first child and when none takes focus, so passFocusToChild checks beforehand that there
// is one.
int Layout::findFirstFocusEnabledWidgetIndex()
{
    int index = 0;
    for (Node* child : _children) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (widget && widget->isFocusEnabled())
            return index;
        ++index;
    }
    return 0;
}

// Estimates the area covered by the contents, which getWorldCenterPoint uses to find a layout's
// middle. Sizes are first added up in both directions, with half of each widget's margins.
Size Layout::getLayoutAccumulatedSize() const
{
    Size size = Size::ZERO;
    int widgets = 0;
    for (Node* child : _children) {
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            size = size + layout->getLayoutAccumulatedSize();
        } else if (auto* widget = dynamic_cast<Widget*>(child)) {
            ++widgets;
            Margin margin;
            if (LayoutParameter* parameter = widget->getLayoutParameter())
                margin = parameter->getMargin();
            size = size + widget->getContentSize() +
                   Size(margin.right + margin.left, margin.top + margin.bottom) * 0.5f;
        }
    }
    if (widgets > 0) {
        // Across the axis the sum is turned into an average, as n widgets side by side are not n
        // times as high. Three of 100 by 40 in a row add up to 300 by 120; taking off two thirds
        // of the height leaves 300 by 40.
        const float extra = static_cast<float>(widgets - 1) / static_cast<float>(widgets);
        if (_layoutType == Type::HORIZONTAL)
            size.height -= size.height * extra;
        else if (_layoutType == Type::VERTICAL)
            size.width -= size.width * extra;
    }
    return size;
}

Vec2 Layout::getWorldCenterPoint(Widget* widget) const
{
    if (!widget)
        return Vec2::ZERO;
    auto* layout = dynamic_cast<Layout*>(widget);
    // For a layout the centre of its contents is used and not that of its own box, which may be
    // much larger than what it holds.
    const Size size = layout ? layout->getLayoutAccumulatedSize() : widget->getContentSize();
    return widget->convertToWorldSpace(Vec2(size.width / 2.0f, size.height / 2.0f));
}

// Gives the distance from baseWidget to the nearest or farthest focusable widget in this layout,
// going down into nested ones. Lengths are cut to whole units, so 10.9 counts as 10.
float Layout::calculateDistance(Widget* baseWidget, bool nearest)
{
    float distance = nearest ? FLT_MAX : -FLT_MAX;
    const Vec2 base = getWorldCenterPoint(baseWidget);
    for (Node* child : _children) {
        float length = 0.0f;
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            length = static_cast<float>(static_cast<int>(layout->calculateDistance(baseWidget, nearest)));
        } else {
            auto* widget = dynamic_cast<Widget*>(child);
            if (!widget || !widget->isFocusEnabled())
                continue;
            length = static_cast<float>(static_cast<int>((getWorldCenterPoint(widget) - base).getLength()));
        }
        if (nearest ? length < distance : length > distance)
            distance = length;
    }
    return distance;
}

int Layout::findChildWidgetIndex(FocusDirection direction, Widget* baseWidget, bool nearest)
{
    // With no starting widget, or with the layout itself as the start, there is no distance to
    // compare, so the first child that takes focus is used.
    if (!baseWidget || baseWidget == this)
        return findFirstFocusEnabledWidgetIndex();
    if (static_cast<int>(direction) > 3)
        return 0;
    const Vec2 base = getWorldCenterPoint(baseWidget);
    // Starts at the worst possible value, so that the first candidate replaces it. The comparison
    // is strict, so equal distances keep the earlier child: for 50, 20 and 20 the nearest is index
    // 1 and the farthest index 0.
    float distance = nearest ? FLT_MAX : -FLT_MAX;
    int found = 0;
    int index = 0;
    for (Node* child : _children) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (widget && widget->isFocusEnabled()) {
            auto* layout = dynamic_cast<Layout*>(widget);
            const float length = layout ? layout->calculateDistance(baseWidget, nearest)
                                        : (getWorldCenterPoint(widget) - base).getLength();
            if (nearest ? length < distance : length > distance) {
                found = index;
                distance = length;
            }
        }
        // Advances for skipped children as well, so that the result matches the positions that
        // getChildWidgetByIndex looks up.
        ++index;
    }
    return found;
}

int Layout::findNearestChildWidgetIndex(FocusDirection direction, Widget* baseWidget)
{
    return findChildWidgetIndex(direction, baseWidget, true);
}

int Layout::findFarthestChildWidgetIndex(FocusDirection direction, Widget* baseWidget)
{
    return findChildWidgetIndex(direction, baseWidget, false);
}

}  // namespace ui
}  // namespace gx
