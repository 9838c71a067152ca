// The module file as the host sees it: NoteEnds.so exports exactly the six entry points, and a
// host that loads it and finds them by name can run a command on its document; so can a host
// that links the module in and finds them by the same names in the platform registry.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "plugin/CommandTable.h"
#include "plugin/EntryPoints.h"
#include "plugin/LinkedModule.h"
#include "tests/module/ModuleTestSupport.h"
#include "tests/support/CellBuilder.h"
#include "tests/support/HostFixture.h"

namespace {

const char kModulePath[] = FX_BINARY_DIR "/NoteEnds.so";

const std::set<std::string> kEntryPoints = {
    "FinaleExtensionEnumerate", "FinaleExtensionGetMenuStatus", "FinaleExtensionInit",
    "FinaleExtensionInvoke",    "FinaleExtensionTerminate",     "FinaleExtensionVersion",
};

std::vector<char> ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names of the symbols a 32-bit ELF file defines and exports in its dynamic symbol table.
// False when the file is not a 32-bit ELF file or its tables do not fit inside it.
bool ExportedSymbols(const std::vector<char>& file, std::set<std::string>* names) {
    if (file.size() < sizeof(Elf32_Ehdr)) return false;
    Elf32_Ehdr header;
    std::memcpy(&header, file.data(), sizeof(header));
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS32) {
        return false;
    }
    const uint64_t tableEnd =
        uint64_t(header.e_shoff) + uint64_t(header.e_shnum) * sizeof(Elf32_Shdr);
    if (header.e_shentsize != sizeof(Elf32_Shdr) || tableEnd > file.size()) return false;
    std::vector<Elf32_Shdr> sections(header.e_shnum);
    std::memcpy(sections.data(), file.data() + header.e_shoff, header.e_shnum * sizeof(Elf32_Shdr));
    for (const Elf32_Shdr& section : sections) {
        if (section.sh_type != SHT_DYNSYM) continue;
        if (section.sh_link >= sections.size()) return false;
        const Elf32_Shdr& strings = sections[section.sh_link];
        if (uint64_t(section.sh_offset) + section.sh_size > file.size() ||
            uint64_t(strings.sh_offset) + strings.sh_size > file.size()) {
            return false;
        }
        const size_t count = section.sh_size / sizeof(Elf32_Sym);
        for (size_t i = 0; i < count; ++i) {
            Elf32_Sym symbol;
            std::memcpy(&symbol, file.data() + section.sh_offset + i * sizeof(Elf32_Sym),
                        sizeof(symbol));
            const int binding = ELF32_ST_BIND(symbol.st_info);
            if (symbol.st_shndx == SHN_UNDEF) continue;
            if (binding != STB_GLOBAL && binding != STB_WEAK && binding != STB_GNU_UNIQUE) continue;
            if (ELF32_ST_VISIBILITY(symbol.st_other) != STV_DEFAULT &&
                ELF32_ST_VISIBILITY(symbol.st_other) != STV_PROTECTED) {
                continue;
            }
            if (symbol.st_name >= strings.sh_size) return false;
            const char* name = file.data() + strings.sh_offset + symbol.st_name;
            names->insert(std::string(name, strnlen(name, strings.sh_size - symbol.st_name)));
        }
        return true;
    }
    return false;
}

TEST(ModuleFileTest, ExportsExactlyTheSixEntryPoints) {
    const std::vector<char> file = ReadFile(kModulePath);
    ASSERT_FALSE(file.empty()) << kModulePath;
    std::set<std::string> exported;
    ASSERT_TRUE(ExportedSymbols(file, &exported));
    EXPECT_EQ(kEntryPoints, exported);
}

// Bytes of stack arguments of a stdcall function: what the Windows decorated name carries.
template <typename R, typename... Args>
constexpr int ArgumentBytes(R(FXCALL*)(Args...)) {
    return static_cast<int>(sizeof...(Args)) * 4;
}

TEST(ModuleFileTest, WindowsExportTableNamesTheSixEntryPointsAtOrdinalsOneToSix) {
    struct Export {
        const char* name;
        int bytes;
        int ordinal;
    };
    const Export expected[] = {
        {"FinaleExtensionEnumerate", ArgumentBytes(&FinaleExtensionEnumerate), 1},
        {"FinaleExtensionGetMenuStatus", ArgumentBytes(&FinaleExtensionGetMenuStatus), 2},
        {"FinaleExtensionInit", ArgumentBytes(&FinaleExtensionInit), 3},
        {"FinaleExtensionInvoke", ArgumentBytes(&FinaleExtensionInvoke), 4},
        {"FinaleExtensionTerminate", ArgumentBytes(&FinaleExtensionTerminate), 5},
        {"FinaleExtensionVersion", ArgumentBytes(&FinaleExtensionVersion), 6},
    };
    std::ifstream def(FX_SOURCE_DIR "/plugin/NoteEnds.def");
    ASSERT_TRUE(def.good());
    std::set<std::string> lines;
    bool inExports = false;
    for (std::string line; std::getline(def, line);) {
        if (line.empty() || line[0] == ';') continue;
        if (line == "EXPORTS") {
            inExports = true;
            continue;
        }
        if (inExports) lines.insert(line.substr(line.find_first_not_of(' ')));
    }
    std::set<std::string> wanted;
    for (const Export& e : expected) {
        wanted.insert(std::string(e.name) + " = " + e.name + "@" + std::to_string(e.bytes) + " @" +
                      std::to_string(e.ordinal));
    }
    EXPECT_EQ(wanted, lines);
}

