// Release pools: where autoreleased objects wait for the end of the frame.
#pragma once

#include <string>
#include <vector>

namespace gx {

class Ref;

// Holds one entry per `autorelease` call (duplicates allowed) and releases
// each entry once when drained. The pool owns exactly the references handed
// to it; it retains nothing itself.
class ReleasePool {
public:
    // Pushes the new pool onto the pool stack: it becomes the current pool.
    explicit ReleasePool(const std::string& name);
    // Drains the pool, then pops the top of the pool stack.
    ~ReleasePool();

    ReleasePool(const ReleasePool&) = delete;
    ReleasePool& operator=(const ReleasePool&) = delete;

    void addObject(Ref* object);
    // Releases every entry, in the order they were added. Objects
    // autoreleased while this runs land in the next drain.
    void clear();

    const std::string& getName() const { return _name; }
    std::size_t getObjectCount() const { return _managedObjects.size(); }

private:
    std::vector<Ref*> _managedObjects;
    std::string _name;
};

// The process-wide stack of release pools; its top is the current pool. It
// and its first pool ("gx autorelease pool") are created on first use.
class ReleasePoolStack {
public:
    static ReleasePoolStack* getInstance();
    // Deletes the stack, draining its pools from the top down.
    static void destroyInstance();

    ReleasePool* getCurrentPool() const { return _pools.back(); }

private:
    friend class ReleasePool;

    ReleasePoolStack();
    ~ReleasePoolStack();
    ReleasePoolStack(const ReleasePoolStack&) = delete;
    ReleasePoolStack& operator=(const ReleasePoolStack&) = delete;

    void push(ReleasePool* pool) { _pools.push_back(pool); }
    void pop();

    std::vector<ReleasePool*> _pools;
};

}  // namespace gx
