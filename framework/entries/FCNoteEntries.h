// A plain list of entry objects, as an entry layer hands them out. Deleting the list deletes
// the entry objects it holds (not their frames, which stay with the layer that loaded them).
// Host thread only.
#pragma once

#include "framework/entries/__FCNoteEntryCollection.h"

class FCNoteEntries : public __FCNoteEntryCollection {
public:
    const char* ClassName() override { return "FCNoteEntries"; }
};
