// Large-file interfaces: 32-bit stat and readdir fail on file systems with 64-bit inodes.
#define _FILE_OFFSET_BITS 64
#include "tools/noteends/Folder.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iostream>

#include "tools/noteends/Report.h"
#include "tools/noteends/Workers.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// Whether standard error is a terminal (emscripten's isatty says yes to every standard stream).
EM_JS(int, fx_stderr_is_terminal, (), { return require("tty").isatty(2) ? 1 : 0; });
#endif

namespace noteends {

namespace {

// Lowercases ASCII letters only and needs the name to be longer than the suffix, so "Song.MXL"
// matches but a bare ".xml" does not.
bool IsScoreName(const std::string& name) {
    std::string lower = name;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const char* suffix : {".musicxml", ".xml", ".mxl"}) {
        size_t n = std::strlen(suffix);
        if (lower.size() > n && lower.compare(lower.size() - n, n, suffix) == 0) return true;
    }
    return false;
}

// Answers an empty string when realpath fails, such as for a path that does not exist yet.
std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// Goes depth first. Each folder's names are sorted before descending, so the order of `found` is
// the same on every run. Names starting with '.' are dropped, which also drops "." and "..". The
// depth limit of 64 ends loops through symbolic links, since stat follows them. `skip` is compared
// by real path, so an output folder reached under another spelling is still passed over.
void List(const std::string& root, const std::string& relative, const std::string& skip,
          std::vector<std::string>& found, int depth) {
    std::string folder = relative.empty() ? root : root + "/" + relative;
    // When `skip` came from a folder that did not exist, it is empty and nothing is skipped.
    if (depth > 64 || (!skip.empty() && RealPath(folder) == skip)) return;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir))
        if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string path = relative.empty() ? name : relative + "/" + name;
        struct stat info;
        // An entry that cannot be stat'ed, such as a dangling link, is left out silently.
        if (::stat((root + "/" + path).c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode))
            List(root, path, skip, found, depth + 1);
        else if (S_ISREG(info.st_mode) && IsScoreName(name))
            found.push_back(path);
    }
}

// Makes the folder and those above it; false with errno set when one cannot be made.
bool MakeFolders(const std::string& path) {
    // An empty path counts as made, which covers ParentOf of a score at the top of the folder.
    if (path.empty()) return true;
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return true;
        errno = ENOTDIR;
        return false;
    }
    size_t slash = path.find_last_of('/');
    // Parents are made first; `slash > 0` stops "/x" from recursing on the empty string.
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash)))
        return false;
    // EEXIST counts as success, so a folder that appeared after the stat, as when workers make the
    // same folder at once, is no failure.
    return ::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

// "a/b/c.xml" gives "a/b"; "c.xml" gives "".
std::string ParentOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

std::string OneLine(const FileOutcome& o) {
    // A failed score shows only its error, without any counts.
    if (o.code == kExitInput || o.code == kExitUsage) return "FAILED: " + o.error;
    std::string line = o.changed ? "changed (" + std::to_string(o.lengthened) + " lengthened, " +
                                       std::to_string(o.shortened) + " rests shortened, " +
                                       std::to_string(o.removed) + " removed)"
                                 : "unchanged";
    if (!o.leftAlone.empty())
        line += "; " + std::to_string(o.leftAlone.size()) + " part(s) left untouched";
    return line;
}

void DrawBar(std::ostream& err, size_t done, size_t total, const std::string& name) {
    const int width = 30;
    // The bar fills done*30/total marks, so 7 of 20 gives 10. With total 0 the bar is drawn full
    // instead of dividing by zero.
    int filled = total ? static_cast<int>(done * width / total) : width;
    // Names longer than 40 keep their last 37 characters behind "...", making 40 in all.
    std::string shown = name.size() > 40 ? "..." + name.substr(name.size() - 37) : name;
    // "\r" redraws on the same line, and "\x1b[K" clears what a longer earlier name left behind.
    err << "\r[" << std::string(static_cast<size_t>(filled), '#')
        << std::string(static_cast<size_t>(width - filled), ' ') << "] " << done << "/" << total
        << " " << shown << "\x1b[K" << std::flush;
}

