// The framework version: the version of the running host as the host's version query reported
// it (0x0F000200 until then). One process-wide value, written only by the module's version
// entry point; record classes that adapt their layouts compare it with their own thresholds.
// Distinct from the host version word that every host call passes. Host thread only.
#pragma once

#include <cstdint>

extern uint32_t RunningFinaleVersion;

void SetFinaleFrameworkVersion(uint32_t version);
