// The process-wide registry behind the POSIX Windows layer: which modules are "loaded",
// what each exports, the string tables of LoadStringA, and the sink that stands in for the
// user interface (message boxes, beeps, dialog items). One copy per process: the platform
// library is a shared library that the module, the hosts and the tests all link.
// Not thread-safe: the host thread owns it, as it owns the module.
#pragma once

#include "platform/Win32.h"

#if !defined(_WIN32)

namespace platform {

// Registers a module under a name (case is ignored when it is looked up) and answers its
// handle. Registering a name that is already registered answers the existing handle.
FX_PLATFORM_API HMODULE RegisterModule(const char* name);
// Removes the module, its exports and its string table. Handles to it become invalid.
FX_PLATFORM_API void UnregisterModule(HMODULE module);
// Adds or replaces an export. A null address removes it (a host that lacks the function).
FX_PLATFORM_API void SetExport(HMODULE module, const char* name, void* address);

// GetProcAddress calls made so far for a name (exact case), or for all names when null.
FX_PLATFORM_API long ProcLookupCount(const char* name);
// GetModuleHandleA calls made so far.
FX_PLATFORM_API long ModuleLookupCount();
FX_PLATFORM_API void ResetLookupCounts();

// String resources: LoadStringA(module, id, ...) finds the text registered here.
FX_PLATFORM_API void SetString(HMODULE module, UINT id, const char* text);

// Stands in for the user interface. The default sink writes message boxes to stderr and
// answers IDOK; every window handle is null.
class FX_PLATFORM_API UiSink {
public:
    virtual ~UiSink() = default;
    virtual int MessageBox(HWND owner, const char* text, const char* caption, UINT type);
    virtual HWND ActiveWindow();
    virtual BOOL Beep(UINT type);
    virtual HWND DialogItem(HWND dialog, int itemId);
    virtual BOOL Show(HWND window, int command);
};

// Installs a sink (not owned; null restores the default) and answers the previous one.
FX_PLATFORM_API UiSink* SetUiSink(UiSink* sink);

}  // namespace platform

#endif
