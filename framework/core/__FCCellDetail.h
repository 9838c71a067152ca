// Records attached to one cell (staff and measure) and numbered by inci: the address holds
// the cell's staff (word 1), its measure (word 2) and the inci (bytes 4-5). The connected cell
// is not owned; it must outlive the object's loads. Host thread only.
#pragma once

#include "framework/core/__FCBaseData.h"

class FCCell;

class __FCCellDetail : public __FCBaseData {
public:
    explicit __FCCellDetail(FCCell* cell = nullptr) : _cell(cell) {}

    const char* ClassName() override { return "__FCCellDetail"; }
    // Inci 0 of the connected cell; false without a cell.
    bool LoadFirst() override;
    // The next inci; when it is missing the inci stays where it was.
    bool LoadNext() override;

    FCCell* GetConnectedCell() const { return _cell; }
    void SetConnectedCell(FCCell* cell) { _cell = cell; }

private:
    FCCell* _cell;
};
