// Loads the plug-in module file as the host program does (LoadLibraryA on Windows, dlopen on
// POSIX) and finds its six entry points by their undecorated names. Owns the loaded module and
// releases it on destruction; the entry point addresses are valid while it is loaded.
// Host thread only.
#pragma once

#include <cstdint>
#include <string>

#include "hostapi/EnigmaLayouts.h"
#include "platform/Win32.h"

namespace hostprogram {

class ModuleLoader {
public:
    typedef uint32_t(FXCALL* VersionFn)(uint32_t version);
    typedef uint32_t(FXCALL* InitFn)(uint32_t ignored, uint32_t* flags);
    typedef uint32_t(FXCALL* EnumerateFn)(uint32_t ignored, uint32_t index, void* menuRecord);
    typedef uint32_t(FXCALL* MenuStatusFn)(uint32_t ignored);
    typedef uint32_t(FXCALL* InvokeFn)(uint32_t ignored, uint32_t index, EREGION* region,
                                       uint32_t ignored2);
    typedef void(FXCALL* TerminateFn)(uint32_t ignored);

    ModuleLoader() = default;
    ~ModuleLoader();
    ModuleLoader(const ModuleLoader&) = delete;
    ModuleLoader& operator=(const ModuleLoader&) = delete;

    // Loads the module file and finds the six entry points; false with a reason otherwise
    // (nothing stays loaded then).
    bool Load(const std::string& path, std::string* error);

    VersionFn version = nullptr;
    InitFn init = nullptr;
    EnumerateFn enumerate = nullptr;
    MenuStatusFn menuStatus = nullptr;
    InvokeFn invoke = nullptr;
    TerminateFn terminate = nullptr;

private:
    void Release();
    void* handle_ = nullptr;
};

// The module file next to the running program: NoteEnds.dll on Windows, NoteEnds.so on POSIX.
std::string ModuleBesideProgram(const char* argv0);
// The running program's file name without its directory ("FINALE.exe").
std::string ProgramFileName(const char* argv0);

}  // namespace hostprogram
