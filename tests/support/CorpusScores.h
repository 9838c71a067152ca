// The scores of a corpus folder, as full paths in sorted order, found the way the tool finds
// the scores of a folder run. For the corpus tests and the benchmarks, which link the tool.
#pragma once

#include <string>
#include <vector>

#include "tools/noteends/Folder.h"

namespace testsupport {

inline std::vector<std::string> CorpusScores(const std::string& corpus) {
    std::vector<std::string> files;
    for (const std::string& score : noteends::ListScoresBelow(corpus, ""))
        files.push_back(corpus + "/" + score);
    return files;
}

}  // namespace testsupport
