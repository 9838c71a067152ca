// Injected allocation failures for the validator and the out-of-memory tests: this file
// replaces the program's global operator new and delete (every form but the aligned ones),
// so that the nth allocation from a chosen point fails as a heap that has run dry fails:
// the throwing forms throw std::bad_alloc, the nothrow forms answer null. Allocations can be
// counted only when their immediate caller lies in one loaded object (the plug-in module), so
// that the host's own allocations never fail. Linking this file into a program is what
// installs the replacement; it keeps process-wide state. One thread only.
#pragma once

namespace allocfaults {

// Counts only the allocations called from the loaded object (executable or shared library)
// that contains `address`; null counts every allocation.
void CountCallersIn(const void* address);
// Starts counting from 0 and arms the nth counted allocation to fail (1: the next one);
// nth 0 counts without failing.
void Arm(long nth);
// Stops counting and failing.
void Disarm();
// Allocations counted since Arm.
long Counted();
// Whether the armed failure happened since Arm.
bool Failed();

}  // namespace allocfaults
