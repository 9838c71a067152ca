// The module linked into its host's program, for builds that cannot load a module file
// (WebAssembly). The host registers the six entry points in the platform registry under the
// module file's name, as a loader would map the file, and then finds them there by name, as it
// finds them in a loaded file; the binding layer finds the host's functions in the same registry.
// Host thread only, like the registry.
#pragma once

#include "platform/Win32.h"

#if !defined(_WIN32)

// The name the linked-in module is registered under: its file's name in a native build.
extern const char kLinkedModuleName[];

// Registers the linked-in module's entry points under kLinkedModuleName and answers its
// handle; registering it again answers the same handle with the same entry points.
HMODULE RegisterLinkedModule();

#endif
