// The director's teardown: what every subsystem drops when the director
// resets, registered by the subsystem itself, in stages whose order is
// written here once.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace gx {

// The stages of the director's reset, in the order they run: the layers from
// the top down, so that what a higher layer keeps goes before the services
// of the layers below it that it holds. Each subsystem adds its purges to the
// stage of its layer; a purge that must follow another of its own layer goes
// in that layer's later stage.
enum class PurgeStage : int {
    Application,    // app/: what the application keeps
    Audio,          // engine/audio
    Widgets,        // engine/ui
    Text,           // engine/text: bitmap-font configurations, font atlases
    TextLibraries,  // engine/text: the TrueType library, once no atlas holds a font
    Scene,          // engine/scene: animations, sprite frames
    Renderer,       // engine/renderer: programs, program states
    Platform,       // engine/platform: file utilities
    Foundation,     // engine/foundation: the worker task queue, user defaults
    GLState,        // engine/renderer: the GL state cache, last of all
};

// A list of purges in stages. The director's reset runs the process's
// registry (getInstance) after it has dropped its scenes, timers and
// listeners and stopped the texture loader, and before it finalises the
// default render state and destroys the texture cache.
//
// Registering: the .cpp file of the cache (or library, or singleton) that a
// purge empties holds a namespace-scope PurgeRegistration, so the purge is
// registered whenever that file is part of the program and never otherwise:
//
//     namespace {
//     const PurgeRegistration s_purgeSpriteFrameCache(PurgeStage::Scene, &SpriteFrameCache::destroyInstance);
//     }
//
// The engine compiles in unity batches, so each registration has a name of
// its own.
//
// A purge must leave its subsystem as it was before first use: the next
// director builds it again on demand. Purges of one stage run in the order
// they were added; the order of registrations made by static initialisation
// in different files is unspecified. Adding and removing are thread-safe;
// run is for the main thread, and a purge may add or remove purges (the
// change applies from the next run).
class PurgeRegistry {
public:
    // The process's registry, which the director runs.
    static PurgeRegistry& getInstance();

    PurgeRegistry() = default;
    PurgeRegistry(const PurgeRegistry&) = delete;
    PurgeRegistry& operator=(const PurgeRegistry&) = delete;

    // Adds `purge` to `stage`; the id removes it again.
    int add(PurgeStage stage, std::function<void()> purge);
    // Removes the purge of that id; an unknown id does nothing.
    void remove(int id);
    // Runs every purge, stage by stage.
    void run() const;

private:
    struct Entry {
        PurgeStage stage;
        int id;
        std::function<void()> purge;
    };

    mutable std::mutex _mutex;
    std::vector<Entry> _entries;
    int _nextId = 1;
};

// A purge registered with the process's registry for as long as this object
// lives (see PurgeRegistry).
class PurgeRegistration {
public:
    PurgeRegistration(PurgeStage stage, std::function<void()> purge);
    ~PurgeRegistration();
    PurgeRegistration(const PurgeRegistration&) = delete;
    PurgeRegistration& operator=(const PurgeRegistration&) = delete;

private:
    int _id;
};

}  // namespace gx
