#include "framework/collections/__FCCollectionInciOther.h"

namespace {
// Incis are 16-bit: no item has more records than this.
constexpr int kMaxIncis = 0x10000;
}  // namespace

__FCInciOther* __FCCollectionInciOther::_CreateInciElement() {
    __FCBaseData* element = _CreateWorkingElement();
    auto* inciElement = dynamic_cast<__FCInciOther*>(element);
    if (inciElement == nullptr) delete element;
    return inciElement;
}

void __FCCollectionInciOther::LoadAllForItem(unsigned short item) {
    ClearAll();
    __FCInciOther* element = _CreateInciElement();
    if (element == nullptr) return;
    for (int inci = 0; inci < kMaxIncis && element->Load(item, static_cast<short>(inci)); ++inci)
        _AddCloneOf(element);
    delete element;
}

bool __FCCollectionInciOther::DeleteDataForItem(unsigned short item) {
    __FCInciOther* element = _CreateInciElement();
    if (element == nullptr) return false;
    int count = 0;
    while (count < kMaxIncis && element->Load(item, static_cast<short>(count))) ++count;
    // From the highest inci down, so the incis still to go keep their numbers while the host
    // closes the gaps.
    bool deleted = true;
    for (int inci = count - 1; inci >= 0 && deleted; --inci)
        deleted = element->Load(item, static_cast<short>(inci)) && element->DeleteData();
    delete element;
    return deleted;
}

bool __FCCollectionInciOther::SaveAllForItem(unsigned short item) {
    if (!DeleteDataForItem(item)) return false;
    for (int i = 0; i < GetCount(); ++i) {
        auto* element = dynamic_cast<__FCInciOther*>(GetItemAt(i));
        if (element == nullptr) continue;
        _ApplyCustomTag(element);
        if (!element->SaveNew(item)) return false;
    }
    return true;
}
