// The hook through which an optional script engine hears about engine
// objects: lifecycle events of nodes and actions, releases and deletions.
// No engine is installed unless someone calls setScriptEngine; then every
// path here is a cheap null check.
#pragma once

namespace gx {

class Ref;

// Script kinds: 0 none; 1 and 2 the two flavours of scripting. Objects of
// kind 1 are told about their lifecycle after the fact; objects of kind 2
// offer each lifecycle event to the script first, which may handle it.
enum ScriptKind : int {
    SCRIPT_KIND_NONE = 0,
    SCRIPT_KIND_1 = 1,
    SCRIPT_KIND_2 = 2,
};

// Kinds of script event record.
enum class ScriptEventType : int {
    NODE_EVENT = 0,     // data: ScriptNodeEventData
    SCHEDULE = 3,       // data: ScriptScheduleEventData
    COMMON = 9,         // data: ScriptCommonEventData
    RESTART = 11,       // no data
    ACTION_EVENT = 12,  // data: ScriptActionEventData
};

// Node lifecycle action codes.
enum ScriptNodeAction : int {
    SCRIPT_NODE_ON_ENTER = 0,
    SCRIPT_NODE_ON_EXIT = 1,
    SCRIPT_NODE_ON_ENTER_TRANSITION_DID_FINISH = 2,
    SCRIPT_NODE_ON_EXIT_TRANSITION_DID_START = 3,
    SCRIPT_NODE_CLEANUP = 4,
};

// A script event: built on the sender's stack and passed by address; the
// engine must not keep the pointer.
struct ScriptEvent {
    ScriptEventType type;
    void* data;
};

struct ScriptNodeEventData {
    Ref* node;
    int* actionCode;
};

struct ScriptActionEventData {
    Ref* action;
    int* eventCode;
    void* userData;
};

struct ScriptScheduleEventData {
    int handler;
    float deltaTime;
    Ref* node;
};

struct ScriptCommonEventData {
    int handler;
    const char* eventName;
    void* object;
};

// What an installed script engine implements.
class ScriptEngineInterface {
public:
    virtual ~ScriptEngineInterface() = default;
    virtual int scriptKind() const = 0;
    // An object with script state is being deleted.
    virtual void dropScriptObject(Ref* object) = 0;
    // Handles the event; the meaning of the result depends on the event.
    virtual int deliverEvent(ScriptEvent* event) = 0;
    virtual void markCalledFromScript(bool called) = 0;
    virtual bool wasCalledFromScript() const = 0;
    // An object's count reached zero; it is about to be deleted.
    virtual void unpinObject(Ref* object) = 0;
};

// The process-wide holder of the installed script engine (none by default).
class ScriptBridgeRegistry {
public:
    // The holder, created (with no engine) on first use.
    static ScriptBridgeRegistry* getInstance();
    // Deletes the installed engine, if any, and the holder.
    static void destroyInstance();

    ScriptEngineInterface* getScriptEngine() const { return _engine; }
    // Installs `engine` (owned from now on), deleting the one installed
    // before. Null uninstalls.
    void setScriptEngine(ScriptEngineInterface* engine);
    // The installed engine's kind, SCRIPT_KIND_NONE when there is none.
    int getScriptKind() const;

    // Base node lifecycle methods (objects of kind 2): when the call came
    // from the script, clears that mark and answers false; otherwise sends
    // the node event and answers whether the engine handled it. False when
    // no engine is installed.
    static bool sendNodeEvent(Ref* node, int actionCode);
    // Subclass overrides of the lifecycle methods (kind 2): false when the
    // call came from the script; otherwise sends the node event and answers
    // whether it was handled. False when no engine is installed.
    static bool sendNodeEventFromOverride(Ref* node, int actionCode);
    // Objects of kind 1: sends the node event and returns the engine's
    // result (0 when no engine is installed).
    static int sendNodeEventUnchecked(Ref* node, int actionCode);
    // Actions of kind 2: sends an action event; whether it was handled.
    static bool sendActionEvent(Ref* action, int eventCode, void* userData);
    // Any other event; the engine's result, 0 when no engine is installed.
    static int sendEvent(ScriptEvent* event);

private:
    ScriptBridgeRegistry() = default;
    ~ScriptBridgeRegistry();
    ScriptBridgeRegistry(const ScriptBridgeRegistry&) = delete;
    ScriptBridgeRegistry& operator=(const ScriptBridgeRegistry&) = delete;

    ScriptEngineInterface* _engine = nullptr;
};

}  // namespace gx
