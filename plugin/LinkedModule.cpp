/*
 * Makes the linked-in module findable like a loaded file: its six entry points go into the
 * platform registry under the module file's name, where GetModuleHandleA and GetProcAddress look
 * them up.
 */
#include "plugin/LinkedModule.h"

#if !defined(_WIN32)

#include "platform/Registry.h"
#include "plugin/EntryPoints.h"

const char kLinkedModuleName[] = "NoteEnds.so";

HMODULE RegisterLinkedModule() {
    HMODULE module = platform::RegisterModule(kLinkedModuleName);
    // The export table of the module file (exports.map), in the registry's terms.
    const struct {
        const char* name;
        void* address;
    } exports[] = {
        {"FinaleExtensionVersion", reinterpret_cast<void*>(&FinaleExtensionVersion)},
        {"FinaleExtensionInit", reinterpret_cast<void*>(&FinaleExtensionInit)},
        {"FinaleExtensionEnumerate", reinterpret_cast<void*>(&FinaleExtensionEnumerate)},
        {"FinaleExtensionGetMenuStatus", reinterpret_cast<void*>(&FinaleExtensionGetMenuStatus)},
        {"FinaleExtensionInvoke", reinterpret_cast<void*>(&FinaleExtensionInvoke)},
        {"FinaleExtensionTerminate", reinterpret_cast<void*>(&FinaleExtensionTerminate)},
    };
    // SetExport replaces an existing entry, so a second registration stores the same addresses
    // again under the handle RegisterModule answers for the known name.
    for (const auto& entry : exports) platform::SetExport(module, entry.name, entry.address);
    return module;
}

#endif
