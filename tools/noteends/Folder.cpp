// Large-file interfaces: 32-bit stat and readdir fail on file systems with 64-bit inodes.
#define _FILE_OFFSET_BITS 64
#include "tools/noteends/Folder.h"

#include <dirent.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iostream>

#include "tools/noteends/Report.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// WebAssembly under Node has no fork: a worker is a Node worker thread running a second
// instance of this program (noteends.js), with memory of its own as a process has, started
// with the same arguments. It finds the same scores, serves score numbers as the worker
// process does, and answers each with the packed outcome. Both sides wait synchronously: a
// message goes over the worker's MessagePort, and a counter in shared memory that the other
// side waits on (Atomics) says that it is there. A worker that ends, told to or not, says so
// from its exit event, with its exit code (WorkerExit.js).

// The machine's cores, the default number of workers.
EM_JS(int, fx_worker_cores, (), { return require("os").cpus().length || 1; });

// Whether standard error is a terminal (emscripten's isatty says yes to every standard stream).
EM_JS(int, fx_stderr_is_terminal, (), { return require("tty").isatty(2) ? 1 : 0; });

// Ends a worker instance at once, with the exit code. Not exit(): the runtime's exit closes
// the standard streams, which are the process's own, shared with the main instance.
EM_JS(void, fx_worker_end, (int code), { process.exit(code); });

// True in an instance started as a worker.
EM_JS(int, fx_worker_is_child, (), {
    const threads = require("worker_threads");
    return !threads.isMainThread && threads.workerData && threads.workerData.noteendsWorker ? 1 : 0;
});

// Starts a worker; its number, or -1 when it cannot be started.
EM_JS(int, fx_worker_start, (), {
    const threads = require("worker_threads");
    if (!Module.fxWorkers) {
        Module.fxWorkers = [];
        Module.fxToParent = new Int32Array(new SharedArrayBuffer(4));
    }
    try {
        const channel = new threads.MessageChannel();
        const toWorker = new Int32Array(new SharedArrayBuffer(4));
        const worker = new threads.Worker(__filename, {
            argv: process.argv.slice(2),
            workerData: {noteendsWorker: true, port: channel.port2,
                         toParent: Module.fxToParent.buffer, toWorker: toWorker.buffer},
            transferList: [channel.port2],
            stdout: false, stderr: false});
        // A worker that fails says so by its exit event; the error itself is its own.
        worker.on("error", function() {});
        Module.fxWorkers.push({worker: worker, port: channel.port1, toWorker: toWorker});
        return Module.fxWorkers.length - 1;
    } catch (e) {
        return -1;
    }
});

// Hands score `number` (or -1: no more) to worker `w`.
EM_JS(void, fx_worker_send, (int w, int number), {
    const entry = Module.fxWorkers[w];
    entry.port.postMessage(number);
    Atomics.add(entry.toWorker, 0, 1);
    Atomics.notify(entry.toWorker, 0);
});

// Waits for a message from one of the workers `ws[0..count)`: stores the worker's number in
// *worker; answers the length of its outcome (fetched by fx_worker_take), or -1 when the
// worker ended (its exit code in *status).
EM_JS(int, fx_worker_wait, (const int* ws, int count, int* worker, int* status), {
    const threads = require("worker_threads");
    for (;;) {
        const seen = Atomics.load(Module.fxToParent, 0);
        for (let i = 0; i < count; ++i) {
            const w = HEAP32[(ws >> 2) + i];
            const got = threads.receiveMessageOnPort(Module.fxWorkers[w].port);
            if (!got) continue;
            HEAP32[worker >> 2] = w;
            if (typeof got.message === "object" && "ended" in got.message) {
                HEAP32[status >> 2] = got.message.ended;
                Module.fxWorkers[w].port.close();
                return -1;
            }
            Module.fxTaken = got.message;
            return got.message.length;
        }
        Atomics.wait(Module.fxToParent, 0, seen);
    }
});

// Copies the outcome that fx_worker_wait announced to `to`.
EM_JS(void, fx_worker_take, (char* to), { HEAPU8.set(Module.fxTaken, to); Module.fxTaken = null; });

