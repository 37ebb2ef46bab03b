/*
 * Counts an object's owners and deletes it when the last one lets go, telling an installed script
 * engine before the memory goes; a deferred release is left to the current pool.
 */
#include "foundation/Ref.h"

#include <atomic>
#include <cassert>

#include "foundation/ReleasePool.h"
#include "foundation/ScriptBridge.h"

namespace gx {

namespace {
// Objects may be made on a loader thread, so ids are handed out atomically.
std::atomic<uint32_t> s_lastObjectId{0};

uint32_t nextObjectId()
{
    return s_lastObjectId.fetch_add(1, std::memory_order_relaxed) + 1;
}
}  // namespace

Ref::Ref() : _referenceCount(1), _objectId(nextObjectId()) {}

Ref::Ref(const Ref&) : Ref() {}

Ref::~Ref()
{
    ScriptEngineInterface* engine = ScriptBridgeRegistry::getInstance()->getScriptEngine();
    if (!engine)
        return;
    // An engine of kind SCRIPT_KIND_2 hears of every object; another kind only of those with a
    // script id.
    if (_scriptId != 0 || engine->scriptKind() == SCRIPT_KIND_2)
        engine->dropScriptObject(this);
}

void Ref::retain()
{
    ++_referenceCount;
}

void Ref::release()
{
    assert(_referenceCount > 0 && "release of an object that is already dead");
    --_referenceCount;
    if (_referenceCount == 0) {
        ScriptEngineInterface* engine = ScriptBridgeRegistry::getInstance()->getScriptEngine();
        // Unpinning comes before the delete, while the object is still whole.
        if (engine && engine->scriptKind() == SCRIPT_KIND_2)
            engine->unpinObject(this);
        delete this;
    }
}

Ref* Ref::autorelease()
{
    ReleasePoolStack::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

}  // namespace gx
