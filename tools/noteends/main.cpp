// noteends: runs the plug-in module's note-end commands on a MusicXML score (see Tool.h).
#include <iostream>
#include <string>
#include <vector>

#include "tools/noteends/Tool.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return noteends::RunTool(args, argv[0], std::cout, std::cerr);
}
