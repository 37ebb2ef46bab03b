#include "foundation/ReleasePool.h"

#include <cassert>
#include <utility>

#include "foundation/Ref.h"

namespace gx {

namespace {
ReleasePoolStack* s_poolStack = nullptr;
}

ReleasePool::ReleasePool(const std::string& name) : _name(name)
{
    _managedObjects.reserve(150);
    ReleasePoolStack::getInstance()->push(this);
}

ReleasePool::~ReleasePool()
{
    // Objects autoreleased by this last drain are drained too, so none is
    // left behind in a pool that is going away.
    do
        clear();
    while (!_managedObjects.empty());
    ReleasePoolStack::getInstance()->pop();
}

void ReleasePool::addObject(Ref* object)
{
    _managedObjects.push_back(object);
}

void ReleasePool::clear()
{
    // Move the entries out first: whatever the releases autorelease goes to
    // the (now empty) array and waits for the next drain.
    std::vector<Ref*> objects(std::move(_managedObjects));
    _managedObjects = std::vector<Ref*>();
    for (Ref* object : objects)
        object->release();
}

ReleasePoolStack* ReleasePoolStack::getInstance()
{
    if (!s_poolStack) {
        // Store the stack before making the first pool: the pool's
        // constructor asks for the stack to push itself.
        s_poolStack = new ReleasePoolStack();
        new ReleasePool("gx autorelease pool");
    }
    return s_poolStack;
}

void ReleasePoolStack::destroyInstance()
{
    delete s_poolStack;
    s_poolStack = nullptr;
}

ReleasePoolStack::ReleasePoolStack()
{
    _pools.reserve(10);
}

ReleasePoolStack::~ReleasePoolStack()
{
    // Each pool's destructor drains it and pops it off this stack.
    while (!_pools.empty())
        delete _pools.back();
}

void ReleasePoolStack::pop()
{
    assert(!_pools.empty());
    _pools.pop_back();
}

}  // namespace gx
