/*
 * Both Loads store the signed number's bits in word 1, then load the record.
 */
#include "framework/core/__FCPrefsBase.h"

bool __FCPrefsBase::Load(short number) {
    _address.word1 = static_cast<uint16_t>(number);
    return LoadDataBlock();
}

bool __FCGlobals::Load(short number) {
    _address.word1 = static_cast<uint16_t>(number);
    return LoadDataBlock();
}
