/*
 * Holds the process-wide host version, which SetFinaleFrameworkVersion overwrites.
 */
#include "framework/core/FrameworkVersion.h"

uint32_t RunningFinaleVersion = 0x0F000200;

void SetFinaleFrameworkVersion(uint32_t version) {
    RunningFinaleVersion = version;
}
