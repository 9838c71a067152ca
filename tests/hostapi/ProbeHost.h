// A probe host for the binding tests, generated from the host function table: one probe
// function per host function, taking that function's number of 32-bit slots, recording the
// slots it received and answering a configurable 32-bit value. Also one case per wrapper
// (name, slot letters, result letter, default) and a caller that passes raw 32-bit slots, so
// tests can put anything in the upper halves. Header-only; shared by the binding suites.
// The probe state is process-wide, like the lookups it serves.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "hostapi/FXWrappers.h"
#include "platform/Registry.h"

namespace probe {

enum class Made { GEN, HAND, FRAME, RECORD };
enum class Lacks { kAnswers, kAssumedPresent, kWindowsFallback, kBlankText, kNothing, kRecord };

#define PROBE_ID_(name, slots, result, lacks, made) k_##name,
enum Id : int { FX_HOST_FUNCTIONS(PROBE_ID_) kIdCount };
#undef PROBE_ID_

constexpr int kMaxSlots = 20;
constexpr uint32_t kDefaultAnswer = 0x1234FFFF;

// What one host function's probe saw and will answer.
struct Probe {
    int calls = 0;
    std::array<uint32_t, kMaxSlots> slots{};  // of the latest call
    uint32_t answer = kDefaultAnswer;
    std::function<void(const uint32_t* slots)> during;  // runs inside the host call
};

inline std::array<Probe, kIdCount>& Probes() {
    static std::array<Probe, kIdCount> probes;
    return probes;
}

inline void ResetProbes() {
    for (Probe& probe : Probes()) {
        probe = Probe();
    }
}

template <size_t>
using Slot = uint32_t;

template <int IdValue, typename Indexes>
struct ProbeFunction;

template <int IdValue, size_t... I>
struct ProbeFunction<IdValue, std::index_sequence<I...>> {
    static uint32_t FXCALL Call(Slot<I>... slots) {
        Probe& probe = Probes()[IdValue];
        ++probe.calls;
        probe.slots = {};
        const uint32_t received[] = {slots..., 0u};
        for (size_t i = 0; i < sizeof...(I); ++i) {
            probe.slots[i] = received[i];
        }
        if (probe.during) {
            probe.during(probe.slots.data());
        }
        return probe.answer;
    }
};

// One wrapper of the table.
struct WrapperCase {
    const char* name;
    Id id;
    const char* slotText;  // "(W,S,V)"
    int slotCount;         // 32-bit stack slots, an F taking two
    char result;           // 'S', 'U', 'B', 'W' or 'N' (none)
    Lacks lacks;
    int32_t lacksValue;  // with Lacks::kAnswers
    Made made;
    void* wrapper;  // null for the record calls, which live in the record layer
    void* probe;

    // The slot letters, one per 32-bit slot ("F" twice for a float).
    std::string SlotLetters() const {
        std::string letters;
        for (const char* c = slotText; *c != '\0'; ++c) {
            if (*c >= 'A' && *c <= 'Z') {
                letters += *c;
                if (*c == 'F') {
                    letters += 'F';
                }
            }
        }
        return letters;
    }
};

#define PROBE_LACKS_ANSWERS(value) Lacks::kAnswers, (value)
#define PROBE_LACKS_ASSUMED_PRESENT Lacks::kAssumedPresent, 0
#define PROBE_LACKS_WINDOWS_FALLBACK Lacks::kWindowsFallback, 0
#define PROBE_LACKS_BLANK_TEXT Lacks::kBlankText, 0
#define PROBE_LACKS_NOTHING Lacks::kNothing, 0
#define PROBE_LACKS_RECORD_CALL Lacks::kRecord, 0
#define PROBE_WRAPPER_GEN(name) reinterpret_cast<void*>(&name)
#define PROBE_WRAPPER_HAND(name) reinterpret_cast<void*>(&name)
#define PROBE_WRAPPER_FRAME(name) reinterpret_cast<void*>(&name)
#define PROBE_WRAPPER_RECORD(name) nullptr
#define PROBE_CASE_(name, slots, result, lacks, made) \
    WrapperCase{                                      \
        #name,                                        \
        k_##name,                                     \
        #slots,                                       \
        fxslot::SlotCount(#slots),                    \
        #result[0],                                   \
        PROBE_LACKS_##lacks,                          \
        Made::made,                                   \
        PROBE_WRAPPER_##made(name),                   \
        reinterpret_cast<void*>(                      \
            &ProbeFunction<k_##name, std::make_index_sequence<fxslot::SlotCount(#slots)>>::Call)},

inline const std::vector<WrapperCase>& AllCases() {
    static const std::vector<WrapperCase> cases = {FX_HOST_FUNCTIONS(PROBE_CASE_)};
    return cases;
}

// The wrappers this layer defines: every case but the record calls.
inline std::vector<WrapperCase> WrapperCases() {
    std::vector<WrapperCase> cases;
    for (const WrapperCase& c : AllCases()) {
        if (c.made != Made::RECORD) {
            cases.push_back(c);
        }
    }
    return cases;
}

inline const WrapperCase& CaseNamed(const std::string& name) {
    for (const WrapperCase& c : AllCases()) {
        if (name == c.name) {
            return c;
        }
    }
    return AllCases().front();
}

// Registers the probe host under a module name, exporting every function this layer wraps
// except the withheld ones (a host that lacks them).
inline HMODULE RegisterProbeHost(const char* moduleName, const std::set<std::string>& withheld) {
    HMODULE module = platform::RegisterModule(moduleName);
    for (const WrapperCase& c : WrapperCases()) {
        if (withheld.count(c.name) == 0) {
            platform::SetExport(module, c.name, c.probe);
        }
    }
    return module;
}

template <size_t... I>
uint32_t CallWith(void* function, const uint32_t* slots, std::index_sequence<I...>) {
    using Function = uint32_t(FXCALL*)(Slot<I>...);
    (void)slots;
    return reinterpret_cast<Function>(function)(slots[I]...);
}

template <size_t N>
uint32_t CallWithCount(void* function, const uint32_t* slots) {
    return CallWith(function, slots, std::make_index_sequence<N>());
}

using RawCaller = uint32_t (*)(void*, const uint32_t*);

template <size_t... N>
constexpr std::array<RawCaller, sizeof...(N)> MakeRawCallers(std::index_sequence<N...>) {
    return {&CallWithCount<N>...};
}

// Calls a stdcall function with exactly `count` raw 32-bit slots.
inline uint32_t CallRaw(void* function, int count, const uint32_t* slots) {
    static constexpr auto callers = MakeRawCallers(std::make_index_sequence<kMaxSlots + 1>());
    return callers[static_cast<size_t>(count)](function, slots);
}

inline uint32_t CallRaw(const WrapperCase& c, const std::vector<uint32_t>& slots) {
    return CallRaw(c.wrapper, c.slotCount, slots.data());
}

// A neutral slot value per letter: zero, and the host version word for V.
inline std::vector<uint32_t> NeutralSlots(const WrapperCase& c) {
    std::vector<uint32_t> slots;
    for (char letter : c.SlotLetters()) {
        slots.push_back(letter == 'V' ? kHostVersionWord : 0u);
    }
    return slots;
}

}  // namespace probe
