/*
 * Address setters for item records: each Load or save writes its numbers into the address words,
 * then calls the __FCBaseData load or save, or the host's create. SaveNew leaves in the address
 * what the host chose, where the item-number getters read it.
 */
#include "framework/core/__FCOther.h"

namespace {
constexpr uint16_t kHostChooses = 0xFFFF;
}

bool __FCNoInciOther::LoadFirst() {
    return Load(1);
}

bool __FCNoInciOther::Load(unsigned short item) {
    _address.word1 = item;
    _address.word2 = 0;
    return LoadDataBlock();
}

bool __FCNoInciOther::SaveAs(unsigned short item) {
    _address.word1 = item;
    _address.word2 = 0;
    return Save();
}

bool __FCNoInciOther::SaveNew() {
    // An empty record is not created: false, with no host call.
    if (GetDataSize() <= 0) return false;
    _address.word1 = kHostChooses;
    _address.word2 = kHostChooses;
    return FX_CreateEData(Tag(), &_address, GetDataPointer(), DataSizeSave(), EnigmaVersion()) != 0;
}

bool __FCInciOther::Load(unsigned short item, short inci) {
    _address.word1 = item;
    _address.word2 = static_cast<uint16_t>(inci);
    return LoadDataBlock();
}

bool __FCInciOther::SaveNew(unsigned short item) {
    if (GetDataSize() <= 0) return false;
    _address.word1 = item;
    _address.word2 = kHostChooses;
    return FX_CreateEData(Tag(), &_address, GetDataPointer(), DataSizeSave(), EnigmaVersion()) != 0;
}
