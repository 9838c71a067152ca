// Calls the reference host's exported functions the way the module does: found by name in the
// registered host module and called stdcall with one 32-bit slot per argument. No caching, so
// tests may hide and restore exports freely.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "hostapi/EnigmaLayouts.h"
#include "platform/Win32.h"

namespace refhosttest {

template <typename T>
uint32_t ToSlot(T value) {
    return static_cast<uint32_t>(value);
}
template <typename T>
uint32_t ToSlot(T* pointer) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}
inline uint32_t ToSlot(std::nullptr_t) {
    return 0;
}

template <typename T>
struct Slot {
    typedef uint32_t type;
};

inline FARPROC Find(const char* name) {
    return GetProcAddress(GetModuleHandleA("FINALE.EXE"), name);
}

// Calls the host function `name` with the given arguments (the version word is not added).
template <typename... Args>
uint32_t HostCall(const char* name, Args... args) {
    typedef uint32_t(FXCALL * Function)(typename Slot<Args>::type...);
    FARPROC proc = Find(name);
    if (proc == nullptr) {
        ADD_FAILURE() << name << " is not exported by the reference host";
        return 0;
    }
    // Through void* first: the exported address is only typed here, as the module types it.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(proc))(ToSlot(args)...);
}

// The 16-bit result of a host function, sign-extended as the binding layer reads it.
inline int32_t Low16(uint32_t result) {
    return static_cast<int16_t>(result & 0xFFFF);
}

inline EXTGF2005a* LoadFrame(int slot, int measure, int layer, int orderList = 0,
                             int loadMode = 1) {
    return reinterpret_cast<EXTGF2005a*>(static_cast<uintptr_t>(
        HostCall("FX_LoadTGF", orderList, slot, measure, layer, loadMode, kHostVersionWord)));
}
inline int32_t SaveFrame(EXTGF2005a* frame) {
    return Low16(HostCall("FX_SaveTGF", frame, kHostVersionWord));
}
inline uint32_t FreeFrame(EXTGF2005a* frame) {
    return HostCall("FX_FreeTGF", frame, kHostVersionWord);
}
inline int32_t InsertEntries(EXTGF2005a* frame, int index, int count) {
    return Low16(HostCall("FX_InsertEXENTRY", frame, index, count, kHostVersionWord));
}
inline int32_t DeleteEntries(EXTGF2005a* frame, int index, int count) {
    return Low16(HostCall("FX_DeleteEXENTRY", frame, index, count, kHostVersionWord));
}

// The 28-byte block of the music transfer calls.
#pragma pack(push, 1)
struct RegionBlock {
    ECELLPOS start;
    ECELLPOS end;
    uint32_t value1 = 1;
    uint32_t value2 = 1;
};
#pragma pack(pop)
static_assert(sizeof(RegionBlock) == 28, "region block");

inline RegionBlock Block(int firstSlot, int firstMeasure, int lastSlot, int lastMeasure,
                         int orderList = 0) {
    RegionBlock block;
    block.start = ECELLPOS{static_cast<uint16_t>(orderList), static_cast<int16_t>(firstSlot),
                           static_cast<int16_t>(firstMeasure), 0};
    block.end = ECELLPOS{static_cast<uint16_t>(orderList), static_cast<int16_t>(lastSlot),
                         static_cast<int16_t>(lastMeasure), kRegionToMeasureEnd};
    return block;
}

}  // namespace refhosttest