// The failure of a score whose run did not tell how it went: `why` says what happened.
FileOutcome Abandoned(const std::string& why, const std::string& input, const std::string& output) {
    FileOutcome outcome;
    outcome.input = input;
    outcome.output = output;
    // kExitInput makes RunFolder count this score as failed and name its error at the end.
    outcome.code = kExitInput;
    outcome.error = input + ": " + why + "; nothing was written";
    return outcome;
}

}  // namespace

std::vector<std::string> ListScoresBelow(const std::string& folder, const std::string& skip) {
    std::vector<std::string> found;
    // The skip folder is resolved once here, not once per listed folder.
    List(folder, "", skip.empty() ? "" : RealPath(skip), found, 0);
    return found;
}

int RunFolder(ModuleHost& module, const std::vector<MenuCommand>& commands, int commandIndex,
              const ToolOptions& options, std::ostream& out, std::ostream& err) {
    // A dry run or check writes nothing, so the output folder is neither made nor skipped while
    // listing.
    bool writes = !options.dryRun && !options.check;
    if (writes && options.output == "-") {
        err << "noteends: a folder of scores needs an output folder, not standard output\n";
        return kExitUsage;
    }
    // Skipping the output folder keeps scores written by an earlier run, into an output folder
    // inside the input, from being read as input.
    std::vector<std::string> scores = ListScoresBelow(options.input, writes ? options.output : "");
    if (scores.empty()) {
        err << "noteends: " << options.input
            << ": is a directory holding no scores (.musicxml, .xml, .mxl)\n";
        return kExitInput;
    }
    // The top output folder is made once here, before any score runs.
    if (writes && !MakeFolders(options.output)) {
        err << "noteends: " << options.output
            << ": cannot make the output folder: " << std::strerror(errno) << "\n";
        return kExitInput;
    }
    const long cores = MachineCores();
    // An explicit job count wins, then the core count, then 1. The result is capped at the number
    // of scores, so 8 cores and 3 scores give 3 jobs.
    size_t jobs = static_cast<size_t>(options.jobs > 0 ? options.jobs : (cores > 0 ? cores : 1));
    jobs = std::min(jobs, scores.size());
#ifdef __EMSCRIPTEN__
    // The bar is drawn only when err is the process's own standard error and that is a terminal;
    // any other stream gets one line per score.
    bool bar = &err == &std::cerr && fx_stderr_is_terminal();
#else
    bool bar = &err == &std::cerr && ::isatty(STDERR_FILENO);
#endif

    auto inputOf = [&](size_t i) { return options.input + "/" + scores[i]; };
    // When nothing is written, the output path is empty.
    auto outputOf = [&](size_t i) { return writes ? options.output + "/" + scores[i] : ""; };

    // Larger scores start first: the run then ends with small ones filling the last gaps
    // instead of one large score working alone. Reports keep the sorted order.
    std::vector<size_t> order(scores.size());
    // A score whose size cannot be read counts as 0 and starts last. The stable sort keeps name
    // order among equal sizes.
    std::vector<long long> sizes(scores.size(), 0);
    for (size_t i = 0; i < scores.size(); ++i) {
        order[i] = i;
        struct stat info;
        if (::stat(inputOf(i).c_str(), &info) == 0) sizes[i] = static_cast<long long>(info.st_size);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return sizes[a] > sizes[b]; });

    // Outcomes are stored by sorted index, so totals and reports follow name order whatever order
    // scores finish in.
    std::vector<FileOutcome> outcomes(scores.size());
    // One score's run, as the worker answers it.
    auto runScore = [&](size_t score) {
        // A folder that cannot be made fails this score alone, with errno's text, and ProcessScore
        // is not called.
        FileOutcome outcome;
        const std::string output = outputOf(score);
        if (writes && !MakeFolders(ParentOf(output))) {
            outcome.input = inputOf(score);
            outcome.output = output;
            outcome.code = kExitInput;
            outcome.error = ParentOf(output) + ": cannot make the folder: " + std::strerror(errno);
        } else {
            ProcessScore(module, commands, commandIndex, options, inputOf(score), output, outcome);
        }
        std::string bytes = PackOutcome(outcome);
        const uint32_t size = static_cast<uint32_t>(bytes.size());
        // The packed outcome is prefixed with its length as four bytes in this machine's byte
        // order, so the reader knows where it ends.
        bytes.insert(0, reinterpret_cast<const char*>(&size), sizeof size);
        return bytes;
    };
    size_t done = 0;
    // Runs once per score as results arrive; `done` counts results received, not positions.
    auto finish = [&](size_t index, FileOutcome outcome) {
        outcomes[index] = std::move(outcome);
        ++done;
        if (bar)
            DrawBar(err, done, scores.size(), scores[index]);
        else
            out << scores[index] << ": " << OneLine(outcomes[index]) << "\n" << std::flush;
    };
    // Records an Abandoned outcome for a score that yielded no outcome of its own, with the reason
    // given.
    auto fail = [&](size_t index, const std::string& why) {
        finish(index, Abandoned(why, inputOf(index), outputOf(index)));
    };
    WorkerPool pool(scores.size(), runScore, out, err);
    pool.ServeIfWorker();
    // If dispatch fails, the summary and report are not written.
    if (!Dispatch(pool, jobs, order, finish, fail, err)) return kExitInput;
    if (bar) err << "\n";

    long changed = 0, unchanged = 0, failed = 0, partial = 0, lengthened = 0, shortened = 0,
         removed = 0, voiceMeasures = 0;
    RaggedEnds ragged;
    std::vector<SkippedMusic> leftAlone;
    // The exit code ranks kExitInput above kExitChangesFound above kExitPartial above kExitDone.
    // For example, partial then changes-found gives changes-found, and any failure gives
    // kExitInput.
    int code = kExitDone;
    for (const FileOutcome& o : outcomes) {
        // Failed scores add nothing to the counts of changes.
        if (o.code == kExitInput || o.code == kExitUsage) {
            ++failed;
            code = kExitInput;
            continue;
        }
        (o.changed ? changed : unchanged)++;
        if (!o.leftAlone.empty()) ++partial;
        lengthened += o.lengthened;
        voiceMeasures += o.voiceMeasures;
        shortened += o.shortened;
        removed += o.removed;
        ragged.restTooShort += o.ragged.restTooShort;
        ragged.runWouldReach += o.ragged.runWouldReach;
        leftAlone.insert(leftAlone.end(), o.leftAlone.begin(), o.leftAlone.end());
        if (code != kExitInput && o.code == kExitChangesFound) code = kExitChangesFound;
        if (code == kExitDone && o.code == kExitPartial) code = kExitPartial;
    }
    out << scores.size() << " scores: " << changed << " changed, " << unchanged << " unchanged, "
        << failed << " failed; " << partial << " with music left untouched\n";
    out << "voice-measures read: " << voiceMeasures << "\n";
    out << "notes and chords lengthened: " << lengthened << "\n";
    out << "rests shortened: " << shortened << "\n";
    out << "rests removed: " << removed << "\n";
    WriteRaggedEnds(out, ragged);
    WriteReasons(out, leftAlone);
    if (!writes) out << (options.check ? "checked" : "dry run") << ": nothing written\n";
    // Failures were already shown one per line or by the bar; here their errors are listed
    // together.
    if (failed) {
        err << "noteends: " << failed << " score(s) failed:\n";
        for (const FileOutcome& o : outcomes)
            if (o.code == kExitInput || o.code == kExitUsage) err << "  " << o.error << "\n";
    }
    if (!options.reportPath.empty()) {
        std::string error;
        // A report that cannot be written turns the whole run into kExitInput, even when every
        // score succeeded.
        if (!WriteReport(options.reportPath, commands[static_cast<size_t>(commandIndex)].name,
                         outcomes, error)) {
            err << "noteends: " << error << "\n";
            code = kExitInput;
        }
    }
    return code;
}

}  // namespace noteends
