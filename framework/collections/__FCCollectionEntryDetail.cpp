#include "framework/collections/__FCCollectionEntryDetail.h"

#include "framework/core/__FCEntryDetail.h"

void __FCCollectionEntryDetail::LoadAll() {
    if (_entry == nullptr) return;
    __FCBaseData* made = _CreateWorkingElement();
    auto* element = dynamic_cast<__FCEntryDetail*>(made);
    if (element == nullptr) {
        delete made;
        ClearAll();
        return;
    }
    // Connecting puts the entry's number in the address: 0 when the entry has no record or
    // the host has not numbered it yet, and such an entry has no detail records to read.
    element->SetNoteEntry(_entry);
    if (element->GetEntryNumber() == 0) {
        delete element;
        return;
    }
    ClearAll();
    _WalkFromFirst(element);
    delete element;
}

bool __FCCollectionEntryDetail::DestroyItemAt(int index) {
    __FCBaseData* taken = GetItemAt(index);
    if (taken == nullptr) return false;
    const int16_t inci = taken->_GetAddressInci();
    // The host closes the gap: the in-memory addresses follow its numbering.
    for (int i = 0; i < GetCount(); ++i) {
        __FCBaseData* element = GetItemAt(i);
        if (element != nullptr && element->_GetAddressInci() > inci)
            element->_SetAddressInci(static_cast<int16_t>(element->_GetAddressInci() - 1));
    }
    (void)taken->DeleteData();
    DeleteItemAt(index);
    return GetCount() > 0;
}
