/*
 * Fills the collection with the records under one first number, from a start second number up to
 * the first one the host cannot load; it keeps a clone of each record found.
 */
#include "framework/collections/__FCCollectionDetail.h"

#include "framework/core/__FCInci.h"

void __FCCollectionNoInciDetail::LoadAllForItem(unsigned short first, unsigned short start) {
    ClearAll();
    __FCBaseData* made = _CreateWorkingElement();
    auto* element = dynamic_cast<__FCNoInciDetail*>(made);
    if (element == nullptr) {
        delete made;
        return;
    }
    // Second numbers are 16-bit unsigned: at most every one of them once.
    for (int step = 0; step < 0x10000; ++step) {
        // The cast wraps, so a start of 65535 goes on with 0, 1, ...; the loop bound lets each
        // second number be tried at most once.
        const unsigned short second = static_cast<unsigned short>(start + step);
        if (!element->Load(first, second)) break;
        _AddCloneOf(element);
    }
    delete element;
}
