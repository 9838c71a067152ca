// Registers the probe host of this test program during static initialisation, before the
// first wrapper call of any test.
#include "tests/hostapi/ProbeSetup.h"

#include "tests/hostapi/ProbeHost.h"

namespace probe {

const std::set<std::string>& Withheld() {
    static const std::set<std::string> withheld = {
        // Defaults given as values.
        "FX_GetMaxLayers", "FX_GetCurrentPartID", "FX_GetNextPartID", "FX_GetPlaybackSystem",
        "FX_CountParts", "FX_ProcessMidiData", "FX_GetTextEncoding", "FX_KillTimer",
        "FX_GetCurrentEnigmaDocument",
        // The blank part name.
        "FX_GetPartName",
        // Assumed present: a missing one must call nothing and answer 0 (one with a float
        // slot, to show the stack stays balanced).
        "FX_RebeamRegion", "FX_SetDlgItemUser", "FX_GetTGFDuration"};
    return withheld;
}

bool IsWithheld(const char* name) {
    return Withheld().count(name) != 0;
}

namespace {
[[maybe_unused]] const HMODULE kProbeHost = RegisterProbeHost("FINALE.EXE", Withheld());
}  // namespace

}  // namespace probe
