// The module's two commands, as the host's plug-in menu lists them, and the 196-byte menu
// record that enumeration writes into memory the host provides. Constant data; no state.
#pragma once

#include <cstddef>
#include <cstdint>

struct NoteEndsCommand {
    const char* name;         // menu name, at most 63 characters
    const char* description;  // longer than the record's 64-byte field: stored truncated
    const char* menuPath;
    int32_t grid;  // duration units the note ends are aligned to
};

constexpr int kCommandCount = 2;
constexpr int kQuartersCommandIndex = 1;
constexpr size_t kMenuRecordSize = 196;
constexpr size_t kMenuTextFieldSize = 64;

extern const NoteEndsCommand kNoteEndsCommands[kCommandCount];

// The command an enumeration index names: index 0 and negative indexes name command 0;
// null for indexes past the table.
const NoteEndsCommand* FindEnumeratedCommand(int16_t index);

// Writes exactly kMenuRecordSize bytes: name, description and menu path in 64-byte fields
// (name and path zero-padded, the description its first 64 bytes with no terminator), then
// the 16-bit values 1 and 0.
void FillMenuRecord(const NoteEndsCommand& command, uint8_t* record);