using VersionFn = uint32_t(FXCALL*)(uint32_t);
using InitFn = int32_t(FXCALL*)(uint32_t, uint32_t*);
using EnumerateFn = int32_t(FXCALL*)(uint32_t, int32_t, uint8_t*);
using MenuStatusFn = int32_t(FXCALL*)(uint32_t);
using InvokeFn = int32_t(FXCALL*)(uint32_t, int32_t, EREGION*, uint32_t);
using TerminateFn = void(FXCALL*)(uint32_t);

// How a host reaches the module: the module file, loaded; or the module linked into the host's
// program, its entry points registered in the platform registry and found there by name (the
// WebAssembly build's way).
enum class Reach { kLoadedFile, kLinkedIn };

class LoadedModuleTest : public testsupport::HostFixture,
                         public ::testing::WithParamInterface<Reach> {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        if (GetParam() == Reach::kLinkedIn) {
            linked_ = RegisterLinkedModule();
            ASSERT_EQ(linked_, GetModuleHandleA(kLinkedModuleName));
            return;
        }
        module_ = dlopen(kModulePath, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, module_) << dlerror();
    }
    void TearDown() override {
        if (module_ != nullptr) dlclose(module_);
        if (linked_ != nullptr) platform::UnregisterModule(linked_);
        HostFixture::TearDown();
    }
    void* FindAddress(const char* name) {
        if (linked_ != nullptr) return reinterpret_cast<void*>(GetProcAddress(linked_, name));
        return dlsym(module_, name);
    }
    template <typename Fn>
    Fn Find(const char* name) {
        return reinterpret_cast<Fn>(FindAddress(name));
    }

    void* module_ = nullptr;
    HMODULE linked_ = nullptr;
};

TEST_P(LoadedModuleTest, HostRunsBothCommandsThroughTheModule) {
    MakeScore(2, 2);
    auto version = Find<VersionFn>("FinaleExtensionVersion");
    auto init = Find<InitFn>("FinaleExtensionInit");
    auto enumerate = Find<EnumerateFn>("FinaleExtensionEnumerate");
    auto status = Find<MenuStatusFn>("FinaleExtensionGetMenuStatus");
    auto invoke = Find<InvokeFn>("FinaleExtensionInvoke");
    auto terminate = Find<TerminateFn>("FinaleExtensionTerminate");
    ASSERT_TRUE(version && init && enumerate && status && invoke && terminate);
    if (GetParam() == Reach::kLoadedFile) {
        // The module's own code, not the copy linked into this test program.
        EXPECT_NE(reinterpret_cast<void*>(invoke), reinterpret_cast<void*>(&FinaleExtensionInvoke));
    } else {
        EXPECT_EQ(reinterpret_cast<void*>(invoke), reinterpret_cast<void*>(&FinaleExtensionInvoke));
    }
    // Nothing but the six entry points is found by name.
    EXPECT_EQ(nullptr, FindAddress("ApplyNoteEnds"));
    EXPECT_EQ(nullptr, FindAddress("FX_LoadTGF"));

    // The host's order: version, init, enumerate until 0, status, invoke, terminate.
    EXPECT_EQ(0x1A000000u, version(0x1A000000u));
    uint32_t flags = 0x80;
    EXPECT_EQ(1, init(0, &flags));
    EXPECT_EQ(0x81u, flags);
    uint8_t record[kMenuRecordSize];
    std::vector<std::string> names;
    for (int32_t index = 0; enumerate(0, index, record) != 0; ++index) {
        names.emplace_back(reinterpret_cast<const char*>(record));
    }
    EXPECT_EQ((std::vector<std::string>{"Ostrek Note Ends - 8ths", "Ostrek Note Ends - Quarters"}),
              names);
    EXPECT_EQ(1, status(0));

    testsupport::BuildCell(doc(), 1, 1, 0, "N0:384 R384:128 N512:3584");
    testsupport::BuildCell(doc(), 2, 2, 0, "N0:640 R640:896 N1536:2560");
    EREGION eighths = moduletest::Selection(1, 1, 1, 1);
    EXPECT_EQ(1, invoke(0, 0, &eighths, 0));
    EXPECT_EQ(0, host().FramesOutstanding());
    EREGION quarters = moduletest::Selection(2, 2, 2, 2);
    EXPECT_EQ(1, invoke(0, 1, &quarters, 0));
    EXPECT_EQ(0, host().FramesOutstanding());
    terminate(0);

    EXPECT_EQ("N0:512 N512:3584", testsupport::RenderCell(doc(), 1, 1, 0));
    EXPECT_EQ("N0:1024 R1024:512 N1536:2560", testsupport::RenderCell(doc(), 2, 2, 0));
    EXPECT_EQ(0, host().BadFrameCalls());
}

INSTANTIATE_TEST_SUITE_P(Reach, LoadedModuleTest,
                         ::testing::Values(Reach::kLoadedFile, Reach::kLinkedIn),
                         [](const ::testing::TestParamInfo<Reach>& info) {
                             return info.param == Reach::kLoadedFile ? "LoadedFile" : "LinkedIn";
                         });

// Every name the module file exports is registered for the linked-in module, so a host finds
// the same six entry points by the same names either way.
TEST(ModuleFileTest, LinkedModuleRegistersEveryExportedName) {
    const std::vector<char> file = ReadFile(kModulePath);
    std::set<std::string> exported;
    ASSERT_TRUE(ExportedSymbols(file, &exported)) << kModulePath;
    HMODULE linked = RegisterLinkedModule();
    EXPECT_EQ(linked, RegisterLinkedModule());
    for (const std::string& name : exported)
        EXPECT_NE(nullptr, GetProcAddress(linked, name.c_str())) << name;
    platform::UnregisterModule(linked);
}

}  // namespace
