#include "framework/score/FCExpression.h"

#include <cstdint>

#include "framework/regions/FCCell.h"
#include "framework/score/FCMeasure.h"
#include "framework/score/FCTextExpressionDef.h"

namespace {

// The records address a measure by an unsigned 16-bit number and keep the staff as a signed
// 16-bit one: a cell past them (measure 65537, staff 65537) names no record, and cut to 16
// bits it would name another measure or staff.
bool CellIsAddressable(const FCCell& cell) {
    return cell.GetMeasure() >= 0 && cell.GetMeasure() <= 0xFFFF &&
           cell.GetStaff() >= INT16_MIN && cell.GetStaff() <= INT16_MAX;
}

}  // namespace

FCExpression::FCExpression() {
    _SetData(&_record, sizeof _record);
}

void FCExpression::CloneMemoryFrom(__FCBaseData* other) {
    _CloneFixedRecord(other, &_record, sizeof _record);
}

int32_t FCExpression::GetMeasurePos() const {
    return static_cast<int32_t>(_record.positionHigh) * 65536 + _record.positionLow;
}

FCTextExpressionDef* FCExpression::CreateTextExpressionDef() {
    if (!HasTextExpressionDef()) return nullptr;
    auto* definition = new FCTextExpressionDef();
    (void)definition->Load(_record.textExpressionDef);
    return definition;
}

bool FCExpression::AssignTextExpressionDef(FCTextExpressionDef* definition) {
    if (definition == nullptr || definition->GetItemNo() == 0) return false;
    _record.textExpressionDef = definition->GetItemNo();
    Set16BitFlag(&_record.flags, kNoDefinitionFlag, false);
    return true;
}

bool FCExpression::IsVisibleOnStaff(short staff, FCStaffListElement::STAFFLIST_MODES mode) {
    if (_record.staff == staff) return true;
    if (_record.staffList == 0 || mode == FCStaffListElement::STAFFLIST_NONE) return false;
    // The staff asked about must be a member of the list: the expression's own staff was
    // answered above.
    FCStaffListElements members;
    members.SetMode(mode);
    members.LoadAllForItem(_record.staffList);
    bool member = false;
    for (int i = 0; i < members.GetCount() && !member; ++i) {
        FCStaffListElement* element = members.GetItemAt(i);
        member = element != nullptr && element->GetStaff() == staff;
    }
    members.ClearAll();
    return member;
}

bool FCExpression::SaveNewToCell(FCCell* cell) {
    // An expression without a record (a failed load) has nothing to create.
    if (cell == nullptr || GetDataSize() <= 0 || !CellIsAddressable(*cell)) return false;
    const auto measureNumber = static_cast<unsigned short>(cell->GetMeasure());
    FCMeasure measure;
    if (!measure.Load(measureNumber)) return false;
    // An expression in a measure the host does not know to hold expressions would not be
    // found there: a measure that cannot be marked gets none.
    measure._SetMeFlag(FCMeasure::kMeHasExpression, true);
    if (!measure.Save()) return false;
    _record.staffList = 0;
    _record.staff = static_cast<int16_t>(cell->GetStaff());
    return SaveNew(measureNumber);
}

void FCExpressions::LoadAllInCell(FCCell* cell, FCStaffListElement::STAFFLIST_MODES mode) {
    ClearAll();
    if (cell == nullptr || !CellIsAddressable(*cell)) return;
    __FCInciOther* element = _CreateInciElement();
    auto* expression = dynamic_cast<FCExpression*>(element);
    if (expression == nullptr) {
        delete element;
        return;
    }
    const auto measure = static_cast<unsigned short>(cell->GetMeasure());
    const auto staff = static_cast<short>(cell->GetStaff());
    // Incis are non-negative 16-bit numbers: the walk ends at the first missing one.
    for (int inci = 0; inci <= 0x7FFF; ++inci) {
        if (!expression->Load(measure, static_cast<short>(inci))) break;
        if (expression->IsVisibleOnStaff(staff, mode)) _AddCloneOf(expression);
    }
    delete expression;
}
