// The JSON report of a run (--report) and the packing of one score's outcome into bytes, by
// which a worker process hands it to the process that runs a folder. Plain functions.
#pragma once

#include <string>
#include <vector>

#include "tools/noteends/Tool.h"

namespace noteends {

// A length or position in duration units as a reduced fraction of a quarter note: "3/4",
// "1", "0", "-1/2".
std::string QuarterFraction(int64_t units);

// The report as JSON text: per score its outcome, every change (part, staff, voice, measure,
// where, from and to as quarter-note fractions) and what was left alone and why.
std::string ReportJson(const std::string& command, const std::vector<FileOutcome>& outcomes);

// Writes the report (through WriteOutput: "-" is standard output).
bool WriteReport(const std::string& path, const std::string& command,
                 const std::vector<FileOutcome>& outcomes, std::string& error);

std::string PackOutcome(const FileOutcome& outcome);
bool UnpackOutcome(const std::string& bytes, FileOutcome& outcome);

}  // namespace noteends
