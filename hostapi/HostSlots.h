// The argument-slot letters of the host function table and what each means in C++: the
// wrapper parameter type, the 32-bit value the wrapper hands on to the host, and how a host
// result is widened. Also the preprocessor helpers that turn a parenthesised letter list such
// as (W, S, V) into a parameter list, a host function type or an argument list.
// Header-only; no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/Win32.h"

// A W slot: any 32-bit value, pointer or handle, carried unchanged. Implicitly made from any
// pointer or integer so callers can pass what they hold. One 32-bit stack slot.
struct FXWord {
    uint32_t value;

    FXWord(std::nullptr_t) : value(0) {}
    template <typename T>
    FXWord(T* pointer) : value(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer))) {}
    template <typename I,
              std::enable_if_t<std::is_integral<I>::value || std::is_enum<I>::value, int> = 0>
    FXWord(I number) : value(static_cast<uint32_t>(number)) {}
};
static_assert(sizeof(FXWord) == 4, "a W slot is one 32-bit stack slot");
static_assert(std::is_trivially_copyable<FXWord>::value, "a W slot is passed like an integer");

// Wrapper parameter type of each slot letter.
#define FX_PARAM_TYPE_W FXWord
#define FX_PARAM_TYPE_S int32_t
#define FX_PARAM_TYPE_U uint32_t
#define FX_PARAM_TYPE_B uint32_t
#define FX_PARAM_TYPE_F double
#define FX_PARAM_TYPE_V uint32_t

// Host function parameter type of each slot letter (an F value stays a 64-bit float: two slots).
#define FX_HOST_TYPE_W uint32_t
#define FX_HOST_TYPE_S uint32_t
#define FX_HOST_TYPE_U uint32_t
#define FX_HOST_TYPE_B uint32_t
#define FX_HOST_TYPE_F double
#define FX_HOST_TYPE_V uint32_t

// Wrapper result type of each result letter; NONE: no value.
#define FX_RESULT_TYPE_S int32_t
#define FX_RESULT_TYPE_U int32_t
#define FX_RESULT_TYPE_B int32_t
#define FX_RESULT_TYPE_W int32_t
#define FX_RESULT_TYPE_NONE void

namespace fxslot {

// What the wrapper hands on in a slot of each letter.
inline uint32_t W(FXWord word) {
    return word.value;
}
// Low 16 bits, sign-extended: 0x1234FFFF reaches the host as 0xFFFFFFFF (-1).
inline uint32_t S(int32_t slot) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(slot & 0xFFFF)));
}
// Low 16 bits, zero-extended: 0x1234FFFF reaches the host as 65535.
inline uint32_t U(uint32_t slot) {
    return slot & 0xFFFFu;
}
// Low 8 bits, zero-extended.
inline uint32_t B(uint32_t slot) {
    return slot & 0xFFu;
}
inline double F(double value) {
    return value;
}
// The version word, unchanged.
inline uint32_t V(uint32_t version) {
    return version;
}

// How a host result (32 bits, a 16-bit result in the low half) becomes the wrapper's result.
inline int32_t ResultS(uint32_t host) {
    return static_cast<int32_t>(static_cast<int16_t>(host & 0xFFFFu));
}
inline int32_t ResultU(uint32_t host) {
    return static_cast<int32_t>(host & 0xFFFFu);
}
inline int32_t ResultB(uint32_t host) {
    return static_cast<int32_t>(host & 0xFFu);
}
inline int32_t ResultW(uint32_t host) {
    return static_cast<int32_t>(host);
}
inline void ResultNONE(uint32_t) {}

// A looked-up host function address as the function type its table line gives it.
template <typename HostFunction>
HostFunction As(FARPROC address) {
    // Through the generic function pointer type: the host function's real type is the table's.
    return reinterpret_cast<HostFunction>(reinterpret_cast<void (*)()>(address));
}

