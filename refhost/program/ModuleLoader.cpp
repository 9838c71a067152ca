#include "refhost/program/ModuleLoader.h"

#if defined(__EMSCRIPTEN__)
#include "plugin/LinkedModule.h"
#elif !defined(_WIN32)
#include <dlfcn.h>
#include <unistd.h>
#endif

#include <climits>

namespace hostprogram {

namespace {

#if defined(_WIN32)
void* OpenLibrary(const std::string& path, std::string* error) {
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr && error)
        *error = path + ": cannot load the module (Windows error " +
                 std::to_string(GetLastError()) + ")";
    return reinterpret_cast<void*>(module);
}
void* FindSymbol(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void CloseLibrary(void* handle) {
    FreeLibrary(static_cast<HMODULE>(handle));
}
std::string SelfPath(const char*) {
    char buffer[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    return length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string();
}
const char kModuleFile[] = "NoteEnds.dll";
#elif defined(__EMSCRIPTEN__)
// WebAssembly loads no module files: the module is linked into the program, and loading it
// registers its entry points under its file's name (plugin/LinkedModule.h), where they are
// found by name as in a loaded file. A path naming another file names a module this program
// does not have.
void* OpenLibrary(const std::string& path, std::string* error) {
    size_t separator = path.find_last_of("/\\");
    std::string file = separator == std::string::npos ? path : path.substr(separator + 1);
    if (file != kLinkedModuleName) {
        if (error)
            *error = path + ": cannot load the module: this program has its module linked in, as " +
                     kLinkedModuleName;
        return nullptr;
    }
    return RegisterLinkedModule();
}
void* FindSymbol(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void CloseLibrary(void*) {}
// Node runs the program: it has no file of its own to find the module beside.
std::string SelfPath(const char*) {
    return std::string();
}
const char* const kModuleFile = kLinkedModuleName;
#else
void* OpenLibrary(const std::string& path, std::string* error) {
    // dlopen searches the library path for a bare name; a module file is named by its path.
    std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr && error) {
        const char* reason = dlerror();
        *error = path + ": cannot load the module: " + (reason ? reason : "unknown reason");
    }
    return handle;
}
void* FindSymbol(void* handle, const char* name) {
    return dlsym(handle, name);
}
void CloseLibrary(void* handle) {
    dlclose(handle);
}
std::string SelfPath(const char* argv0) {
    char buffer[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length > 0) return std::string(buffer, static_cast<size_t>(length));
    return argv0 ? argv0 : "";
}
const char kModuleFile[] = "NoteEnds.so";
#endif

// Both separators: a Windows path may hold either.
size_t LastSeparator(const std::string& path) {
    return path.find_last_of("/\\");
}

}  // namespace

ModuleLoader::~ModuleLoader() {
    Release();
}

void ModuleLoader::Release() {
    if (handle_ != nullptr) CloseLibrary(handle_);
    handle_ = nullptr;
    version = nullptr;
    init = nullptr;
    enumerate = nullptr;
    menuStatus = nullptr;
    invoke = nullptr;
    terminate = nullptr;
}

bool ModuleLoader::Load(const std::string& path, std::string* error) {
    Release();
    void* handle = OpenLibrary(path, error);
    if (handle == nullptr) return false;
    struct Entry {
        const char* name;
        void** slot;
    } entries[] = {
        {"FinaleExtensionVersion", reinterpret_cast<void**>(&version)},
        {"FinaleExtensionInit", reinterpret_cast<void**>(&init)},
        {"FinaleExtensionEnumerate", reinterpret_cast<void**>(&enumerate)},
        {"FinaleExtensionGetMenuStatus", reinterpret_cast<void**>(&menuStatus)},
        {"FinaleExtensionInvoke", reinterpret_cast<void**>(&invoke)},
        {"FinaleExtensionTerminate", reinterpret_cast<void**>(&terminate)},
    };
    handle_ = handle;
    for (const Entry& entry : entries) {
        *entry.slot = FindSymbol(handle, entry.name);
        if (*entry.slot == nullptr) {
            if (error) *error = path + ": not a plug-in module: it lacks " + entry.name;
            Release();
            return false;
        }
    }
    return true;
}

std::string ModuleBesideProgram(const char* argv0) {
    std::string self = SelfPath(argv0);
    size_t separator = LastSeparator(self);
    if (separator == std::string::npos) return kModuleFile;
    return self.substr(0, separator + 1) + kModuleFile;
}

std::string ProgramFileName(const char* argv0) {
    std::string self = SelfPath(argv0);
    size_t separator = LastSeparator(self);
    return separator == std::string::npos ? self : self.substr(separator + 1);
}

}  // namespace hostprogram
