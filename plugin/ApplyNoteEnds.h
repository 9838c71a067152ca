// The note-end command over one region: walks every cell with the note-entry browser and the
// note-end handler, saving each changed cell back to the host. The region stays the caller's.
// Host thread only.
#pragma once

#include <cstdint>

class FCMusicRegion;

// Answers the number of cells walked.
int32_t ApplyNoteEnds(FCMusicRegion* region, bool quarters);
