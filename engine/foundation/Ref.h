// The intrusive reference-counted base of every engine object.
#pragma once

#include <cstdint>

namespace gx {

// An object starts with a count of 1 (owned by whoever made it). `retain`
// adds an owner, `release` drops one and deletes the object when the last
// owner goes. `autorelease` hands the caller's reference to the current
// release pool, which releases it when the pool is drained (once per frame).
//
// Counting is not thread-safe: engine objects are retained, released and
// autoreleased on the main thread only.
class Ref {
public:
    virtual ~Ref();

    void retain();
    void release();
    // Hands one reference to the current pool and returns this object.
    Ref* autorelease();

    unsigned int getReferenceCount() const { return _referenceCount; }
    // Process-wide sequence number: the first object made gets 1.
    uint32_t getObjectId() const { return _objectId; }

    // Script bridge bookkeeping; stays at its initial values while no script
    // engine is installed.
    int getScriptId() const { return _scriptId; }
    void setScriptId(int id) { _scriptId = id; }
    void* getScriptObject() const { return _scriptObject; }
    void setScriptObject(void* object) { _scriptObject = object; }
    bool isRooted() const { return _rooted; }
    void setRooted(bool rooted) { _rooted = rooted; }

protected:
    Ref();
    // A copy is a new object: count 1, its own id, no script binding.
    Ref(const Ref&);
    // Assignment copies no identity: the target keeps its count and id.
    Ref& operator=(const Ref&) { return *this; }

private:
    unsigned int _referenceCount;
    uint32_t _objectId;
    int _scriptId = 0;
    bool _rooted = false;
    void* _scriptObject = nullptr;
};

// Points `slot` at `object` (either may be null): retains the new object,
// then releases the old one, so assigning the object already held is safe.
template <class T, class U>
void assignRetained(T*& slot, U* object)
{
    if (object)
        object->retain();
    if (slot)
        slot->release();
    slot = object;
}

// The end of a `create` function: hands a newly made object to the release
// pool and returns it when its initialisation succeeded; deletes it and
// returns null otherwise (also when `object` is null).
template <class T>
T* autoreleasedOrNull(T* object, bool initialised)
{
    if (object && initialised) {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

}  // namespace gx
