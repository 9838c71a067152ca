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

#include "tools/noteends/ImportedScore.h"

namespace scoreinfo {

// Writes the JSON lines of the document the reference host holds now, built from `score`.
// Part ids and voice labels come from the score (the framework knows staves and layers);
// everything else is read through the framework's classes.
void WriteScoreInfo(const noteends::ImportedScore& score, std::ostream& out);

// A JSON string literal for bytes taken as UTF-8: quotes, backslashes and control characters
// escaped; other bytes as they are.
std::string JsonString(const std::string& bytes);

// The tool: answers the exit code (those of noteends), writes JSON lines on out and messages
// on err.
int RunScoreInfo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace scoreinfo
