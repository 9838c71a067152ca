// The host's export list (refhost/ExportList.h), from which the export tables of the Windows
// host executables are made: it names exactly the functions the reference host registers, with
// their argument slots, and each is found by name in the host module ("FINALE.EXE") and acts as
// the host function.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Win32.h"
#include "refhost/ExportList.h"
#include "refhost/ReferenceHost.h"
#include "tests/support/HostFixture.h"

namespace {

struct Listed {
    const char* name;
    int slots;
};

#define LIST_ENTRY(name, slots) {#name, slots},
const Listed kListed[] = {REFHOST_EXPORTS(LIST_ENTRY)};
#undef LIST_ENTRY

class ExportListTest : public testsupport::HostFixture {};

TEST_F(ExportListTest, NamesEveryRegisteredHostFunctionOnceWithItsSlots) {
    std::vector<std::string> registered = host().ExportNames();
    std::vector<std::string> listed;
    for (const Listed& entry : kListed) {
        EXPECT_EQ(std::count(listed.begin(), listed.end(), entry.name), 0) << entry.name;
        listed.push_back(entry.name);
        EXPECT_NE(std::find(registered.begin(), registered.end(), entry.name), registered.end())
            << entry.name << " is listed but the host does not register it";
        // The record calls come from the record store, which states no slot counts.
        int slots = refhost::HostFunctionSlots(entry.name);
        if (slots >= 0) {
            EXPECT_EQ(entry.slots, slots) << entry.name;
        }
    }
    for (const std::string& name : registered)
        EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end())
            << name << " is registered but missing from ExportList.h";
}

TEST_F(ExportListTest, EveryListedFunctionIsFoundByNameInTheHostModule) {
    HMODULE module = GetModuleHandleA("FINALE.EXE");
    ASSERT_NE(module, nullptr);
    for (const Listed& entry : kListed)
        EXPECT_NE(GetProcAddress(module, entry.name), nullptr) << entry.name;

    doc().SetMaxLayers(7);
    typedef uint32_t(FXCALL * MaxLayersFunction)(uint32_t version);
    auto maxLayers = reinterpret_cast<MaxLayersFunction>(
        reinterpret_cast<void*>(GetProcAddress(module, "FX_GetMaxLayers")));
    ASSERT_NE(maxLayers, nullptr);
    EXPECT_EQ(maxLayers(kHostVersionWord) & 0xFFFF, 7u);
    EXPECT_EQ(host().CallCount("FX_GetMaxLayers"), 1);
}

}  // namespace
