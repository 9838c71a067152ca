// The POSIX Windows layer: a process-wide module registry and a replaceable UI sink.
#include "platform/Registry.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

namespace platform {
namespace {

// The module's handle is this object's own address, valid while the registry's unique_ptr owns it;
// strings are keyed by resource id for LoadStringA.
struct Module {
    std::string name;
    std::map<std::string, void*> exports;  // exact names, as GetProcAddress matches them
    std::map<UINT, std::string> strings;
};

// procLookups counts per exact name; totalProcLookups also counts names that were never found.
// sink points at defaultSink unless SetUiSink replaced it.
struct Registry {
    std::vector<std::unique_ptr<Module>> modules;
    std::map<std::string, long> procLookups;
    long totalProcLookups = 0;
    long moduleLookups = 0;
    UiSink defaultSink;
    UiSink* sink = &defaultSink;
};

Registry& registry() {
    static Registry* instance = new Registry();  // never destroyed: usable during exit
    return *instance;
}

// A handle is matched by address, so a handle of an unregistered or removed module answers null.
Module* find(HMODULE handle) {
    for (auto& module : registry().modules)
        if (module.get() == handle) return module.get();
    return nullptr;
}

// Case is ignored, so "Notes.so" and "notes.so" name the same module; a null name matches nothing.
Module* findByName(const char* name) {
    if (name == nullptr) return nullptr;
    for (auto& module : registry().modules)
        if (strcasecmp(module->name.c_str(), name) == 0) return module.get();
    return nullptr;
}

}  // namespace

HMODULE RegisterModule(const char* name) {
    // A null name never matches, so each registration with a null name adds another module named
    // "".
    if (Module* existing = findByName(name)) return existing;
    auto module = std::make_unique<Module>();
    module->name = name ? name : "";
    // The vector holds pointers, so growing it does not move a Module and earlier handles stay
    // valid.
    registry().modules.push_back(std::move(module));
    return registry().modules.back().get();
}

void UnregisterModule(HMODULE handle) {
    auto& modules = registry().modules;
    for (auto it = modules.begin(); it != modules.end(); ++it) {
        if (it->get() == handle) {
            // Erasing destroys the Module with its exports and strings; the loop returns at once
            // because the iterator is then invalid.
            modules.erase(it);
            return;
        }
    }
}

void SetExport(HMODULE handle, const char* name, void* address) {
    Module* module = find(handle);
    if (module == nullptr || name == nullptr) return;
    if (address == nullptr)
        module->exports.erase(name);
    else
        module->exports[name] = address;
}

long ProcLookupCount(const char* name) {
    // Null asks for the total over all names.
    if (name == nullptr) return registry().totalProcLookups;
    auto it = registry().procLookups.find(name);
    return it == registry().procLookups.end() ? 0 : it->second;
}

long ModuleLookupCount() { return registry().moduleLookups; }

// Only the counters are cleared; modules, exports and strings stay.
void ResetLookupCounts() {
    registry().procLookups.clear();
    registry().totalProcLookups = 0;
    registry().moduleLookups = 0;
}

void SetString(HMODULE handle, UINT id, const char* text) {
    // An unknown handle is ignored; a null text is stored as empty, which LoadStringA answers with
    // 0 characters.
    if (Module* module = find(handle)) module->strings[id] = text ? text : "";
}

UiSink* SetUiSink(UiSink* sink) {
    UiSink* previous = registry().sink;
    registry().sink = sink ? sink : &registry().defaultSink;
    // The default is reported as null, so passing the answer back to SetUiSink restores exactly
    // the sink that was there, default included.
    return previous == &registry().defaultSink ? nullptr : previous;
}

int UiSink::MessageBox(HWND, const char* text, const char* caption, UINT) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    // IDOK whatever buttons were asked for, so a caller that offers Yes and No sees neither IDYES
    // nor IDNO.
    return IDOK;
}
HWND UiSink::ActiveWindow() { return nullptr; }
BOOL UiSink::Beep(UINT) { return 1; }
HWND UiSink::DialogItem(HWND, int) { return nullptr; }
BOOL UiSink::Show(HWND, int) { return 0; }

}  // namespace platform

using platform::registry;

extern "C" {

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
    // Counted even when no module has the name.
    ++registry().moduleLookups;
    return platform::findByName(moduleName);
}

FARPROC WINAPI GetProcAddress(HMODULE handle, LPCSTR procName) {
    if (procName == nullptr) return nullptr;
    // Counted before the handle is checked, so lookups in an unknown module still count.
    ++registry().procLookups[procName];
    ++registry().totalProcLookups;
    platform::Module* module = platform::find(handle);
    if (module == nullptr) return nullptr;
    // Export names match with exact case, unlike module names.
    auto it = module->exports.find(procName);
    return it == module->exports.end() ? nullptr : reinterpret_cast<FARPROC>(it->second);
}

// Each UI function forwards to the sink installed at the time of the call.
HWND WINAPI GetDlgItem(HWND dialog, int itemId) { return registry().sink->DialogItem(dialog, itemId); }
BOOL WINAPI ShowWindow(HWND window, int command) { return registry().sink->Show(window, command); }
int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    return registry().sink->MessageBox(owner, text, caption, type);
}
HWND WINAPI GetActiveWindow(void) { return registry().sink->ActiveWindow(); }
BOOL WINAPI MessageBeep(UINT type) { return registry().sink->Beep(type); }

// Copies at most bufferMax - 1 characters and a terminating zero; answers the characters
// copied, 0 when the string is unknown or there is no room.
int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax) {
    platform::Module* module = platform::find(instance);
    if (module == nullptr || buffer == nullptr || bufferMax <= 0) return 0;
    auto it = module->strings.find(id);
    if (it == module->strings.end()) {
        // An unknown id still leaves an empty string in the buffer.
        buffer[0] = '\0';
        return 0;
    }
    size_t length = it->second.size();
    // With bufferMax 4 and the text "hello", 3 characters are copied, the buffer holds "hel" and a
    // zero, and 3 is answered.
    if (length > static_cast<size_t>(bufferMax - 1)) length = static_cast<size_t>(bufferMax - 1);
    std::memcpy(buffer, it->second.data(), length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

}  // extern "C"
