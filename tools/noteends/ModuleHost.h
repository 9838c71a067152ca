// Loads the plug-in module file and calls its six entry points as the host program does:
// version, init, enumerate until the module answers 0, menu status, invoke, terminate.
// Owns the library handle (released on destruction); the menu texts are copies. A WebAssembly
// build has the module linked in and finds its entry points in the platform registry. The reference
// host must be installed before Invoke, since the module finds the host functions by name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostapi/EnigmaLayouts.h"

namespace noteends {

// One command as the plug-in menu lists it (the 196-byte menu record, decoded).
struct MenuCommand {
    std::string name;         // up to 64 characters
    std::string description;  // the 64 bytes of the record, no terminator in the record
    std::string menuPath;
    int16_t value192 = 0;  // the two 16-bit values at offsets 192 and 194
    int16_t value194 = 0;
};

class ModuleHost {
public:
    ModuleHost() = default;
    ~ModuleHost();
    ModuleHost(const ModuleHost&) = delete;
    ModuleHost& operator=(const ModuleHost&) = delete;

    // Opens the module file and finds the six entry points; false with a reason otherwise.
    bool Load(const std::string& path, std::string& error);
    bool IsLoaded() const { return handle_ != nullptr; }

    // FinaleExtensionVersion with the host's version, then FinaleExtensionInit; answers the
    // flags word the module left.
    uint32_t Start(uint32_t hostVersion = kHostVersionWord);
    // Enumerates from index 0 until the module answers 0 (at most `limit` commands).
    std::vector<MenuCommand> Enumerate(int limit = 256);
    uint32_t MenuStatus();
    uint32_t Invoke(int commandIndex, EREGION* region);
    void Terminate();

private:
    void* handle_ = nullptr;
    void* version_ = nullptr;
    void* init_ = nullptr;
    void* enumerate_ = nullptr;
    void* menuStatus_ = nullptr;
    void* invoke_ = nullptr;
    void* terminate_ = nullptr;
};

// The module file next to the running executable (NoteEnds.so), or next to argv0. WebAssembly:
// the name of the module linked into the program.
std::string DefaultModulePath(const char* argv0);

}  // namespace noteends
