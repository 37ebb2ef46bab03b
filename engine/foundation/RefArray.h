// A plain growable array of Ref pointers with free functions, for the short
// per-target lists of the scheduler and the action manager.
#pragma once

#include <cstdint>

namespace gx {

class Ref;

// Appending retains; removing (with the release flag) and freeing release.
// Capacity starts at the requested size (7 when 0 is asked) and only ever
// doubles. Lookups are linear scans.
struct RefArray {
    int64_t count;     // stored items
    int64_t capacity;  // item slots
    Ref** items;       // `capacity` slots, unused ones null
};

// A new empty array with `capacity` slots (7 when `capacity` is 0).
RefArray* refArrayNew(int64_t capacity);
// Releases every item, frees the array and sets `array` to null; nothing
// when it is already null.
void refArrayFree(RefArray*& array);
// Releases the items from the last to the first; count drops before each
// release.
void refArrayRemoveAllObjects(RefArray* array);
void refArrayDoubleCapacity(RefArray* array);
// Doubles the capacity until it holds count + extra items.
void refArrayEnsureExtraCapacity(RefArray* array, int64_t extra);
// Index of the first item equal to `object`, or -1.
int64_t refArrayIndexOfObject(const RefArray* array, const Ref* object);
bool refArrayContainsObject(const RefArray* array, const Ref* object);
// Retains `object` and stores it at index count. The caller ensures room
// first (refArrayEnsureExtraCapacity with 1).
void refArrayAppendObject(RefArray* array, Ref* object);
// Removes the item at `index` (below count), releasing it when
// `releaseObject` is set; later items move down by one.
void refArrayRemoveObjectAtIndex(RefArray* array, int64_t index, bool releaseObject = true);

}  // namespace gx
