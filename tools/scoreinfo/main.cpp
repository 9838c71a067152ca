// scoreinfo: what the framework reads of a MusicXML score, as JSON lines (see ScoreInfo.h).
#include <iostream>
#include <string>
#include <vector>

#include "tools/scoreinfo/ScoreInfo.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return scoreinfo::RunScoreInfo(args, std::cout, std::cerr);
}
