#include "framework/collections/__FCCollectionData.h"

namespace {
// Each step of a walk reaches a new record; a walk never visits more than this many, even if
// the host kept answering.
constexpr int kMaxWalk = 1 << 20;
}  // namespace

__FCBaseData* __FCCollectionData::_CreateWorkingElement() {
    __FCBaseData* element = CreateElement();
    _ApplyCustomTag(element);
    return element;
}

void __FCCollectionData::_ApplyCustomTag(__FCBaseData* element) const {
    if (element != nullptr && _customTag != 0) element->SetCustomTag(_customTag);
}

void __FCCollectionData::_AddCloneOf(__FCBaseData* element) {
    __FCBaseData* clone = element->CreateClone();
    if (clone != nullptr) Add(clone);
}

void __FCCollectionData::_WalkFromFirst(__FCBaseData* element) {
    if (!element->LoadFirst()) return;
    int steps = 0;
    do {
        _AddCloneOf(element);
    } while (++steps < kMaxWalk && element->LoadNext());
}

void __FCCollectionData::LoadAll() {
    ClearAll();
    __FCBaseData* element = _CreateWorkingElement();
    if (element == nullptr) return;
    _WalkFromFirst(element);
    delete element;
}
