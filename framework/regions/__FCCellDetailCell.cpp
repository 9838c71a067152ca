// The part of __FCCellDetail that reads its connected cell. The cell detail base sits in the
// core, below the cells; this method is defined here, with FCCell.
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