// In a worker: waits for the next score number; -1 when there are no more. (The worker's
// exit is told to the main instance by WorkerExit.js, put before the program.)
EM_JS(int, fx_task_wait, (), {
    const threads = require("worker_threads");
    const data = threads.workerData;
    const toWorker = new Int32Array(data.toWorker);
    for (;;) {
        const seen = Atomics.load(toWorker, 0);
        const got = threads.receiveMessageOnPort(data.port);
        if (got) return got.message;
        Atomics.wait(toWorker, 0, seen);
    }
});

// In a worker: answers the score it was given with its outcome, `size` bytes at `data`.
EM_JS(void, fx_result_post, (const char* bytes, int size), {
    const data = require("worker_threads").workerData;
    data.port.postMessage(HEAPU8.slice(bytes, bytes + size));
    const toParent = new Int32Array(data.toParent);
    Atomics.add(toParent, 0, 1);
    Atomics.notify(toParent, 0);
});

#endif

namespace noteends {

namespace {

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

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

void List(const std::string& root, const std::string& relative, const std::string& skip,
          std::vector<std::string>& found, int depth) {
    std::string folder = relative.empty() ? root : root + "/" + relative;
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
        if (::stat((root + "/" + path).c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode))
            List(root, path, skip, found, depth + 1);
        else if (S_ISREG(info.st_mode) && IsScoreName(name))
            found.push_back(path);
    }
}

// Makes the folder and those above it; false with errno set when one cannot be made.
bool MakeFolders(const std::string& path) {
    if (path.empty()) return true;
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return true;
        errno = ENOTDIR;
        return false;
    }
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash)))
        return false;
    return ::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

std::string ParentOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

std::string OneLine(const FileOutcome& o) {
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
    int filled = total ? static_cast<int>(done * width / total) : width;
    std::string shown = name.size() > 40 ? "..." + name.substr(name.size() - 37) : name;
    err << "\r[" << std::string(static_cast<size_t>(filled), '#')
        << std::string(static_cast<size_t>(width - filled), ' ') << "] " << done << "/" << total
        << " " << shown << "\x1b[K" << std::flush;
}

#ifndef __EMSCRIPTEN__
// A worker process: it takes score numbers from its task pipe, one at a time, and answers
// each with the score's packed outcome, its length first, on its result pipe. It ends when
// the task pipe closes. The parent holds the other ends of both pipes.
struct Worker {
    pid_t pid = -1;
    int tasks = -1;    // the parent's end: score numbers go out here
    int results = -1;  // the parent's end: outcomes come in here
    bool busy = false;
    size_t index = 0;   // the score it works on, while busy
    std::string bytes;  // what it sent so far of the outcome it works on
};

