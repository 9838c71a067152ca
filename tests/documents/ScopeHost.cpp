/*
 * Stands in for three host exports: each call is first passed to the reference host's BeginCall,
 * and a refused call answers "none". Otherwise the flags returned by Modes() can force a wrong
 * answer, and without them the answer comes from the reference host's documents.
 */
#include "tests/documents/ScopeHost.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "refhost/ReferenceHost.h"

namespace documentstest {

// One instance for the whole program, so tests set flags that the exports read later.
ScopeHostModes& Modes() {
    static ScopeHostModes modes;
    return modes;
}

namespace {

// Sign-extends the low 16 bits, so 0x0001FFFF gives -1.
int16_t Low(uint32_t slot) {
    return static_cast<int16_t>(slot & 0xFFFF);
}
// Answer16(-1) gives 0xFFFF, the "no next ID" answer.
uint32_t Answer16(int value) {
    return static_cast<uint32_t>(value) & 0xFFFFu;
}

uint32_t FXCALL NextPartID(uint32_t part, uint32_t version) {
    if (!refhost::Host().BeginCall("FX_GetNextPartID", {part, version})) return Answer16(-1);
    if (Modes().repeatNextPart) return 1;
    // Answers the first listed ID above the given one.
    for (int id : refhost::CurrentDocument().PartIDs())
        if (id > Low(part)) return Answer16(id);
    return Answer16(-1);
}

uint32_t FXCALL NextEnigmaDocument(uint32_t document, uint32_t version) {
    if (!refhost::Host().BeginCall("FX_GetNextEnigmaDocument", {document, version})) return 0;
    if (Modes().repeatNextDocument) return 1;
    for (int number : refhost::Host().DocumentNumbers())
        if (number > Low(document)) return Answer16(number);
    return 0;
}

uint32_t FXCALL PartName(uint32_t part, uint32_t version) {
    static const char kNone[] = "";
    if (!refhost::Host().BeginCall("FX_GetPartName", {part, version}) || Modes().nullPartName)
        return 0;
    const char* name = refhost::CurrentDocument().PartName(Low(part));
    // A null name becomes the empty string, so only nullPartName answers 0.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(name != nullptr ? name : kNone));
}

class ScopeHostEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        refhost::ReferenceHost& host = refhost::Host();
        // Installs only once, since the test environment may set up again.
        if (!host.IsInstalled()) host.Install("FINALE.EXE");
        host.AddExport("FX_GetNextPartID", reinterpret_cast<void*>(&NextPartID));
        host.AddExport("FX_GetNextEnigmaDocument", reinterpret_cast<void*>(&NextEnigmaDocument));
        host.AddExport("FX_GetPartName", reinterpret_cast<void*>(&PartName));
    }
};
// Registered during static initialization, so the exports exist before any test runs.
[[maybe_unused]] const ::testing::Environment* const kScopeHost =
    ::testing::AddGlobalTestEnvironment(new ScopeHostEnvironment);

}  // namespace

}  // namespace documentstest
