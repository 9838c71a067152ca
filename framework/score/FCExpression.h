// Expressions: markings placed on a measure. FCExpression is one placement, the host's 24-byte
// record addressed by measure number (item) and its index in the measure (inci), kept inside
// the object; it names a text expression definition unless its no-definition flag is set.
// FCExpressions holds the expressions of a measure that show on one staff and owns them.
// Definitions made by CreateTextExpressionDef belong to the caller. Host thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/collections/__FCCollectionInciOther.h"
#include "framework/core/__FCOther.h"
#include "framework/score/FCStaffListElement.h"

class FCCell;
class FCTextExpressionDef;

// The expression record; bytes not named are carried unchanged.
#pragma pack(push, 1)
struct EDTExpression {
    uint16_t textExpressionDef;  // +0  definition number
    int16_t positionLow;         // +2  measure position, low part (duration units)
    uint8_t reserved4[4];        // +4
    int16_t staff;               // +8  staff number the expression is attached to
    uint16_t flags;              // +10
    uint8_t reserved12[2];       // +12
    uint16_t staffList;          // +14 staff list number; 0: none
    int16_t positionHigh;        // +16 measure position, in units of 65536
    uint8_t reserved18[6];       // +18
};
#pragma pack(pop)
static_assert(sizeof(EDTExpression) == 24, "expression record size");
static_assert(offsetof(EDTExpression, positionLow) == 2, "expression position low part");
static_assert(offsetof(EDTExpression, staff) == 8, "expression staff");
static_assert(offsetof(EDTExpression, flags) == 10, "expression flags");
static_assert(offsetof(EDTExpression, staffList) == 14, "expression staff list");
static_assert(offsetof(EDTExpression, positionHigh) == 16, "expression position high part");

class FCExpression : public __FCInciOther {
public:
    static constexpr uint32_t kTag = 0x534F4459;  // 'S','O','D','Y'
    // Set when the expression refers to no text expression definition.
    static constexpr uint16_t kNoDefinitionFlag = 0x2000;

    // A new expression: 24 zero bytes, ready to be filled and saved without a load.
    FCExpression();
    ~FCExpression() override = default;

    const char* ClassName() override { return "FCExpression"; }
    uint32_t Tag() override { return kTag; }
    int DataSizeLoad() override { return sizeof(EDTExpression); }
    void* Allocate() override { return &_record; }
    __FCBaseData* CreateObject() override { return new FCExpression(); }
    // Copies the other expression's record when it holds one; otherwise nothing changes.
    void CloneMemoryFrom(__FCBaseData* other) override;

    uint16_t GetTextExpressionID() const { return _record.textExpressionDef; }
    short GetStaff() const { return _record.staff; }
    void SetStaff(short staff) { _record.staff = staff; }
    uint16_t GetStaffListID() const { return _record.staffList; }
    void SetStaffListID(uint16_t list) { _record.staffList = list; }
    bool HasTextExpressionDef() const { return (_record.flags & kNoDefinitionFlag) == 0; }
    // Measure position in duration units: the high part times 65536 plus the low part.
    int32_t GetMeasurePos() const;

    // The expression's definition, loaded (or not, when it does not exist) by its number; a
    // new object the caller owns. Null when the expression refers to no definition.
    FCTextExpressionDef* CreateTextExpressionDef();
    // Makes the expression refer to the definition (its item number). False for a null
    // definition or one without a number (0). Nothing is saved.
    bool AssignTextExpressionDef(FCTextExpressionDef* definition);
    // Whether the expression shows on the staff: it is attached to that staff, or the staff
    // is a member of the expression's staff list of the mode's kind (mode 0 consults no list).
    bool IsVisibleOnStaff(short staff, FCStaffListElement::STAFFLIST_MODES mode);
    // Places the expression in the cell: marks the cell's measure as holding expressions
    // (saved), attaches the expression to the cell's staff without a staff list and creates
    // its record as a new inci of the measure. False, with nothing changed, for a null cell,
    // an expression without a record, a cell whose measure (0 to 65535) or staff (signed
    // 16-bit) the records cannot hold, or a measure that does not load or cannot be saved;
    // the measure stays marked when the creation fails.
    bool SaveNewToCell(FCCell* cell);

private:
    EDTExpression _record{};
};

class FCExpressions : public __FCCollectionInciOther {
public:
    const char* ClassName() override { return "FCExpressions"; }
    __FCBaseData* CreateElement() override { return new FCExpression(); }
    // The expressions of the cell's measure that show on the cell's staff (IsVisibleOnStaff
    // with the mode), in inci order; replaces the content. Empty for a null cell and for a
    // cell whose measure or staff the records cannot hold.
    virtual void LoadAllInCell(FCCell* cell, FCStaffListElement::STAFFLIST_MODES mode);

    FCExpression* GetItemAt(int index) const {
        return static_cast<FCExpression*>(__FCCollectionInciOther::GetItemAt(index));
    }
};
