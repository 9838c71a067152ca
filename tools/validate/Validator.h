// The validator: loads the plug-in module file into the reference host and drives it through
// its six entry points as a host would, on random documents, with random faults, checking
// every invocation against the validator's own model of the command (Model.h). A run is fixed
// by its seed: the same seed and count give the same documents, calls and faults.
// One run per process (the reference host and the allocation faults are process-wide).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace validate {

struct Options {
    uint64_t seed = 1;
    long count = 100;    // invocations of the command
    std::string module;  // path of the module file
};

// Runs the validation; failures and a summary go to `out`. Answers 0 when every invocation
// passed, 1 when one failed (the run stops at the first failure), 2 when the module could not
// be loaded.
int RunValidation(const Options& options, std::ostream& out);

}  // namespace validate
