/*
 * Browses records numbered by item alone: it loads one record by its number, walks from it to the
 * end without handler framing, and counts the records from item 1.
 */
#include "framework/browsers/__FCBrowserNoInciOther.h"

#include "framework/collections/FCIteratorHandler.h"
#include "framework/core/__FCOther.h"

__FCNoInciOther* __FCBrowserNoInciOther::LoadAnElement(unsigned short item) {
    __FCBaseData* made = CreateAnObject();
    // An object of another kind fails the cast and is deleted through its original pointer, so the
    // answer is null.
    auto* object = dynamic_cast<__FCNoInciOther*>(made);
    if (object == nullptr || !object->Load(item)) {
        delete made;
        return nullptr;
    }
    return object;
}

int __FCBrowserNoInciOther::ToEndFrom(unsigned short item, FCIteratorHandler* handler) {
    if (handler == nullptr) return 0;
    __FCNoInciOther* object = LoadAnElement(item);
    if (object == nullptr) return 0;
    int count = 0;
    int steps = 0;
    while (handler->Iterate(object)) {
        ++count;
        if (++steps >= kMaxWalkSteps || !object->LoadNext()) break;
    }
    delete object;
    return count;
}

int __FCBrowserNoInciOther::GetCount() {
    __FCNoInciOther* object = LoadAnElement(1);
    if (object == nullptr) return 0;
    // Item 1 has loaded, so the count starts at 1 and never passes kMaxWalkSteps.
    int count = 1;
    while (count < kMaxWalkSteps && object->LoadNext()) ++count;
    delete object;
    return count;
}
