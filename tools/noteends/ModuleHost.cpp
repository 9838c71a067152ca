#include "tools/noteends/ModuleHost.h"

#include <unistd.h>

#include <climits>
#include <cstring>

#include "platform/Win32.h"

#if defined(__EMSCRIPTEN__)
#include "plugin/LinkedModule.h"
#else
#include <dlfcn.h>
#endif

namespace noteends {

namespace {

typedef uint32_t(FXCALL* VersionFn)(uint32_t version);
typedef uint32_t(FXCALL* InitFn)(uint32_t ignored, uint32_t* flags);
typedef uint32_t(FXCALL* EnumerateFn)(uint32_t ignored, uint32_t index, void* record);
typedef uint32_t(FXCALL* MenuStatusFn)(uint32_t ignored);
typedef uint32_t(FXCALL* InvokeFn)(uint32_t ignored, uint32_t index, EREGION* region,
                                   uint32_t ignored2);
typedef void(FXCALL* TerminateFn)(uint32_t ignored);

constexpr size_t kMenuRecordSize = 196;

std::string FieldText(const unsigned char* field, size_t size) {
    size_t length = 0;
    while (length < size && field[length] != 0) ++length;
    return std::string(reinterpret_cast<const char*>(field), length);
}

#if defined(__EMSCRIPTEN__)

// WebAssembly loads no module files: the module is linked into the program. Loading it puts
// its entry points in the platform registry under its file's name (plugin/LinkedModule.h),
// where they are found by name below as in a loaded file. A path naming another file names a
// module this program does not have. The module stays registered, as a loaded one stays mapped.
void* OpenModule(const std::string& path, std::string& error) {
    size_t slash = path.find_last_of('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    if (file != kLinkedModuleName) {
        error = path + ": cannot load the module: this program has its module linked in, as " +
                kLinkedModuleName;
        return nullptr;
    }
    return RegisterLinkedModule();
}
void* FindEntryPoint(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void CloseModule(void*) {}

#else

void* OpenModule(const std::string& path, std::string& error) {
    // dlopen searches the library path for a bare name; a module file is named by its path.
    std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    // Kept mapped after dlclose, as a host keeps its plug-ins until it exits: loading the same
    // module again (one run after another in a process) then maps nothing new.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        const char* reason = dlerror();
        error = path + ": cannot load the module: " + (reason ? reason : "unknown reason");
    }
    return handle;
}
void* FindEntryPoint(void* handle, const char* name) {
    return dlsym(handle, name);
}
void CloseModule(void* handle) {
    dlclose(handle);
}

#endif

}  // namespace

ModuleHost::~ModuleHost() {
    if (handle_) CloseModule(handle_);
}

bool ModuleHost::Load(const std::string& path, std::string& error) {
    if (handle_) {
        CloseModule(handle_);
        handle_ = nullptr;
    }
    void* handle = OpenModule(path, error);
    if (!handle) return false;
    struct Entry {
        const char* name;
        void** slot;
    } entries[] = {
        {"FinaleExtensionVersion", &version_},     {"FinaleExtensionInit", &init_},
        {"FinaleExtensionEnumerate", &enumerate_}, {"FinaleExtensionGetMenuStatus", &menuStatus_},
        {"FinaleExtensionInvoke", &invoke_},       {"FinaleExtensionTerminate", &terminate_}};
    for (const Entry& entry : entries) {
        *entry.slot = FindEntryPoint(handle, entry.name);
        if (!*entry.slot) {
            error = path + ": not a plug-in module: it lacks the entry point " + entry.name;
            CloseModule(handle);
            return false;
        }
    }
    handle_ = handle;
    return true;
}

uint32_t ModuleHost::Start(uint32_t hostVersion) {
    reinterpret_cast<VersionFn>(version_)(hostVersion);
    uint32_t flags = 0;
    reinterpret_cast<InitFn>(init_)(0, &flags);
    return flags;
}

std::vector<MenuCommand> ModuleHost::Enumerate(int limit) {
    std::vector<MenuCommand> commands;
    for (int index = 0; index < limit; ++index) {
        unsigned char record[kMenuRecordSize];
        std::memset(record, 0, sizeof record);
        if (reinterpret_cast<EnumerateFn>(enumerate_)(0, static_cast<uint32_t>(index), record) == 0)
            break;
        MenuCommand command;
        command.name = FieldText(record, 64);
        command.description = FieldText(record + 64, 64);
        command.menuPath = FieldText(record + 128, 64);
        std::memcpy(&command.value192, record + 192, 2);
        std::memcpy(&command.value194, record + 194, 2);
        commands.push_back(command);
    }
    return commands;
}

uint32_t ModuleHost::MenuStatus() {
    return reinterpret_cast<MenuStatusFn>(menuStatus_)(0);
}

uint32_t ModuleHost::Invoke(int commandIndex, EREGION* region) {
    return reinterpret_cast<InvokeFn>(invoke_)(0, static_cast<uint32_t>(commandIndex), region, 0);
}

void ModuleHost::Terminate() {
    reinterpret_cast<TerminateFn>(terminate_)(0);
}

#if defined(__EMSCRIPTEN__)
std::string DefaultModulePath(const char*) {
    return kLinkedModuleName;  // linked in: no file beside the program
}
#else
std::string DefaultModulePath(const char* argv0) {
    char buffer[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    std::string self;
    if (length > 0) {
        self.assign(buffer, static_cast<size_t>(length));
    } else if (argv0) {
        self = argv0;
    }
    size_t slash = self.find_last_of('/');
    std::string directory = slash == std::string::npos ? "." : self.substr(0, slash);
    return directory + "/NoteEnds.so";
}
#endif

}  // namespace noteends
