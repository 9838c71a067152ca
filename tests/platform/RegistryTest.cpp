/*
 * Checks the platform registry behind the Win32 calls used here. GetModuleHandleA finds registered
 * modules ignoring case, and GetProcAddress returns exports with their case kept. LoadStringA
 * copies registered strings, truncated and terminated, and MessageBoxA goes to the installed
 * UiSink. The registry also counts module and proc lookups.
 */
#include <gtest/gtest.h>

#include "platform/Registry.h"

namespace {

int FXCALL answerSeven() { return 7; }

TEST(RegistryTest, FindsModulesIgnoringCaseAndCountsLookups) {
    HMODULE module = platform::RegisterModule("Probe.EXE");
    platform::SetExport(module, "FX_Probe", reinterpret_cast<void*>(&answerSeven));
    // The counts are reset after setup, so only the lookups below are counted.
    platform::ResetLookupCounts();

    EXPECT_EQ(GetModuleHandleA("probe.exe"), module);
    EXPECT_EQ(GetModuleHandleA("other.exe"), nullptr);
    FARPROC proc = GetProcAddress(module, "FX_Probe");
    ASSERT_NE(proc, nullptr);
    EXPECT_EQ(proc(), 7);
    EXPECT_EQ(GetProcAddress(module, "fx_probe"), nullptr) << "export names keep their case";
    EXPECT_EQ(platform::ProcLookupCount("FX_Probe"), 1);
    // nullptr asks for the total, which covers "FX_Probe" and "fx_probe". The module count
    // likewise covers the two GetModuleHandleA calls.
    EXPECT_EQ(platform::ProcLookupCount(nullptr), 2);
    EXPECT_EQ(platform::ModuleLookupCount(), 2);

    platform::SetExport(module, "FX_Probe", nullptr);
    EXPECT_EQ(GetProcAddress(module, "FX_Probe"), nullptr);
    platform::UnregisterModule(module);
    EXPECT_EQ(GetModuleHandleA("PROBE.EXE"), nullptr);
}

TEST(RegistryTest, LoadStringCopiesWhatFitsAndTerminates) {
    HMODULE module = platform::RegisterModule("Strings.dll");
    platform::SetString(module, 101, "Note Ends");
    char buffer[6];
    // Six bytes hold five characters and the terminator, and the return value is the number of
    // characters copied.
    EXPECT_EQ(LoadStringA(module, 101, buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "Note ");
    char whole[32];
    EXPECT_EQ(LoadStringA(module, 101, whole, sizeof whole), 9);
    EXPECT_STREQ(whole, "Note Ends");
    EXPECT_EQ(LoadStringA(module, 102, whole, sizeof whole), 0);
    EXPECT_STREQ(whole, "");
    EXPECT_EQ(LoadStringA(module, 101, whole, 0), 0);
    EXPECT_EQ(LoadStringA(nullptr, 101, whole, sizeof whole), 0);
    platform::UnregisterModule(module);
}

struct RecordingSink : platform::UiSink {
    int boxes = 0;
    int MessageBox(HWND, const char*, const char*, UINT) override {
        ++boxes;
        return IDCANCEL;
    }
};

TEST(RegistryTest, MessageBoxesGoToTheInstalledSink) {
    RecordingSink sink;
    platform::SetUiSink(&sink);
    EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(sink.boxes, 1);
    // SetUiSink returns the sink it replaces.
    EXPECT_EQ(platform::SetUiSink(nullptr), &sink);
    EXPECT_EQ(GetActiveWindow(), nullptr);
}

}  // namespace