// Writes all of `size` bytes; false when the other end is gone.
bool WriteAll(int fd, const char* data, size_t size) {
    for (size_t at = 0; at < size;) {
        ssize_t n = ::write(fd, data + at, size - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += static_cast<size_t>(n);
    }
    return true;
}

// Reads exactly `size` bytes; false at the end of the pipe or on an error.
bool ReadAll(int fd, char* data, size_t size) {
    for (size_t at = 0; at < size;) {
        ssize_t n = ::read(fd, data + at, size - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += static_cast<size_t>(n);
    }
    return true;
}

#endif

// Takes the first whole message (an outcome, packed) off what a worker sent; false while it
// has sent none whole.
bool TakeMessage(std::string& bytes, std::string& message) {
    uint32_t size = 0;
    if (bytes.size() < sizeof size) return false;
    std::memcpy(&size, bytes.data(), sizeof size);
    if (bytes.size() - sizeof size < size) return false;
    message.assign(bytes, sizeof size, size);
    bytes.erase(0, sizeof size + size);
    return true;
}

#ifndef __EMSCRIPTEN__
// Waits for a worker that ended; its exit status.
int Reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}
#endif

// The failure of a score whose run did not tell how it went: `why` says what happened.
FileOutcome Abandoned(const std::string& why, const std::string& input, const std::string& output) {
    FileOutcome outcome;
    outcome.input = input;
    outcome.output = output;
    outcome.code = kExitInput;
    outcome.error = input + ": " + why + "; nothing was written";
    return outcome;
}

#ifndef __EMSCRIPTEN__
// What the exit status of a worker that ended while working on a score says.
std::string AbnormalEnd(int status) {
    return "the run ended abnormally (" +
           (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                : "exit " + std::to_string(WEXITSTATUS(status))) +
           ")";
}
#endif


#ifdef __EMSCRIPTEN__
// The run on worker threads, as the native run on worker processes: larger scores first,
// each outcome handed to `finish` as it comes. In a worker instance it serves scores and ends
// the instance. False when no worker could be started (reported on `err`).
bool RunOnWorkerThreads(size_t count, size_t jobs, const std::vector<size_t>& order,
                        const std::function<std::string(size_t)>& runScore,
                        const std::function<void(size_t, FileOutcome)>& finish,
                        const std::function<std::string(size_t)>& inputOf,
                        const std::function<std::string(size_t)>& outputOf, std::ostream& err) {
    if (fx_worker_is_child()) {
        for (;;) {
            const int number = fx_task_wait();
            if (number < 0) fx_worker_end(0);
            if (static_cast<size_t>(number) >= count) fx_worker_end(1);  // not a score of this run
            const std::string bytes = runScore(static_cast<size_t>(number));
            fx_result_post(bytes.data(), static_cast<int>(bytes.size()));
        }
    }
    struct ThreadWorker {
        int id = -1;
        bool told = false;  // told that there are no more scores
        bool busy = false;
        size_t index = 0;
    };
    std::vector<ThreadWorker> active;
    size_t next = 0;
    while (next < count || !active.empty()) {
        while (active.size() < jobs && next < count) {
            ThreadWorker worker;
            worker.id = fx_worker_start();
            if (worker.id < 0) break;
            active.push_back(worker);
        }
        if (active.empty()) {
            err << "noteends: cannot start a worker thread\n";
            return false;
        }
        for (ThreadWorker& worker : active) {
            if (worker.busy || worker.told) continue;
            if (next >= count) {
                fx_worker_send(worker.id, -1);
                worker.told = true;
                continue;
            }
            worker.index = order[next++];
            worker.busy = true;
            fx_worker_send(worker.id, static_cast<int>(worker.index));
        }
        std::vector<int> ids;
        for (const ThreadWorker& worker : active) ids.push_back(worker.id);
        int id = -1, status = 0;
        const int size = fx_worker_wait(ids.data(), static_cast<int>(ids.size()), &id, &status);
        auto it = std::find_if(active.begin(), active.end(),
                               [&](const ThreadWorker& w) { return w.id == id; });
        if (it == active.end()) continue;
        if (size >= 0) {
            std::string bytes(static_cast<size_t>(size), '\0');
            fx_worker_take(&bytes[0]);
            std::string message;
            FileOutcome outcome;
            if (!it->busy) continue;
            it->busy = false;
            if (!TakeMessage(bytes, message) || !UnpackOutcome(message, outcome))
                outcome = Abandoned("the run's outcome could not be read", inputOf(it->index),
                                    outputOf(it->index));
            finish(it->index, std::move(outcome));
            continue;
        }
        // The worker ended: told to, or while working on a score, which then failed.
        if (it->busy)
            finish(it->index,
                   Abandoned("the run ended abnormally (exit " + std::to_string(status) + ")",
                             inputOf(it->index), outputOf(it->index)));
        active.erase(it);
    }
    return true;
}
#endif

}  // namespace

std::vector<std::string> ListScoresBelow(const std::string& folder, const std::string& skip) {
    std::vector<std::string> found;
    List(folder, "", skip.empty() ? "" : RealPath(skip), found, 0);
    return found;
}

