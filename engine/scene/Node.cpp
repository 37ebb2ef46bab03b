#include "scene/Node.h"

#include <new>

namespace gx {

Node::Node() = default;

Node::~Node() = default;

Node* Node::create()
{
    auto* node = new (std::nothrow) Node();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

bool Node::init()
{
    return true;
}

void Node::onEnter()
{
    _isTransitionFinished = false;
    _running = true;
}

void Node::onEnterTransitionDidFinish()
{
    _isTransitionFinished = true;
}

void Node::onExitTransitionDidStart() {}

void Node::onExit()
{
    _running = false;
}

void Node::cleanup() {}

void Node::update(float /*delta*/) {}

}  // namespace gx
