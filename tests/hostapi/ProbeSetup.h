// The probe host of this test program: registered as "FINALE.EXE" before any test runs (the
// wrappers look their host up once per process), exporting every wrapped function but the
// withheld ones, which stand for a host that lacks them.
#pragma once

#include <set>
#include <string>

namespace probe {

const std::set<std::string>& Withheld();
bool IsWithheld(const char* name);

}  // namespace probe
