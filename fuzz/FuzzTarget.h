// The one function every fuzz target defines: it takes one input, runs it through the code
// under test and stops the process (a sanitizer report, an abort) on a fault. The same target
// links either with libFuzzer (the coverage-guided build: scripts/build fuzz) or with the
// project's own mutation driver (MutationDriver.cpp, in the plain and sanitizer builds), whose
// command line follows libFuzzer's: fuzz_<target> [-max_total_time=S] [-runs=N] [-seed=N]
// [-artifact_prefix=P] CORPUS_DIR_OR_FILE...
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Stops the process with a message naming the broken expectation (a fault in the code under
// test, not in the input).
[[noreturn]] void FuzzFailure(const char* what);

#define FUZZ_CHECK(condition) \
    do {                      \
        if (!(condition)) FuzzFailure(#condition); \
    } while (0)
