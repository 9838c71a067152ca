/*
 * These are the root's default identity test and its flag-word helpers, which change only the
 * mask's bits and do nothing for a null word.
 */
#include "framework/core/__FCBase.h"

bool __FCBase::IsIdentical(__FCBase* /*other*/) {
    return true;
}

void __FCBase::Set16BitFlag(unsigned short* flags, unsigned short mask, bool state) {
    if (flags == nullptr) return;
    // Example: word 0x00F0, mask 0x0011: true gives 0x00F1, false gives 0x00E0.
    if (state) {
        *flags = static_cast<unsigned short>(*flags | mask);
    } else {
        *flags = static_cast<unsigned short>(*flags & ~mask);
    }
}

void __FCBase::Set32BitFlag(unsigned long* flags, unsigned long mask, bool state) {
    if (flags == nullptr) return;
    if (state) {
        *flags |= mask;
    } else {
        *flags &= ~mask;
    }
}
