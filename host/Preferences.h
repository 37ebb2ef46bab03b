// The user's preferences: a typed key-value store kept in one property-list
// file. Changes are held in memory until synchronize() (or the end of the
// process) writes the whole file atomically, so the file on disk always holds
// a complete earlier or later state.
#pragma once

#include "host/PropertyList.h"

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace host {

class Preferences {
public:
    // The store of the current preferences file, "UserDefaults.plist" in
    // preferencesFolder(). One object per file path for the whole process:
    // when the folder changes (tests point GX_PREFERENCES_PATH elsewhere)
    // the next call gives the store of the new file.
    static Preferences& standard();
    static std::string standardPath();

    // A store over the file at `path`, read on first use. The file is created
    // with mode 0600.
    //
    // A file that cannot be read for the moment (no file descriptor left, an
    // I/O error) is read again at the next use and never written over
    // before: until then the store answers with the changes made since. A
    // file that is no property list of a dictionary, and anything at the
    // path that is not a regular file (a pipe, a socket, a device, a folder:
    // never waited on), is moved aside to "<path>.damaged-<n>" and a new
    // store starts. Each case logs one line.
    // Opening the store removes the temporary files that writers killed
    // midway left beside it.
    explicit Preferences(std::string path);
    // Writes pending changes.
    ~Preferences();

    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // A copy of the value of the key; false when there is none.
    bool get(const std::string& key, PlistNode* out);
    void set(const std::string& key, PlistNode value);
    void remove(const std::string& key);

    // Writes pending changes. True when the file holds every change made so
    // far (also when there was nothing to write); false when writing failed,
    // the file could not be read or a batch holds the writing back, and then
    // the changes stay pending and the old file stays whole. A file that
    // cannot be written is logged once, not at every failed write; once a
    // write succeeds, a later failure is logged again.
    bool synchronize();

    // Holds the file's writing back, so that the changes of one action reach
    // it together or not at all: until the matching endBatch(),
    // synchronize() writes nothing and answers false (the changes stay
    // pending). Batches nest; the outermost endBatch() writes what is
    // pending in one write, as synchronize() does, and answers as it does.
    void beginBatch();
    bool endBatch();

    // Called after each write that put the file in place (by
    // synchronize(), the outermost endBatch() or the destructor), with the
    // keys the file now holds, in order; on the writing thread, outside the
    // store's lock. Empty: none.
    using WrittenHandler = std::function<void(const std::vector<std::string>& keys)>;
    void setWrittenHandler(WrittenHandler handler);

    const std::string& path() const { return _path; }

private:
    void loadLocked();
    // When it writes the file, *wrote is set and `written` gets the file's
    // keys.
    bool synchronizeLocked(std::vector<std::string>* written, bool* wrote);
    // Writes as synchronize() does, then tells the handler.
    bool synchronizeAndTell(bool endingBatch);

    std::mutex _mutex;
    std::string _path;
    std::map<std::string, PlistNode> _values;
    // Keys removed while the file could not be read.
    std::set<std::string> _removed;
    bool _opened = false;
    bool _loaded = false;
    bool _unreadableReported = false;
    bool _unwritableReported = false;
    bool _dirty = false;
    int _batches = 0;
    WrittenHandler _written;
};

// Keeps every other process off the standard preferences for the rest of
// this one's life, so that no two copies of the application write over each
// other's changes: an exclusive lock (flock) on "UserDefaults.plist.lock"
// beside the file, taken at once, on a descriptor that stays open and that
// the programs this process starts do not inherit. Asked again once it is
// held, it answers Held.
enum class PreferencesLock { Held, HeldElsewhere, Failed };
// `error` (when not null) tells why it Failed.
PreferencesLock lockStandardPreferences(std::string* error = nullptr);

}  // namespace host
