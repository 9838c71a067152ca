// noteends: runs the plug-in module's note-end commands on a MusicXML score (see Tool.h).
#include <iostream>
#include <string>
#include <vector>

#include "tools/noteends/OutputFile.h"
#include "tools/noteends/Tool.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // An interrupted run leaves no half-written temporary beside its output.
    noteends::RemoveTemporariesOnSignal();
    return noteends::RunTool(args, argv[0], std::cout, std::cerr);
}
