/*
 * Keeps a mutex-guarded list of purge callbacks that run() calls by ascending stage; a
 * PurgeRegistration adds one when constructed and removes it by id when destroyed.
 */
#include "foundation/PurgeRegistry.h"

#include <algorithm>
#include <utility>

namespace gx {

PurgeRegistry& PurgeRegistry::getInstance()
{
    // Made by the first registration, during static initialisation, and so
    // destroyed after every registration made then.
    static PurgeRegistry registry;
    return registry;
}

int PurgeRegistry::add(PurgeStage stage, std::function<void()> purge)
{
    std::lock_guard<std::mutex> lock(_mutex);
    const int id = _nextId++;
    _entries.push_back(Entry{stage, id, std::move(purge)});
    return id;
}

void PurgeRegistry::remove(int id)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _entries.erase(std::remove_if(_entries.begin(), _entries.end(), [id](const Entry& e) { return e.id == id; }),
                   _entries.end());
}

void PurgeRegistry::run() const
{
    std::vector<Entry> entries;
    {
        // The lock covers only the copy, so a purge can call add() or remove() without
        // deadlocking. Such changes count from the next run: an entry removed by an earlier purge
        // is still called in this one.
        std::lock_guard<std::mutex> lock(_mutex);
        entries = _entries;
    }
    // Stable: within a stage, the order of adding.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.stage < b.stage; });
    for (const Entry& entry : entries) {
        // Calling an empty std::function would throw.
        if (entry.purge)
            entry.purge();
    }
}

PurgeRegistration::PurgeRegistration(PurgeStage stage, std::function<void()> purge)
    : _id(PurgeRegistry::getInstance().add(stage, std::move(purge)))
{}

PurgeRegistration::~PurgeRegistration()
{
    PurgeRegistry::getInstance().remove(_id);
}

}  // namespace gx