int RunFolder(ModuleHost& module, const std::vector<MenuCommand>& commands, int commandIndex,
              const ToolOptions& options, std::ostream& out, std::ostream& err) {
    bool writes = !options.dryRun && !options.check;
    if (writes && options.output == "-") {
        err << "noteends: a folder of scores needs an output folder, not standard output\n";
        return kExitUsage;
    }
    std::vector<std::string> scores = ListScoresBelow(options.input, writes ? options.output : "");
    if (scores.empty()) {
        err << "noteends: " << options.input
            << ": is a directory holding no scores (.musicxml, .xml, .mxl)\n";
        return kExitInput;
    }
    if (writes && !MakeFolders(options.output)) {
        err << "noteends: " << options.output
            << ": cannot make the output folder: " << std::strerror(errno) << "\n";
        return kExitInput;
    }
#ifdef __EMSCRIPTEN__
    long cores = fx_worker_cores();
#else
    long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
#endif
    size_t jobs = static_cast<size_t>(options.jobs > 0 ? options.jobs : (cores > 0 ? cores : 1));
    jobs = std::min(jobs, scores.size());
#ifdef __EMSCRIPTEN__
    bool bar = &err == &std::cerr && fx_stderr_is_terminal();
#else
    bool bar = &err == &std::cerr && ::isatty(STDERR_FILENO);
#endif

    auto inputOf = [&](size_t i) { return options.input + "/" + scores[i]; };
    auto outputOf = [&](size_t i) { return writes ? options.output + "/" + scores[i] : ""; };

    // Larger scores start first: the run then ends with small ones filling the last gaps
    // instead of one large score working alone. Reports keep the sorted order.
    std::vector<size_t> order(scores.size());
    std::vector<long long> sizes(scores.size(), 0);
    for (size_t i = 0; i < scores.size(); ++i) {
        order[i] = i;
        struct stat info;
        if (::stat(inputOf(i).c_str(), &info) == 0) sizes[i] = static_cast<long long>(info.st_size);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return sizes[a] > sizes[b]; });

    std::vector<FileOutcome> outcomes(scores.size());
    // Each score runs in a worker process, so that one that crashes takes no other score with
    // it. A worker serves score after score: starting a process per score would cost the run
    // a fork, and the child its first touches of memory, for every score.
    // One score's run, as the worker answers it: its outcome, packed, its length first.
    auto runScore = [&](size_t score) {
        FileOutcome outcome;
        const std::string output = outputOf(score);
        if (writes && !MakeFolders(ParentOf(output))) {
            outcome.input = inputOf(score);
            outcome.output = output;
            outcome.code = kExitInput;
            outcome.error = ParentOf(output) + ": cannot make the folder: " + std::strerror(errno);
        } else {
            ProcessScore(module, commands, commandIndex, options, inputOf(score), output,
                         outcome);
        }
        std::string bytes = PackOutcome(outcome);
        const uint32_t size = static_cast<uint32_t>(bytes.size());
        bytes.insert(0, reinterpret_cast<const char*>(&size), sizeof size);
        return bytes;
    };
    size_t done = 0;
    std::vector<bool> finished(scores.size(), false);
    auto finish = [&](size_t index, FileOutcome outcome) {
        outcomes[index] = std::move(outcome);
        finished[index] = true;
        ++done;
        if (bar)
            DrawBar(err, done, scores.size(), scores[index]);
        else
            out << scores[index] << ": " << OneLine(outcomes[index]) << "\n" << std::flush;
    };
#ifdef __EMSCRIPTEN__
    if (!RunOnWorkerThreads(scores.size(), jobs, order, runScore, finish, inputOf, outputOf, err))
        return kExitInput;
