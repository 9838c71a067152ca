#include "framework/core/__FCCellDetail.h"

#include "framework/regions/FCCell.h"

bool __FCCellDetail::LoadFirst() {
    if (_cell == nullptr) return false;
    // The cell's 32-bit numbers: their low 16 bits address the record.
    _address.word1 = static_cast<uint16_t>(_cell->GetStaff());
    _address.word2 = static_cast<uint16_t>(_cell->GetMeasure());
    _address.inci = 0;
    return LoadDataBlock();
}

bool __FCCellDetail::LoadNext() {
    const uint16_t inci = _address.inci;
    _address.inci = static_cast<uint16_t>(inci + 1);
    if (LoadDataBlock()) return true;
    _address.inci = inci;
    return false;
}
