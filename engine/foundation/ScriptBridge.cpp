/*
 * Hands engine events to the one installed script engine. Every sender fetches the process-wide
 * holder, which is created on demand, and returns false or 0 if it has no engine. The node and
 * action senders put their arguments in a record on the stack, and deliver wraps that in a
 * ScriptEvent; sendEvent passes on a ready-made one.
 */
#include "foundation/ScriptBridge.h"

#include <atomic>

namespace gx {

namespace {
// Created lazily by the first release that reaches zero, which could happen
// on a loader thread; creation is made race-free with a compare-exchange.
std::atomic<ScriptBridgeRegistry*> s_registry{nullptr};

int deliver(ScriptEngineInterface* engine, ScriptEventType type, void* data)
{
    ScriptEvent event{type, data};
    return engine->deliverEvent(&event);
}

int deliverNodeEvent(ScriptEngineInterface* engine, Ref* node, int actionCode)
{
    // The record points at this function's own copy of the code, so the pointer is valid only
    // until the call returns.
    ScriptNodeEventData data{node, &actionCode};
    return deliver(engine, ScriptEventType::NODE_EVENT, &data);
}
}  // namespace

ScriptBridgeRegistry* ScriptBridgeRegistry::getInstance()
{
    // Acquire pairs with the release in the exchange below: a thread that sees the pointer also
    // sees a fully built holder.
    ScriptBridgeRegistry* registry = s_registry.load(std::memory_order_acquire);
    if (registry)
        return registry;
    auto* created = new ScriptBridgeRegistry();
    if (s_registry.compare_exchange_strong(registry, created, std::memory_order_acq_rel))
        return created;
    delete created;  // another thread won; `registry` now holds its holder
    return registry;
}

void ScriptBridgeRegistry::destroyInstance()
{
    // The pointer is taken out before the delete, so a repeated call deletes null, which does
    // nothing. A later getInstance makes a new holder without an engine.
    delete s_registry.exchange(nullptr, std::memory_order_acq_rel);
}

ScriptBridgeRegistry::~ScriptBridgeRegistry()
{
    delete _engine;
}

void ScriptBridgeRegistry::setScriptEngine(ScriptEngineInterface* engine)
{
    // Without this return, setting the same engine again would delete the one just stored.
    if (engine == _engine)
        return;
    ScriptEngineInterface* old = _engine;
    _engine = engine;
    delete old;
}

int ScriptBridgeRegistry::getScriptKind() const
{
    return _engine ? _engine->scriptKind() : SCRIPT_KIND_NONE;
}

bool ScriptBridgeRegistry::sendNodeEvent(Ref* node, int actionCode)
{
    ScriptEngineInterface* engine = getInstance()->_engine;
    if (!engine)
        return false;
    // The mark suppresses one event: this call clears it, and the next is sent unless the script
    // marks it again.
    if (engine->wasCalledFromScript()) {
        engine->markCalledFromScript(false);
        return false;
    }
    return deliverNodeEvent(engine, node, actionCode) != 0;
}

bool ScriptBridgeRegistry::sendNodeEventFromOverride(Ref* node, int actionCode)
{
    ScriptEngineInterface* engine = getInstance()->_engine;
    // Unlike sendNodeEvent, this leaves the mark set, so a base method called afterwards still
    // finds it and clears it.
    if (!engine || engine->wasCalledFromScript())
        return false;
    return deliverNodeEvent(engine, node, actionCode) != 0;
}

int ScriptBridgeRegistry::sendNodeEventUnchecked(Ref* node, int actionCode)
{
    ScriptEngineInterface* engine = getInstance()->_engine;
    if (!engine)
        return 0;
    return deliverNodeEvent(engine, node, actionCode);
}

bool ScriptBridgeRegistry::sendActionEvent(Ref* action, int eventCode, void* userData)
{
    ScriptEngineInterface* engine = getInstance()->_engine;
    if (!engine)
        return false;
    ScriptActionEventData data{action, &eventCode, userData};
    return deliver(engine, ScriptEventType::ACTION_EVENT, &data) != 0;
}

int ScriptBridgeRegistry::sendEvent(ScriptEvent* event)
{
    ScriptEngineInterface* engine = getInstance()->_engine;
    return engine ? engine->deliverEvent(event) : 0;
}

}  // namespace gx
