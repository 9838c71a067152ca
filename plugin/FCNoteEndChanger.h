// The handler of the note-end command: lengthens a note or chord whose end is off the grid
// (every 512 duration units, or 1024 with the quarters flag, from the start of the measure) to
// the next grid line, taking the time from the rest that follows it in the same layer. Changes
// the entry records in place; the browser saves them. Owned by the caller, usually on the stack.
// Host thread only.
#pragma once

#include "framework/collections/FCIteratorHandler.h"
#include "hostapi/EnigmaLayouts.h"

class FCNoteEndChanger : public FCIteratorHandler {
public:
    explicit FCNoteEndChanger(bool quarters) : _quarters(quarters) {}

    // The object is an FCNoteEntry. Always true: the walk never stops early.
    bool Iterate(__FCBase* object) override;

    bool GetQuarters() const { return _quarters; }
    int GetGrid() const { return _quarters ? kQuarterDuration : kEighthDuration; }

private:
    bool _quarters;
};
