/*
 * Holds the two note-end commands and writes a command's 196-byte menu record: three zero-padded
 * 64-byte text fields at offsets 0, 64 and 128, then two little-endian 16-bit values at 192 and
 * 194.
 */
#include "plugin/CommandTable.h"

#include <cstring>

// The order is fixed: index 1 must be the quarters command (kQuartersCommandIndex), with grid 1024
// against 512 for 8ths.
const NoteEndsCommand kNoteEndsCommands[kCommandCount] = {
    {"Ostrek Note Ends - 8ths",
     "Aligns the note ends on 8th note boundaries, extending the note if necessary.",
     "Note Ends/8ths", 512},
    {"Ostrek Note Ends - Quarters",
     "Aligns the note ends on quarter note boundaries, extending the note if necessary.",
     "Note Ends/Quarters", 1024},
};

namespace {

constexpr size_t kNameOffset = 0;
constexpr size_t kDescriptionOffset = 64;
constexpr size_t kMenuPathOffset = 128;
constexpr size_t kFirstValueOffset = 192;
constexpr size_t kSecondValueOffset = 194;

// Copies at most a field's bytes of `text` and zero-fills the rest of the field; a text of 64
// characters or more fills the field with no terminator.
void PutTextField(uint8_t* field, const char* text) {
    size_t length = std::strlen(text);
    if (length > kMenuTextFieldSize) length = kMenuTextFieldSize;
    std::memset(field, 0, kMenuTextFieldSize);
    std::memcpy(field, text, length);
}

void PutInt16(uint8_t* place, int16_t value) {
    // Low byte first whatever the machine's byte order, so the value 1 is written as bytes 01 00.
    place[0] = static_cast<uint8_t>(value & 0xFF);
    place[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

}  // namespace

const NoteEndsCommand* FindEnumeratedCommand(int16_t index) {
    if (index <= 0) return &kNoteEndsCommands[0];
    if (index < kCommandCount) return &kNoteEndsCommands[index];
    return nullptr;
}

void FillMenuRecord(const NoteEndsCommand& command, uint8_t* record) {
    PutTextField(record + kNameOffset, command.name);
    PutTextField(record + kDescriptionOffset, command.description);
    PutTextField(record + kMenuPathOffset, command.menuPath);
    PutInt16(record + kFirstValueOffset, 1);
    PutInt16(record + kSecondValueOffset, 0);
}
