// The corpus the benchmarks read (FX_CORPUS_DIR): its scores, and the partwise score with the
// longest MusicXML text, which the tool's benchmarks time.
#pragma once

#include <string>
#include <vector>

#include "scorefile/ScoreFile.h"
#include "tests/support/CorpusScores.h"

namespace benchcorpus {

inline const std::string& Corpus() {
    static const std::string corpus = FX_CORPUS_DIR;
    return corpus;
}

inline const std::vector<std::string>& Scores() {
    static const std::vector<std::string> scores = testsupport::CorpusScores(Corpus());
    return scores;
}

// Empty when the corpus holds no partwise score.
inline const std::string& Largest() {
    static std::string largest;
    if (largest.empty()) {
        size_t size = 0;
        for (const std::string& path : Scores()) {
            scorefile::ScoreFile file;
            std::string error;
            if (scorefile::ReadScoreFile(path, file, error) && file.xml.size() > size &&
                file.xml.find("<score-partwise") != std::string::npos) {
                size = file.xml.size();
                largest = path;
            }
        }
    }
    return largest;
}

}  // namespace benchcorpus
