// A run over a folder: every score below the input folder is processed into the same place
// below the output folder, each in a worker process of its own (fork, up to N at a time), so
// that one score that fails, or even crashes, costs only itself. Built for WebAssembly, the
// workers are Node worker threads, each running an instance of the program of its own. Progress is a bar on a
// terminal and one line per score otherwise; failures are named again at the end.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "tools/noteends/Tool.h"

namespace noteends {

// The scores below a folder (.musicxml, .xml, .mxl, any case), as paths relative to it, in
// sorted order; hidden entries and `skip` (a folder, by its real path) are passed over.
std::vector<std::string> ListScoresBelow(const std::string& folder, const std::string& skip);

// Runs the command over the folder options.input; answers the tool's exit code.
int RunFolder(ModuleHost& module, const std::vector<MenuCommand>& commands, int commandIndex,
              const ToolOptions& options, std::ostream& out, std::ostream& err);

}  // namespace noteends
