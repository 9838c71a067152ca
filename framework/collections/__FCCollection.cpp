#include "framework/collections/__FCCollection.h"

#include <climits>
#include <new>

#include "framework/collections/FCIteratorHandler.h"
#include "framework/collections/__FCBlockPool.h"

namespace {
constexpr int kGrowthStep = 10;  // slots added at a time; growth is linear, not doubling

// Most collections (the notes of an entry, the entries of a cell) never grow past their first
// step, and are made and deleted by the thousand in a walk: arrays of that size are reused.
using FirstStepPool = __FCBlockPool<sizeof(__FCBase*) * kGrowthStep>;

__FCBase** NewSlots(int capacity) {
    if (capacity == kGrowthStep) return static_cast<__FCBase**>(FirstStepPool::TryTake());
    return new (std::nothrow) __FCBase*[capacity];
}

void FreeSlots(__FCBase** slots, int capacity) {
    if (slots == nullptr) return;
    if (capacity == kGrowthStep) {
        FirstStepPool::Give(slots);
    } else {
        delete[] slots;
    }
}

}  // namespace

void __FCCollection::_DeleteAll() {
    _FreeElements();
    FreeSlots(_elements, _capacity);
    _elements = nullptr;
    _count = 0;
    _capacity = 0;
}

bool __FCCollection::_Grow(int n) {
    if (n > INT_MAX - kGrowthStep - _count) return false;  // the need cannot be counted
    const int needed = _count + n;
    const int newCapacity = (needed + kGrowthStep) / kGrowthStep * kGrowthStep;
    __FCBase** grown = NewSlots(newCapacity);
    if (grown == nullptr) return false;
    if (newCapacity == kGrowthStep) {
        // The first step, the common case: the collection had no array, so there is nothing
        // to move, and a fixed count of slots to clear.
        for (int i = 0; i < kGrowthStep; ++i) grown[i] = nullptr;
    } else {
        for (int i = 0; i < _count; ++i) grown[i] = _elements[i];
        for (int i = _count; i < newCapacity; ++i) grown[i] = nullptr;
    }
    FreeSlots(_elements, _capacity);
    _elements = grown;
    _capacity = newCapacity;
    return true;
}

void __FCCollection::_FreeElements() {
    for (int i = 0; i < _count; ++i) {
        delete _elements[i];
        _elements[i] = nullptr;
    }
}

void __FCCollection::ClearAll() {
    _FreeElements();
    _count = 0;
}

void __FCCollection::_AddGrowing(__FCBase* object) {
    // Without room the object cannot be owned; deleting it keeps the "collection owns what it
    // was given" promise instead of leaking it.
    if (!_RequireElement(1)) {
        delete object;
        return;
    }
    _elements[_count] = object;
    ++_count;
}

void __FCCollection::InsertItemAt(__FCBase* object, int index) {
    if (index >= _count) {
        Add(object);
        return;
    }
    if (index < 0) index = 0;
    if (!_RequireElement(1)) {
        delete object;
        return;
    }
    for (int i = _count; i > index; --i) {
        _elements[i] = _elements[i - 1];
    }
    _elements[index] = object;
    ++_count;
}

bool __FCCollection::DeleteItemAt(int index) {
    if (index < 0 || index >= _count) return false;
    for (int i = index; i < _count - 1; ++i) {
        _elements[i] = _elements[i + 1];
    }
    --_count;
    _elements[_count] = nullptr;
    return true;
}

bool __FCCollection::ElementExists(__FCBase* object) const {
    return GetIndexOf(object) != -1;
}

int __FCCollection::GetIndexOf(__FCBase* object) const {
    for (int i = 0; i < _count; ++i) {
        if (_elements[i] == object) return i;
    }
    return -1;
}

__FCBase* __FCCollection::FindUserData(void* data) const {
    for (int i = 0; i < _count; ++i) {
        __FCBase* element = _elements[i];
        if (element != nullptr && element->GetUserData() == data) return element;
    }
    return nullptr;
}

int __FCCollection::ForEach(FCIteratorHandler* handler) {
    return ToEndFrom(0, handler);
}

int __FCCollection::ToEndFrom(int start, FCIteratorHandler* handler) {
    if (handler == nullptr) return 0;
    int visits = 0;
    // The count is read on every step: a handler may add or remove elements during the walk.
    for (int index = start < 0 ? 0 : start; index < GetCount(); ++index) {
        __FCBase* element = GetItemAt(index);
        if (element == nullptr) continue;
        if (!handler->Iterate(element)) break;
        ++visits;
    }
    return visits;
}

int __FCCollection::ForEachIndex(FCIteratorHandler* handler) {
    if (handler == nullptr) return 0;
    int visits = 0;
    for (int index = 0; index < GetCount(); ++index) {
        __FCBase* element = GetItemAt(index);
        if (element == nullptr) continue;
        if (!handler->IterateIndex(element, index)) break;
        ++visits;
    }
    return visits;
}

__FCBase* __FCCollection::FindFirst(FCIteratorHandler* handler) {
    if (handler == nullptr) return nullptr;
    for (int index = 0; index < GetCount(); ++index) {
        __FCBase* element = GetItemAt(index);
        if (element == nullptr) continue;
        if (handler->Match(element)) return element;
    }
    return nullptr;
}

void __FCCollection::Sort(FCIteratorHandler* handler) {
    if (handler == nullptr) return;
    // Exchange sort in place; the count bounds both loops and is read again after each
    // comparison, since Compare is caller code.
    for (int i = 0; i < GetCount() - 1; ++i) {
        for (int j = i + 1; j < GetCount(); ++j) {
            __FCBase* a = GetItemAt(i);
            __FCBase* b = GetItemAt(j);
            if (a == nullptr || b == nullptr) continue;
            const int order = handler->Compare(a, b);
            // Swap only what was compared: a handler that changed the collection meanwhile
            // must not get pointers duplicated or lost.
            if (order > 0 && j < GetCount() && _elements[i] == a && _elements[j] == b) {
                _elements[i] = b;
                _elements[j] = a;
            }
        }
    }
}