// Number of 32-bit stack slots of a letter list written as text, "(W, S, F, V)": F takes two.
constexpr int SlotCount(const char* letters) {
    int count = 0;
    for (; *letters != '\0'; ++letters) {
        if (*letters == 'F') {
            count += 2;
        } else if (*letters >= 'A' && *letters <= 'Z') {
            count += 1;
        }
    }
    return count;
}

}  // namespace fxslot

// Letter list helpers. A list is parenthesised, e.g. (W, S, V); parameters are named a0, a1...
#define FX_PARAM_CAT(a, b) FX_PARAM_CAT_(a, b)
#define FX_PARAM_CAT_(a, b) a##b
#define FX_PARAM_COUNT_OF(...)                                                                    \
    FX_PARAM_COUNT_OF_(__VA_ARGS__, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, \
                       3, 2, 1)
#define FX_PARAM_COUNT_OF_(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, \
                           _17, _18, _19, _20, N, ...)                                            \
    N
#define FX_PARAM_MAP_1(M, a0) M(a0, 0)
#define FX_PARAM_MAP_2(M, a0, a1) M(a0, 0), M(a1, 1)
#define FX_PARAM_MAP_3(M, a0, a1, a2) M(a0, 0), M(a1, 1), M(a2, 2)
#define FX_PARAM_MAP_4(M, a0, a1, a2, a3) M(a0, 0), M(a1, 1), M(a2, 2), M(a3, 3)
#define FX_PARAM_MAP_5(M, a0, a1, a2, a3, a4) M(a0, 0), M(a1, 1), M(a2, 2), M(a3, 3), M(a4, 4)
#define FX_PARAM_MAP_6(M, a0, a1, a2, a3, a4, a5) \
    M(a0, 0), M(a1, 1), M(a2, 2), M(a3, 3), M(a4, 4), M(a5, 5)
#define FX_PARAM_MAP_7(M, a0, a1, a2, a3, a4, a5, a6) \
    M(a0, 0), M(a1, 1), M(a2, 2), M(a3, 3), M(a4, 4), M(a5, 5), M(a6, 6)
#define FX_PARAM_MAP_8(M, a0, a1, a2, a3, a4, a5, a6, a7) \
    M(a0, 0), M(a1, 1), M(a2, 2), M(a3, 3), M(a4, 4), M(a5, 5), M(a6, 6), M(a7, 7)
#define FX_PARAM_MAP_9(M, a0, a1, a2, a3, a4, a5, a6, a7, a8) \
    M(a0, 0), M(a1, 1), M(a2, 2), M(a3, 3), M(a4, 4), M(a5, 5), M(a6, 6), M(a7, 7), M(a8, 8)
#define FX_PARAM_MAP_10(M, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9)                            \
    M(a0, 0), M(a1, 1), M(a2, 2), M(a3, 3), M(a4, 4), M(a5, 5), M(a6, 6), M(a7, 7), M(a8, 8), \
        M(a9, 9)
#define FX_PARAM_MAP_11(M, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10)                       \
    M(a0, 0), M(a1, 1), M(a2, 2), M(a3, 3), M(a4, 4), M(a5, 5), M(a6, 6), M(a7, 7), M(a8, 8), \
        M(a9, 9), M(a10, 10)
#define FX_PARAM_MAP_12(M, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11)                  \
    M(a0, 0), M(a1, 1), M(a2, 2), M(a3, 3), M(a4, 4), M(a5, 5), M(a6, 6), M(a7, 7), M(a8, 8), \
        M(a9, 9), M(a10, 10), M(a11, 11)
#define FX_PARAM_MAP_13(M, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12)             \
    M(a0, 0), M(a1, 1), M(a2, 2), M(a3, 3), M(a4, 4), M(a5, 5), M(a6, 6), M(a7, 7), M(a8, 8), \
        M(a9, 9), M(a10, 10), M(a11, 11), M(a12, 12)
#define FX_PARAM_MAP_14(M, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13)        \
    M(a0, 0), M(a1, 1), M(a2, 2), M(a3, 3), M(a4, 4), M(a5, 5), M(a6, 6), M(a7, 7), M(a8, 8), \
        M(a9, 9), M(a10, 10), M(a11, 11), M(a12, 12), M(a13, 13)
