// The six functions the host looks up by name in the module: version, initialisation,
// enumeration of the commands, menu status, invocation and termination. stdcall, C names,
// exported (everything else in the module is hidden). Pointers the host passes are the host's
// and are used only during the call. Host thread only.
#pragma once

#include <cstdint>

#include "hostapi/EnigmaLayouts.h"
#include "platform/Win32.h"

#if defined(_WIN32)
#define FX_ENTRY_POINT
#else
#define FX_ENTRY_POINT __attribute__((visibility("default")))
#endif

extern "C" {

// Stores the host's version as the framework version and answers it unchanged.
FX_ENTRY_POINT uint32_t FXCALL FinaleExtensionVersion(uint32_t version);
// Sets bit 0 of the host's flags word, keeping the others; answers 1.
FX_ENTRY_POINT int32_t FXCALL FinaleExtensionInit(uint32_t ignored, uint32_t* flags);
// Fills the 196-byte menu record of the command at `index` (low 16 bits, signed; negative
// names command 0) and answers 1; past the table writes nothing and answers 0.
FX_ENTRY_POINT int32_t FXCALL FinaleExtensionEnumerate(uint32_t ignored, int32_t index,
                                                       uint8_t* menuRecord);
// Answers 1.
FX_ENTRY_POINT int32_t FXCALL FinaleExtensionGetMenuStatus(uint32_t ignored);
// Runs the command at `index` (1: quarters, any other: 8ths) on the selection; answers 1.
FX_ENTRY_POINT int32_t FXCALL FinaleExtensionInvoke(uint32_t ignored, int32_t index,
                                                    EREGION* selection, uint32_t ignored2);
// Does nothing.
FX_ENTRY_POINT void FXCALL FinaleExtensionTerminate(uint32_t ignored);

}  // extern "C"
