// The persistent key-value store of the learner's progress and settings.
#pragma once

#include "foundation/Data.h"

#include <string>

namespace host {
class Preferences;
}

namespace gx {

// Values live in the host's preferences file. A settings file
// "UserDefault.xml" left in the caches folder by older versions is migrated
// key by key: the first read of a key that the store lacks takes its value
// from that file into the store. A key's element leaves that file only once
// the store holds the key on disk (after the write of the store that follows
// its migration or a new value), and the file is deleted once it is empty; a
// value in the store outranks the file's, so a process ended between the two
// writes loses nothing.
// A legacy file that cannot be read is said once per process and left as
// it is; an empty one holds no value and is deleted.
//
// Keys are UTF-8 C strings; a null key reads as missing and is not stored.
// Setters keep the value in memory; flush() writes the store to disk
// atomically (pending values are also written when the process ends).
class UserDefault {
public:
    static UserDefault* getInstance();
    static void destroyInstance();

    bool getBoolForKey(const char* key);              // default false
    int getIntegerForKey(const char* key);            // default 0
    std::string getStringForKey(const char* key);     // default ""

    virtual bool getBoolForKey(const char* key, bool defaultValue);
    virtual int getIntegerForKey(const char* key, int defaultValue);
    virtual float getFloatForKey(const char* key, float defaultValue);
    virtual double getDoubleForKey(const char* key, double defaultValue);
    virtual std::string getStringForKey(const char* key, const std::string& defaultValue);
    virtual Data getDataForKey(const char* key, const Data& defaultValue);

    virtual void setBoolForKey(const char* key, bool value);
    virtual void setIntegerForKey(const char* key, int value);
    virtual void setFloatForKey(const char* key, float value);
    virtual void setDoubleForKey(const char* key, double value);
    virtual void setStringForKey(const char* key, const std::string& value);
    virtual void setDataForKey(const char* key, const Data& value);

    // Writes the store to disk.
    virtual void flush();
    // Removes the key from the store and flushes; the legacy file is not
    // touched.
    virtual void deleteValueForKey(const char* key);
    // The changes of one action reach the disk together: from beginBatch()
    // to the matching endBatch() the store is not written (neither by
    // flush() nor by a key's migration), and the outermost endBatch() writes
    // every pending change in one atomic write; a process that ends before
    // has none of them on disk, and the legacy file keeps every element
    // until then. Batches nest.
    virtual void beginBatch();
    virtual void endBatch();

    virtual ~UserDefault();

    // Where the legacy settings file is looked for.
    static const std::string& getLegacyFilePath();

protected:
    UserDefault();

private:
    host::Preferences* _store;
};

}  // namespace gx
