/*
 * Keeps a MIDI expression's 10-byte record and reads its position from the record.
 */
#include "framework/score/FCMidiExpression.h"

#include <cstring>

void FCMidiExpression::CloneMemoryFrom(__FCBaseData* other) {
    _CloneFixedRecord(other, _record, kRecordSize);
}

int32_t FCMidiExpression::GetMeasurePos() const {
    // With fewer than four bytes held, or none, the position reads as 0.
    if (GetDataSize() < static_cast<int32_t>(sizeof(int32_t))) return 0;
    int32_t position;
    std::memcpy(&position, _record, sizeof position);
    return position;
}
