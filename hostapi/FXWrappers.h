// The host binding: one stdcall wrapper per host function, bearing the host function's own
// name and argument slots (HostFunctionTable.h), plus the module search, the edit depth and
// the entry frame state. A wrapper finds its host function once per process, on first use;
// a frame returned by FX_LoadTGF is host memory, valid until FX_FreeTGF.
// Host thread only: every variable here is plain process-wide data.
#pragma once

#include <cstdint>

#include "hostapi/EnigmaLayouts.h"
#include "hostapi/HostFunctionTable.h"
#include "hostapi/HostSlots.h"
#include "platform/Win32.h"

// The host's module ("FINALE.EXE", else "FINDEMO.EXE"), searched for once; null when neither
// is loaded, and then null for the life of the process.
HMODULE GetFinaleHandle();

// The host function of that name in the host's module, or null when the host lacks it. Without
// a host module it answers null without asking Windows at all: GetProcAddress with a null
// module searches the process's main executable, whose exports are not the host's. Every
// wrapper makes this lookup once, on its first call.
FARPROC FindHostFunction(const char* name);

// Open undoable host edits: raised by FX_StartFinaleEdit, lowered by FX_EndFinaleEdit and
// FX_CancelFinaleEdit while above 0. Never below 0.
extern int32_t FinaleEditDepth;

// Frames loaded by FX_LoadTGF and not yet freed by FX_FreeTGF (a failed load counts too).
extern int32_t LoadedTGFCounter;

// When true (always, in this module), cleaning gives a note-less entry one created note record.
extern bool CanAddNoteRecordToRests;

// Tidies the note records of every entry of a frame before it goes back to the host: unique
// note IDs from 1, the ID mirror in the note flags, unused note slots zeroed, a note record
// for a rest. Touches only the frame's entry records; a null frame is left alone. The flag is
// not used.
void CleanTGF(EXTGF2005a* frame, bool flag);

// The generic wrappers (slot letters -> parameter types as HostSlots.h says).
#define FX_DECLARE_WRAPPER_(name, slots, result, lacks, made) FX_DECLARE_##made(name, slots, result)
#define FX_DECLARE_GEN(name, slots, result) FX_RESULT_TYPE_##result FXCALL name(FX_PARAMS slots);
#define FX_DECLARE_HAND FX_DECLARE_GEN
#define FX_DECLARE_FRAME(name, slots, result)
#define FX_DECLARE_RECORD(name, slots, result)

extern "C" {

FX_HOST_FUNCTIONS(FX_DECLARE_WRAPPER_)

// The frame wrappers, typed (same slots as their table lines).
EXTGF2005a* FXCALL FX_LoadTGF(uint32_t orderList, int32_t slot, int32_t measure, int32_t layer,
                              int32_t loadMode, uint32_t version);
int32_t FXCALL FX_SaveTGF(EXTGF2005a* frame, uint32_t version);
int32_t FXCALL FX_FreeTGF(EXTGF2005a* frame, uint32_t version);
int32_t FXCALL FX_InsertEXENTRY(EXTGF2005a* frame, int32_t index, int32_t count, uint32_t version);
int32_t FXCALL FX_DeleteEXENTRY(EXTGF2005a* frame, int32_t index, int32_t count, uint32_t version);

}  // extern "C"

#undef FX_DECLARE_WRAPPER_
#undef FX_DECLARE_GEN
#undef FX_DECLARE_HAND
#undef FX_DECLARE_FRAME
#undef FX_DECLARE_RECORD