#else
    auto serve = [&](int tasks, int results) {
        for (;;) {
            uint32_t number = 0;
            if (!ReadAll(tasks, reinterpret_cast<char*>(&number), sizeof number)) ::_exit(0);
            if (number >= scores.size()) ::_exit(1);  // not a score of this run
            const std::string bytes = runScore(number);
            if (!WriteAll(results, bytes.data(), bytes.size())) ::_exit(1);
        }
    };
    // A task written to a worker that has gone must not end the run: the write then fails.
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    std::vector<Worker> active;
    auto start = [&]() {
        int tasks[2], results[2];
        if (::pipe(tasks) != 0) return false;
        if (::pipe(results) != 0) {
            ::close(tasks[0]);
            ::close(tasks[1]);
            return false;
        }
        out.flush();
        err.flush();
        std::fflush(nullptr);
        pid_t pid = ::fork();
        if (pid == 0) {
            ::sigaction(SIGPIPE, &previous, nullptr);
            ::close(tasks[1]);
            ::close(results[0]);
            // Only the parent may hold the other workers' pipes: a task pipe this worker kept
            // open would never close for its own worker.
            for (const Worker& other : active) {
                ::close(other.tasks);
                ::close(other.results);
            }
            serve(tasks[0], results[1]);
        }
        ::close(tasks[0]);
        ::close(results[1]);
        if (pid < 0) {
            ::close(tasks[1]);
            ::close(results[0]);
            return false;
        }
        Worker worker;
        worker.pid = pid;
        worker.tasks = tasks[1];
        worker.results = results[0];
        active.push_back(worker);
        return true;
    };
    ::sigaction(SIGPIPE, &ignore, &previous);
    size_t next = 0;
    while (next < scores.size() || !active.empty()) {
        while (active.size() < jobs && next < scores.size() && start()) {
        }
        if (active.empty()) {
            ::sigaction(SIGPIPE, &previous, nullptr);
            err << "noteends: cannot start a worker process: " << std::strerror(errno) << "\n";
            return kExitInput;
        }
        // Idle workers get the next scores; those with none left are told to end.
        for (Worker& worker : active) {
            if (worker.busy || worker.tasks < 0) continue;
            if (next >= scores.size()) {
                ::close(worker.tasks);
                worker.tasks = -1;
                continue;
            }
            const size_t score = order[next++];
            const uint32_t number = static_cast<uint32_t>(score);
            if (!WriteAll(worker.tasks, reinterpret_cast<const char*>(&number), sizeof number)) {
                // The worker is gone: the score fails rather than wait for another worker, so
                // that workers that cannot run cannot keep the run going round.
                ::close(worker.tasks);
                worker.tasks = -1;
                finish(score, Abandoned("the worker process ended before it could start",
                                        inputOf(score), outputOf(score)));
                continue;
            }
            worker.busy = true;
            worker.index = score;
        }
        std::vector<pollfd> waits;
        for (const Worker& worker : active) waits.push_back(pollfd{worker.results, POLLIN, 0});
        if (::poll(waits.data(), waits.size(), -1) < 0 && errno != EINTR) {
            // The workers cannot be waited for: they are let go (a worker told to end, or
            // writing to a closed pipe, ends), and every score without an outcome fails.
            const std::string why =
                std::string("the run could not wait for its worker: ") + std::strerror(errno);
            for (Worker& worker : active) {
                if (worker.tasks >= 0) ::close(worker.tasks);
                ::close(worker.results);
                Reap(worker.pid);
            }
            active.clear();
            for (size_t score = 0; score < scores.size(); ++score)
                if (!finished[score])
                    finish(score, Abandoned(why, inputOf(score), outputOf(score)));
            break;
        }
        for (size_t w = 0; w < active.size();) {
            Worker& worker = active[w];
            if (!(waits[w].revents & (POLLIN | POLLHUP | POLLERR))) {
                ++w;
                continue;
            }
            char chunk[16384];
            ssize_t n = ::read(worker.results, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) {
                ++w;
                continue;
            }
            if (n > 0) {
                worker.bytes.append(chunk, static_cast<size_t>(n));
                std::string message;
                if (worker.busy && TakeMessage(worker.bytes, message)) {
                    worker.busy = false;
                    FileOutcome outcome;
                    if (!UnpackOutcome(message, outcome)) {
                        outcome = Abandoned("the run's outcome could not be read",
                                            inputOf(worker.index), outputOf(worker.index));
                    }
                    finish(worker.index, std::move(outcome));
                }
                ++w;
                continue;
            }
            // The worker ended: told to, or while working on a score, which then failed.
            ::close(worker.results);
            if (worker.tasks >= 0) ::close(worker.tasks);
            const int status = Reap(worker.pid);
            if (worker.busy)
                finish(worker.index, Abandoned(AbnormalEnd(status), inputOf(worker.index),
                                               outputOf(worker.index)));
            active.erase(active.begin() + static_cast<long>(w));
            waits.erase(waits.begin() + static_cast<long>(w));
        }
    }
    ::sigaction(SIGPIPE, &previous, nullptr);
#endif
    if (bar) err << "\n";

    long changed = 0, unchanged = 0, failed = 0, partial = 0, lengthened = 0, shortened = 0,
         removed = 0, voiceMeasures = 0;
    RaggedEnds ragged;
    std::vector<SkippedMusic> leftAlone;
    int code = kExitDone;
    for (const FileOutcome& o : outcomes) {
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
    if (failed) {
        err << "noteends: " << failed << " score(s) failed:\n";
        for (const FileOutcome& o : outcomes)
            if (o.code == kExitInput || o.code == kExitUsage) err << "  " << o.error << "\n";
    }
    if (!options.reportPath.empty()) {
        std::string error;
        if (!WriteReport(options.reportPath, commands[static_cast<size_t>(commandIndex)].name,
                         outcomes, error)) {
            err << "noteends: " << error << "\n";
            code = kExitInput;
        }
    }
    return code;
}

}  // namespace noteends
