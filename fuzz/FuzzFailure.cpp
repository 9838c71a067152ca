/*
 * Reports a broken FUZZ_CHECK expectation on stderr, then aborts the process.
 */
#include <cstdio>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"

void FuzzFailure(const char* what) {
    std::fprintf(stderr, "fuzz: expectation broken: %s\n", what);
    // SIGABRT lets the mutation driver save the current input first.
    std::abort();
}
