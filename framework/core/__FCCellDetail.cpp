#include "framework/core/__FCCellDetail.h"

// LoadFirst reads the connected cell and is defined with the cells, in
// framework/regions/__FCCellDetailCell.cpp.

bool __FCCellDetail::LoadNext() {
    const uint16_t inci = _address.inci;
    _address.inci = static_cast<uint16_t>(inci + 1);
    if (LoadDataBlock()) return true;
    _address.inci = inci;
    return false;
}
