// Windows: the host executable's exported functions. The module finds the host functions with
// GetProcAddress in the executable's export table, under their FX_ names; those names cannot be
// C symbols of the executable (they belong to the binding layer's wrappers, which tests link),
// so each export is a stub named RefHost_<FX name>, and the module definition file written by
// refhost/CMakeLists.txt from ExportList.h exports it under the FX_ name. A stub passes its
// argument slots unchanged to the host function that the reference host registered under that
// name (found on the stub's first call that finds one) and hands its 32-bit result back; a function with no
// result leaves the register unread by the binding layer. Linked into every host executable
// (an object library: the stubs are referenced only by the export table).
#if defined(_WIN32)

#include <cstdint>

#include "platform/Win32.h"
#include "refhost/ExportList.h"
#include "refhost/ReferenceHost.h"

namespace {

// The argument list and the pass-on list of a stub with 1 to 6 slots.
#define REFHOST_PARAMS_1 uint32_t a1
#define REFHOST_PARAMS_2 REFHOST_PARAMS_1, uint32_t a2
#define REFHOST_PARAMS_3 REFHOST_PARAMS_2, uint32_t a3
#define REFHOST_PARAMS_4 REFHOST_PARAMS_3, uint32_t a4
#define REFHOST_PARAMS_5 REFHOST_PARAMS_4, uint32_t a5
#define REFHOST_PARAMS_6 REFHOST_PARAMS_5, uint32_t a6
#define REFHOST_TYPES_1 uint32_t
#define REFHOST_TYPES_2 REFHOST_TYPES_1, uint32_t
#define REFHOST_TYPES_3 REFHOST_TYPES_2, uint32_t
#define REFHOST_TYPES_4 REFHOST_TYPES_3, uint32_t
#define REFHOST_TYPES_5 REFHOST_TYPES_4, uint32_t
#define REFHOST_TYPES_6 REFHOST_TYPES_5, uint32_t
#define REFHOST_PASS_1 a1
#define REFHOST_PASS_2 REFHOST_PASS_1, a2
#define REFHOST_PASS_3 REFHOST_PASS_2, a3
#define REFHOST_PASS_4 REFHOST_PASS_3, a4
#define REFHOST_PASS_5 REFHOST_PASS_4, a5
#define REFHOST_PASS_6 REFHOST_PASS_5, a6

// The registered host function, or null when the host has none of that name (the stub then
// answers 0, as a refused call does).
void* Target(const char* name) {
    return refhost::Host().ExportAddress(name);
}

}  // namespace

#define REFHOST_STUB(name, slots)                                                       \
    extern "C" uint32_t FXCALL RefHost_##name(REFHOST_PARAMS_##slots) {                 \
        typedef uint32_t(FXCALL * Function)(REFHOST_TYPES_##slots);                     \
        static void* target = nullptr;                                                  \
        if (target == nullptr) target = Target(#name);                                  \
        if (target == nullptr) return 0;                                                \
        return reinterpret_cast<Function>(target)(REFHOST_PASS_##slots);                \
    }

REFHOST_EXPORTS(REFHOST_STUB)

#endif
