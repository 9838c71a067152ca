// A plug-in module whose one command kills its own process (SIGKILL, which leaves no core
// file) on a selection of two measures or more, and changes nothing on a shorter one: for the
// tool's tests of a run that loses its worker process in the middle of a score. Built as a
// module file of its own next to the tool; never part of the product.
#include <csignal>
#include <cstdint>
#include <cstring>

#include "hostapi/EnigmaLayouts.h"
#include "platform/Win32.h"

#define ABORTING_ENTRY extern "C" __attribute__((visibility("default")))

ABORTING_ENTRY uint32_t FXCALL FinaleExtensionVersion(uint32_t version) {
    return version;
}

ABORTING_ENTRY int32_t FXCALL FinaleExtensionInit(uint32_t, uint32_t* flags) {
    if (flags != nullptr) *flags = 0;
    return 1;
}

// One command; the record is the host's 196-byte menu record, its name first.
ABORTING_ENTRY int32_t FXCALL FinaleExtensionEnumerate(uint32_t, int32_t index,
                                                       uint8_t* menuRecord) {
    if (index != 0 || menuRecord == nullptr) return 0;
    const char name[] = "Abort";
    std::memcpy(menuRecord, name, sizeof name);
    return 1;
}

ABORTING_ENTRY int32_t FXCALL FinaleExtensionGetMenuStatus(uint32_t) {
    return 1;
}

ABORTING_ENTRY int32_t FXCALL FinaleExtensionInvoke(uint32_t, int32_t, EREGION* selection,
                                                    uint32_t) {
    if (selection != nullptr && selection->end.measure >= 2) std::raise(SIGKILL);
    return 1;
}

ABORTING_ENTRY void FXCALL FinaleExtensionTerminate(uint32_t) {}
