// A growable array of pointers to framework objects that owns its elements: deleting the
// collection, ClearAll and _FreeElements delete them; DeleteItemAt hands the removed element
// over to the caller. Pointers returned by GetItemAt/FindFirst/FindUserData stay owned by the
// collection and are valid until the element is deleted or removed. Slots may hold null; walks
// and searches skip them. The array grows in steps of 10 slots. Host thread only.
#pragma once

#include "framework/collections/__FCIteratorBase.h"

class FCIteratorHandler;

class __FCCollection : public __FCIteratorBase {
public:
    __FCCollection() = default;
    __FCCollection(const __FCCollection&) = delete;
    __FCCollection& operator=(const __FCCollection&) = delete;

    const char* ClassName() override { return "__FCCollection"; }
    int ForEach(FCIteratorHandler* handler) override;
    __FCBase* FindFirst(FCIteratorHandler* handler) override;
    // Inline: most collections deleted in a walk (entries without note objects) never had an
    // array, and leave with a test.
    ~__FCCollection() override {
        if (_elements != nullptr) _DeleteAll();
    }
    // Like ForEach, but calls the handler's IterateIndex with each element's slot index.
    virtual int ForEachIndex(FCIteratorHandler* handler);

    int GetCount() const { return _count; }
    // Null when the index is below 0 or not below the count.
    __FCBase* GetItemAt(int index) const {
        return index < 0 || index >= _count ? nullptr : _elements[index];
    }
    // Appends; the collection takes ownership (null is accepted and kept as a null slot).
    void Add(__FCBase* object) {
        if (_count < _capacity) {
            _elements[_count++] = object;  // room already: the common case, kept inline
        } else {
            _AddGrowing(object);
        }
    }
    // Inserts before slot `index`; an index at or past the count appends, one below 0 inserts
    // at slot 0.
    void InsertItemAt(__FCBase* object, int index);
    // Removes without deleting; the caller owns the removed element. False for a bad index.
    bool DeleteItemAt(int index);
    // Identity of the pointer, not IsIdentical.
    bool ElementExists(__FCBase* object) const;
    // Lowest slot holding this very pointer, or -1.
    int GetIndexOf(__FCBase* object) const;
    // First non-null element whose user data equals `data` (null finds never-set user data).
    __FCBase* FindUserData(void* data) const;
    // Visits from slot `start` to the end; slots below 0 are skipped.
    int ToEndFrom(int start, FCIteratorHandler* handler);
    // Ascending order by the handler's Compare (exchange sort, not stable); null slots stay.
    void Sort(FCIteratorHandler* handler);
    // Deletes every element; the count becomes 0, the array and capacity stay.
    void ClearAll();

    // Number of slots allocated (0 or a multiple of 10).
    int GetCapacity() const { return _capacity; }

protected:
    // Makes sure that n more elements fit; grows to the next multiple of 10 above the need.
    // Answers false only when the memory could not be had (the collection is then unchanged).
    bool _RequireElement(int n) {
        if (n <= _capacity - _count) return true;  // room already (or nothing asked)
        return _Grow(n);
    }
    // Deletes the elements of slots 0 to count-1 and nulls those slots; the count stays.
    void _FreeElements();
    // The element in slot `index`, which must be below the count: for a subclass's loops
    // that know their bounds.
    __FCBase* _ElementAt(int index) const { return _elements[index]; }
    // Sets the count to 0 without deleting anything: for a subclass that has just deleted
    // every element itself, the quicker way its elements' exact class allows. The array and
    // the capacity stay; the slots are not read again until refilled.
    void _ForgetElements() { _count = 0; }
    // Exchanges the whole content (elements, count, array, capacity) with `other`: each
    // collection then owns what the other owned. For a subclass that parks its elements in a
    // collection of its own and takes them back later, moving no element.
    void _SwapElements(__FCCollection& other) {
        const int count = _count;
        const int capacity = _capacity;
        __FCBase** elements = _elements;
        _count = other._count;
        _capacity = other._capacity;
        _elements = other._elements;
        other._count = count;
        other._capacity = capacity;
        other._elements = elements;
    }

private:
    // The destructor's work when the collection has an array: deletes the elements and frees
    // the array.
    void _DeleteAll();
    // _RequireElement when the array has no room for n more.
    bool _Grow(int n);
    // Add when the array is full.
    void _AddGrowing(__FCBase* object);

    int _count = 0;
    int _capacity = 0;
    __FCBase** _elements = nullptr;  // owned; null while the capacity is 0
};
