#include "plugin/EntryPoints.h"

#include "framework/collections/__FCBlockPool.h"
#include "framework/core/FrameworkVersion.h"
#include "framework/regions/FCMusicRegion.h"
#include "plugin/ApplyNoteEnds.h"
#include "plugin/CommandTable.h"

namespace {
constexpr uint32_t kInitDoneFlag = 0x00000001;
}

extern "C" {

uint32_t FXCALL FinaleExtensionVersion(uint32_t version) {
    SetFinaleFrameworkVersion(version);
    return version;
}

int32_t FXCALL FinaleExtensionInit(uint32_t, uint32_t* flags) {
    if (flags != nullptr) *flags |= kInitDoneFlag;
    return 1;
}

int32_t FXCALL FinaleExtensionEnumerate(uint32_t, int32_t index, uint8_t* menuRecord) {
    const NoteEndsCommand* command = FindEnumeratedCommand(static_cast<int16_t>(index & 0xFFFF));
    if (command == nullptr) return 0;
    if (menuRecord != nullptr) FillMenuRecord(*command, menuRecord);
    return 1;
}

int32_t FXCALL FinaleExtensionGetMenuStatus(uint32_t) {
    return 1;
}

int32_t FXCALL FinaleExtensionInvoke(uint32_t, int32_t index, EREGION* selection, uint32_t) {
    const bool quarters = static_cast<int16_t>(index & 0xFFFF) == kQuartersCommandIndex;
    // Nothing the module calls reports failure by throwing; should anything still throw (the
    // standard library out of memory), the exception ends the command here instead of
    // unwinding into the host, which would end the host with the user's document. Every cell
    // is saved only once its change is complete, so the cells not finished stay as they were.
    try {
        FCMusicRegion region(selection);
        ApplyNoteEnds(&region, quarters);
    } catch (...) {
    }
    // Entry and note objects of the walk were recycled through free lists; the module keeps
    // nothing between the host's calls.
    ReleaseKeptBlocks();
    return 1;
}

void FXCALL FinaleExtensionTerminate(uint32_t) {}

}  // extern "C"