#define FX_PARAM_MAP_15(M, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14)   \
    M(a0, 0), M(a1, 1), M(a2, 2), M(a3, 3), M(a4, 4), M(a5, 5), M(a6, 6), M(a7, 7), M(a8, 8), \
        M(a9, 9), M(a10, 10), M(a11, 11), M(a12, 12), M(a13, 13), M(a14, 14)
#define FX_PARAM_MAP_16(M, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15) \
    M(a0, 0), M(a1, 1), M(a2, 2), M(a3, 3), M(a4, 4), M(a5, 5), M(a6, 6), M(a7, 7), M(a8, 8),    \
        M(a9, 9), M(a10, 10), M(a11, 11), M(a12, 12), M(a13, 13), M(a14, 14), M(a15, 15)
#define FX_PARAM_MAP_17(M, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, \
                        a16)                                                                     \
    M(a0, 0), M(a1, 1), M(a2, 2), M(a3, 3), M(a4, 4), M(a5, 5), M(a6, 6), M(a7, 7), M(a8, 8),    \
        M(a9, 9), M(a10, 10), M(a11, 11), M(a12, 12), M(a13, 13), M(a14, 14), M(a15, 15),        \
        M(a16, 16)
#define FX_PARAM_MAP_18(M, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, \
                        a16, a17)                                                                \
    M(a0, 0), M(a1, 1), M(a2, 2), M(a3, 3), M(a4, 4), M(a5, 5), M(a6, 6), M(a7, 7), M(a8, 8),    \
        M(a9, 9), M(a10, 10), M(a11, 11), M(a12, 12), M(a13, 13), M(a14, 14), M(a15, 15),        \
        M(a16, 16), M(a17, 17)
#define FX_PARAM_MAP_19(M, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, \
                        a16, a17, a18)                                                           \
    M(a0, 0), M(a1, 1), M(a2, 2), M(a3, 3), M(a4, 4), M(a5, 5), M(a6, 6), M(a7, 7), M(a8, 8),    \
        M(a9, 9), M(a10, 10), M(a11, 11), M(a12, 12), M(a13, 13), M(a14, 14), M(a15, 15),        \
        M(a16, 16), M(a17, 17), M(a18, 18)
#define FX_PARAM_MAP_20(M, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, \
                        a16, a17, a18, a19)                                                      \
    M(a0, 0), M(a1, 1), M(a2, 2), M(a3, 3), M(a4, 4), M(a5, 5), M(a6, 6), M(a7, 7), M(a8, 8),    \
        M(a9, 9), M(a10, 10), M(a11, 11), M(a12, 12), M(a13, 13), M(a14, 14), M(a15, 15),        \
        M(a16, 16), M(a17, 17), M(a18, 18), M(a19, 19)
#define FX_PARAM_MAP(M, ...) \
    FX_PARAM_CAT(FX_PARAM_MAP_, FX_PARAM_COUNT_OF(__VA_ARGS__))(M, __VA_ARGS__)

#define FX_PARAM_DECL_(letter, i) FX_PARAM_TYPE_##letter a##i
#define FX_HOST_TYPE_(letter, i) FX_HOST_TYPE_##letter
#define FX_PASS_(letter, i) fxslot::letter(a##i)

// (W, S, V) -> "FXWord a0, int32_t a1, uint32_t a2"
#define FX_PARAMS(...) FX_PARAM_MAP(FX_PARAM_DECL_, __VA_ARGS__)
// (W, S, V) -> "uint32_t, uint32_t, uint32_t"
#define FX_HOST_TYPES(...) FX_PARAM_MAP(FX_HOST_TYPE_, __VA_ARGS__)
// (W, S, V) -> "fxslot::W(a0), fxslot::S(a1), fxslot::V(a2)"
#define FX_PASS(...) FX_PARAM_MAP(FX_PASS_, __VA_ARGS__)
