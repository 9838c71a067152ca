#include "framework/collections/__FCCollectionEntryDetail.h"

#include "framework/core/__FCEntryDetail.h"
#include "framework/entries/FCNoteEntry.h"

void __FCCollectionEntryDetail::LoadAll() {
    if (_entry == nullptr || _entry->_GetEntryRecord() == nullptr) return;
    if (_entry->GetEntryNumber() == 0) return;
    ClearAll();
    __FCBaseData* made = _CreateWorkingElement();
    auto* element = dynamic_cast<__FCEntryDetail*>(made);
    if (element == nullptr) {
        delete made;
        return;
    }
    element->SetNoteEntry(_entry);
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
