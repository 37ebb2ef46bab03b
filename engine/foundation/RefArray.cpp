/*
 * Keeps Ref pointers packed at the front of a malloc'd block, with one reference held per stored
 * item. Callers make room first and then append; removal closes the gap and clears the freed slot,
 * so unused slots stay null.
 */
#include "foundation/RefArray.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/Ref.h"

namespace gx {

RefArray* refArrayNew(int64_t capacity)
{
    assert(capacity >= 0);
    if (capacity == 0)
        capacity = 7;
    auto* array = static_cast<RefArray*>(std::malloc(sizeof(RefArray)));
    auto** items = static_cast<Ref**>(std::calloc(static_cast<size_t>(capacity), sizeof(Ref*)));
    // free accepts null, so one branch cleans up whichever allocation succeeded.
    if (!array || !items) {
        std::free(array);
        std::free(items);
        throw std::bad_alloc();
    }
    array->count = 0;
    array->capacity = capacity;
    array->items = items;
    return array;
}

void refArrayFree(RefArray*& array)
{
    if (!array)
        return;
    refArrayRemoveAllObjects(array);
    std::free(array->items);
    std::free(array);
    array = nullptr;
}

void refArrayRemoveAllObjects(RefArray* array)
{
    while (array->count > 0) {
        --array->count;
        Ref* object = array->items[array->count];
        // The slot is emptied before the release, because a destructor run by it may look at this
        // array again.
        array->items[array->count] = nullptr;
        object->release();
    }
}

void refArrayDoubleCapacity(RefArray* array)
{
    int64_t capacity = array->capacity * 2;
    // The result goes to a local first: when realloc fails the old block is still valid and still
    // belongs to the array.
    auto** items = static_cast<Ref**>(std::realloc(array->items, static_cast<size_t>(capacity) * sizeof(Ref*)));
    if (!items)
        throw std::bad_alloc();
    // realloc leaves the added slots uninitialised; growing from 10 to 20 clears slots 10 to 19.
    std::memset(items + array->capacity, 0, static_cast<size_t>(capacity - array->capacity) * sizeof(Ref*));
    array->items = items;
    array->capacity = capacity;
}

void refArrayEnsureExtraCapacity(RefArray* array, int64_t extra)
{
    while (array->capacity < array->count + extra)
        refArrayDoubleCapacity(array);
}

int64_t refArrayIndexOfObject(const RefArray* array, const Ref* object)
{
    for (int64_t i = 0; i < array->count; ++i)
        if (array->items[i] == object)
            return i;
    return -1;
}

bool refArrayContainsObject(const RefArray* array, const Ref* object)
{
    return refArrayIndexOfObject(array, object) != -1;
}

void refArrayAppendObject(RefArray* array, Ref* object)
{
    assert(array->count < array->capacity && "ensure room before appending");
    object->retain();
    array->items[array->count] = object;
    ++array->count;
}

void refArrayRemoveObjectAtIndex(RefArray* array, int64_t index, bool releaseObject)
{
    assert(index >= 0 && index < array->count);
    Ref* object = array->items[index];
    --array->count;
    // The count is already lowered, so removing index 1 of 4 items moves 3 - 1 = 2 pointers.
    std::memmove(array->items + index, array->items + index + 1,
                 static_cast<size_t>(array->count - index) * sizeof(Ref*));
    array->items[array->count] = nullptr;
    if (releaseObject && object)
        object->release();
}

}  // namespace gx
