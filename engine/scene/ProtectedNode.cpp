/*
 * Carries a second child list, _protectedChildren, through the work a node does for its children:
 * adding, removing, sorting, lifecycle events, drawing, and handing down colour, opacity, camera
 * mask and global Z. The lifecycle, global Z and camera mask overrides run the Node method first
 * and then repeat the step for the protected list, while visit and the colour and opacity methods
 * walk both lists themselves. Adding or reordering a child just marks the list dirty, and the next
 * visit sorts it before drawing.
 */
#include "scene/ProtectedNode.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "foundation/Director.h"
#include "foundation/ScriptBridge.h"

namespace gx {

ProtectedNode::ProtectedNode() = default;

ProtectedNode::~ProtectedNode()
{
    // Must happen here, while _protectedChildren still exists: members are destroyed as soon as
    // this body ends.
    removeAllProtectedChildrenWithCleanup(true);
}

void ProtectedNode::addProtectedChild(Node* child)
{
    assert(child != nullptr);
    addProtectedChild(child, child->getLocalZOrder(), child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder)
{
    assert(child != nullptr);
    addProtectedChild(child, localZOrder, child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder, int tag)
{
    // The checks vanish in a build with NDEBUG, so callers have to meet these conditions
    // themselves.
    assert(child != nullptr && "a child is never null");
    assert(child->getParent() == nullptr && "a node has one parent at a time: remove it first");
    assert(child != this && "a node is never added below itself");

    if (_protectedChildren.empty())
        _protectedChildren.reserve(4);

    // The child goes to the end of the list whatever its Z, so the list is out of order until
    // sortAllProtectedChildren runs.
    _reorderProtectedChildDirty = true;
    _protectedChildren.pushBack(child);

    // The public setter: the dispatcher hears of it; the child has no parent
    // yet, so no list is asked to reorder.
    child->setLocalZOrder(localZOrder);
    child->setTag(tag);
    // The child takes over this node's global Z order; a value set on it earlier is lost.
    child->setGlobalZOrder(_globalZOrder);
    child->setParent(this);
    // A fresh arrival number puts the child after earlier ones of the same local Z.
    child->updateOrderOfArrival();
    // Comes last, so that the child already has its parent, tag and both Z orders when it is
    // entered.
    enterAddedChild(child);
}

Node* ProtectedNode::getProtectedChildByTag(int tag)
{
    // With duplicate tags the winner depends on the current list order, which a sort can change.
    for (Node* child : _protectedChildren) {
        if (child && child->getTag() == tag)
            return child;
    }
    return nullptr;
}

void ProtectedNode::removeProtectedChild(Node* child, bool cleanup)
{
    // A node that is not in this list, such as a public child, is left untouched.
    if (_protectedChildren.empty() || !_protectedChildren.contains(child))
        return;
    detachFromList(_protectedChildren, child, cleanup);
}

void ProtectedNode::removeProtectedChildByTag(int tag, bool cleanup)
{
    if (Node* child = getProtectedChildByTag(tag))
        removeProtectedChild(child, cleanup);
}

void ProtectedNode::removeAllProtectedChildren()
{
    removeAllProtectedChildrenWithCleanup(true);
}

void ProtectedNode::removeAllProtectedChildrenWithCleanup(bool cleanup)
{
    detachAllFromList(_protectedChildren, cleanup);
}

void ProtectedNode::reorderProtectedChild(Node* child, int localZOrder)
{
    assert(child != nullptr);
    // Marked even when the Z order stays the same, because the new arrival number alone moves the
    // child behind its equals: of A, B and C at Z 0, reordering A to 0 gives B, C, A.
    _reorderProtectedChildDirty = true;
    child->updateOrderOfArrival();
    child->setLocalZOrder(localZOrder);
}

void ProtectedNode::sortAllProtectedChildren()
{
    if (!_reorderProtectedChildDirty)
        return;
    // std::sort does not keep equal elements in their old order, so the order among children of
    // one local Z has to come from the sort key itself.
    std::sort(_protectedChildren.begin(), _protectedChildren.end(),
              [](const Node* a, const Node* b) { return a->getSortKey() < b->getSortKey(); });
    _reorderProtectedChildDirty = false;
}

// --- Lifecycle ---

void ProtectedNode::onEnter()
{
    // When the script call returns true, both the Node step and the protected children are
    // skipped. The other three enter and exit events follow the same pattern; cleanup has no such
    // way out.
    if (_scriptKind == SCRIPT_KIND_2 && ScriptBridgeRegistry::sendNodeEventFromOverride(this, SCRIPT_NODE_ON_ENTER))
        return;
    Node::onEnter();
    // The protected children come after Node::onEnter, so this node has been through its own step
    // before they start theirs.
    forEachChildSafely(_protectedChildren, [](Node* child) { child->onEnter(); });
}

void ProtectedNode::onEnterTransitionDidFinish()
{
    if (_scriptKind == SCRIPT_KIND_2 &&
        ScriptBridgeRegistry::sendNodeEventFromOverride(this, SCRIPT_NODE_ON_ENTER_TRANSITION_DID_FINISH))
        return;
    Node::onEnterTransitionDidFinish();
    forEachChildSafely(_protectedChildren, [](Node* child) { child->onEnterTransitionDidFinish(); });
}

void ProtectedNode::onExitTransitionDidStart()
{
    if (_scriptKind == SCRIPT_KIND_2 &&
        ScriptBridgeRegistry::sendNodeEventFromOverride(this, SCRIPT_NODE_ON_EXIT_TRANSITION_DID_START))
        return;
    Node::onExitTransitionDidStart();
    forEachChildSafely(_protectedChildren, [](Node* child) { child->onExitTransitionDidStart(); });
}

void ProtectedNode::onExit()
{
    if (_scriptKind == SCRIPT_KIND_2 && ScriptBridgeRegistry::sendNodeEventFromOverride(this, SCRIPT_NODE_ON_EXIT))
        return;
    Node::onExit();
    forEachChildSafely(_protectedChildren, [](Node* child) { child->onExit(); });
}

void ProtectedNode::cleanup()
{
    Node::cleanup();
    forEachChildSafely(_protectedChildren, [](Node* child) { child->cleanup(); });
}

// --- Visiting ---

void ProtectedNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible)
        return;

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    _director->pushMatrix(Director::MatrixStackType::ModelView);
    _director->loadMatrix(Director::MatrixStackType::ModelView, _modelViewTransform);

    // Both lists must be sorted before the loops below, which stop at the first child of Z 0 or
    // more and would otherwise leave later negative ones to be drawn in front.
    sortAllChildren();
    sortAllProtectedChildren();

    // Both indexes outlive their loops, so the second pass over each list resumes where the first
    // stopped. With public Z orders -1 and 2 and protected ones -3 and 0, the visits run public
    // -1, protected -3, the node, protected 0, public 2.
    std::size_t i = 0;
    for (; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        if (child->getLocalZOrder() >= 0)
            break;
        child->visit(renderer, _modelViewTransform, flags);
    }

    std::size_t j = 0;
    for (; j < _protectedChildren.size(); ++j) {
        Node* child = _protectedChildren.at(j);
        if (child->getLocalZOrder() >= 0)
            break;
        child->visit(renderer, _modelViewTransform, flags);
    }

    // A camera that does not see this node skips its own drawing alone; the children are still
    // visited.
    if (isVisitableByVisitingCamera())
        draw(renderer, _modelViewTransform, flags);

    for (; j < _protectedChildren.size(); ++j)
        _protectedChildren.at(j)->visit(renderer, _modelViewTransform, flags);
    for (; i < _children.size(); ++i)
        _children.at(i)->visit(renderer, _modelViewTransform, flags);

    _director->popMatrix(Director::MatrixStackType::ModelView);
}

// --- Cascading, camera mask, global Z order ---

void ProtectedNode::setGlobalZOrder(float globalZOrder)
{
    Node::setGlobalZOrder(globalZOrder);
    for (Node* child : _protectedChildren)
        child->setGlobalZOrder(globalZOrder);
}

void ProtectedNode::setCameraMask(unsigned short mask, bool applyChildren)
{
    Node::setCameraMask(mask, applyChildren);
    // Without applyChildren the protected children keep their masks, just as public ones are meant
    // to.
    if (applyChildren) {
        for (Node* child : _protectedChildren)
            child->setCameraMask(mask, true);
    }
}

void ProtectedNode::updateDisplayedOpacity(uint8_t parentOpacity)
{
    // The product is scaled back to 0..255 and the fraction dropped: a real opacity of 200 under a
    // parent of 128 gives 100.39, stored as 100.
    _displayedOpacity = static_cast<uint8_t>(_realOpacity * static_cast<double>(parentOpacity) / 255.0);
    updateColor();
    // The cascade switch governs the public children alone; the loop over the protected ones
    // stands outside it.
    if (_cascadeOpacityEnabled) {
        for (Node* child : _children)
            child->updateDisplayedOpacity(_displayedOpacity);
    }
    for (Node* child : _protectedChildren)
        child->updateDisplayedOpacity(_displayedOpacity);
}

void ProtectedNode::updateDisplayedColor(const Color3B& parentColor)
{
    // Each channel is scaled like the opacity: a red of 255 under a parent red of 100 becomes 100,
    // and a 0 on either side gives 0.
    _displayedColor.r = static_cast<uint8_t>(_realColor.r * static_cast<double>(parentColor.r) / 255.0);
    _displayedColor.g = static_cast<uint8_t>(_realColor.g * static_cast<double>(parentColor.g) / 255.0);
    _displayedColor.b = static_cast<uint8_t>(_realColor.b * static_cast<double>(parentColor.b) / 255.0);
    updateColor();
    if (_cascadeColorEnabled) {
        for (Node* child : _children)
            child->updateDisplayedColor(_displayedColor);
    }
    for (Node* child : _protectedChildren)
        child->updateDisplayedColor(_displayedColor);
}

void ProtectedNode::disableCascadeOpacity()
{
    _displayedOpacity = _realOpacity;
    // A parent value of 255 is neutral in the formula of updateDisplayedOpacity, so 200 * 255 /
    // 255 stays 200.
    for (Node* child : _children)
        child->updateDisplayedOpacity(255);
    for (Node* child : _protectedChildren)
        child->updateDisplayedOpacity(255);
}

void ProtectedNode::disableCascadeColor()
{
    // White plays the part that 255 plays for opacity: each channel is multiplied by 255 / 255.
    for (Node* child : _children)
        child->updateDisplayedColor(Color3B::WHITE);
    for (Node* child : _protectedChildren)
        child->updateDisplayedColor(Color3B::WHITE);
}

}  // namespace gx
