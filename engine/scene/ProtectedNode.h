// A node with a second, private list of children.
#pragma once

#include "scene/Node.h"

namespace gx {

// A composite node (a widget with its background and title, a scroll bar
// with its parts) keeps its own building blocks as protected children, so
// the public children list belongs entirely to its user: addChild,
// removeAllChildren and getChildren never see the protected children.
//
// Protected children are owned, entered, exited, visited and reached by the
// colour and opacity cascade, the camera mask and the global Z order like
// children. In the visit they are interleaved with the public children by
// local Z order: public children of negative Z, protected children of
// negative Z, the node itself, protected children of Z 0 or more, public
// children of Z 0 or more. They always take the node's displayed colour and
// opacity, whether cascading is on or not.
class ProtectedNode : public Node {
public:
    ~ProtectedNode() override;

    // The child must not be null and must have no parent. With the child's
    // own local Z order and tag when not given.
    virtual void addProtectedChild(Node* child);
    virtual void addProtectedChild(Node* child, int localZOrder);
    virtual void addProtectedChild(Node* child, int localZOrder, int tag);
    // The first protected child with that tag, or null.
    virtual Node* getProtectedChildByTag(int tag);
    // Nothing when `child` is not a protected child.
    virtual void removeProtectedChild(Node* child, bool cleanup = true);
    virtual void removeProtectedChildByTag(int tag, bool cleanup = true);
    virtual void removeAllProtectedChildren();
    virtual void removeAllProtectedChildrenWithCleanup(bool cleanup);
    // Gives a protected child a new local Z order and arrival number.
    virtual void reorderProtectedChild(Node* child, int localZOrder);
    // Sorts the protected children by local Z order, then order of arrival,
    // when something changed the order.
    virtual void sortAllProtectedChildren();

    void setGlobalZOrder(float globalZOrder) override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    void cleanup() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;

protected:
    ProtectedNode();

    void disableCascadeOpacity() override;
    void disableCascadeColor() override;

    Vector<Node*> _protectedChildren;
    bool _reorderProtectedChildDirty = false;
};

}  // namespace gx
