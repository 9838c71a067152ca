// A record collection: an owning collection filled with clones of the host records of one kind.
// A load walks the records with one working element made by CreateElement and adds a clone for
// every record found; the working element is deleted before the load returns. The elements
// are independent copies owned by the collection; they reach the document only when saved.
// Host thread only.
#pragma once

#include <cstdint>

#include "framework/collections/__FCCollection.h"
#include "framework/core/__FCBaseData.h"

class __FCCollectionData : public __FCCollection {
public:
    const char* ClassName() override { return "__FCCollectionData"; }
    // A new element in its default state; the caller owns it.
    virtual __FCBaseData* CreateElement() = 0;
    // Every record of the element's tag, in the host's order (replaces the content).
    virtual void LoadAll();

    // Given to every working element before it loads and to every element before it is
    // saved; 0 leaves each element its own tag.
    void SetCustomTag(unsigned long tag) { _customTag = static_cast<uint32_t>(tag); }
    uint32_t GetCustomTag() const { return _customTag; }

    __FCBaseData* GetItemAt(int index) const {
        return static_cast<__FCBaseData*>(__FCCollection::GetItemAt(index));
    }

protected:
    // The working element with the collection's custom tag; null when none could be made.
    __FCBaseData* _CreateWorkingElement();
    void _ApplyCustomTag(__FCBaseData* element) const;
    // Adds a clone of the working element (nothing when it cannot be cloned).
    void _AddCloneOf(__FCBaseData* element);
    // LoadFirst, then LoadNext until one fails, adding a clone after every load.
    void _WalkFromFirst(__FCBaseData* element);

private:
    uint32_t _customTag = 0;
};
