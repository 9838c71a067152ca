// scoreinfo: what the framework sees of a MusicXML score. The score is imported as noteends
// imports it (the shared import and document builder), into a reference-host document in this
// process; the framework's own classes then read that document back: staves (name,
// transposition), measures (displayed number, key, time signature) and every note (onset,
// name, staff position). Each is written as one JSON object per line (JSON Lines); what the
// import left out or the host cannot hold goes to the error stream.
// Nothing here keeps state between calls apart from the reference host of the process.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "scorefile/ImportedScore.h"

namespace scoreinfo {

// Writes the JSON lines of the document the reference host holds now, built from `score`.
// Part ids and voice labels come from the score (the framework knows staves and layers);
// everything else is read through the framework's classes.
void WriteScoreInfo(const scorefile::ImportedScore& score, std::ostream& out);

// A JSON string literal for bytes taken as UTF-8: quotes, backslashes and control characters
// escaped; other bytes as they are.
std::string JsonString(const std::string& bytes);

// Exit codes, as noteends has them: done, a usage error, a score that could not be read.
constexpr int kExitDone = 0;
constexpr int kExitUsage = 1;
constexpr int kExitInput = 2;

// The tool: answers the exit code, writes JSON lines on out and messages on err.
int RunScoreInfo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace scoreinfo
