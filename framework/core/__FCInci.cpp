/*
 * Sets the record address, then hands the work to __FCBaseData. Load puts both numbers into words
 * 1 and 2 and loads the record. SaveNew puts the first number into word 1 and the host-chooses
 * value into word 2, then asks the host to create the record.
 */
#include "framework/core/__FCInci.h"

namespace {
constexpr uint16_t kHostChooses = 0xFFFF;
}

bool __FCInci::Load(unsigned short item, short inci) {
    _address.word1 = item;
    _address.word2 = static_cast<uint16_t>(inci);
    return LoadDataBlock();
}

bool __FCInci::SaveNew(unsigned short item) {
    // An empty record is not created: false, with no host call.
    if (GetDataSize() <= 0) return false;
    _address.word1 = item;
    _address.word2 = kHostChooses;
    return FX_CreateEData(Tag(), &_address, GetDataPointer(), DataSizeSave(), EnigmaVersion()) != 0;
}

bool __FCNoInciDetail::Load(unsigned short first, unsigned short second) {
    _address.word1 = first;
    _address.word2 = second;
    _address.inci = 0;
    return LoadDataBlock();
}

bool __FCNoInciDetail::SaveNew(unsigned short first) {
    if (GetDataSize() <= 0) return false;
    _address.word1 = first;
    _address.word2 = kHostChooses;
    _address.inci = 0;
    return FX_CreateEData(Tag(), &_address, GetDataPointer(), DataSizeSave(), EnigmaVersion()) != 0;
}
