/*
 * Gives a detached note its own record: zeroed first, pointed to by the note, then filled from a
 * supplied record.
 */
#include "framework/entries/FCNotePitch.h"

#include <cstring>

FCNotePitch::FCNotePitch() : FCNote(0, nullptr, nullptr) {
    std::memset(&_record, 0, sizeof(_record));
    _SetNoteRecord(&_record);
}

FCNotePitch::FCNotePitch(const EXNOTE* record) : FCNotePitch() {
    if (record != nullptr) std::memcpy(&_record, record, sizeof(_record));
}
