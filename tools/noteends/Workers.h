// The workers of a folder run. Each score runs in a worker with an address space of its own,
// so that a score that crashes its worker takes no other score with it, and a worker serves
// score after score, so that the run does not pay for a new one per score. Natively a worker
// is a process (fork, with a pipe each way); built for WebAssembly, a Node worker thread
// running a second instance of the program. One dispatcher hands the scores out and gathers
// their outcomes over either.
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "tools/noteends/Tool.h"

namespace noteends {

// One score's run inside a worker, by its number: the outcome packed (PackOutcome), its
// length first (4 bytes, the machine's order).
using ScoreRun = std::function<std::string(size_t score)>;

// What a worker has to tell the dispatcher.
struct WorkerNews {
    enum Kind {
        kOutcome,  // the outcome of its score: `message`, packed; `readable` false if garbled
        kEnded,    // it ended; `why` says how, for the score it may have been on
        kLost,     // the workers can no longer be waited for, and were let go; `why` says why
    };
    Kind kind = kLost;
    int worker = -1;
    bool readable = true;
    std::string message;
    std::string why;
};

// The run's workers: started, given scores, let go and waited for, by number.
class WorkerPool {
public:
    // `count` scores, numbered from 0, each run by `run` inside a worker. Output not yet
    // flushed on `out` and `err` is flushed before a worker starts, so it is written once.
    WorkerPool(size_t count, ScoreRun run, std::ostream& out, std::ostream& err);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Built for WebAssembly, an instance started as a worker serves scores here and ends;
    // nothing otherwise.
    void ServeIfWorker();
    // A new worker's number; -1 when none can be started, `why` saying why.
    int Start(std::string& why);
    // Gives the worker a score; false when it has gone (`why`), and it is then let go.
    bool Give(int worker, size_t score, std::string& why);
    // No more scores for the worker: it ends once it has answered the one it is on.
    void Release(int worker);
    // Waits until one of `workers` has news.
    WorkerNews Wait(const std::vector<int>& workers);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The machine's cores, the default number of workers.
long MachineCores();

// Hands the scores out in `order`, to at most `jobs` workers of `pool` at a time, and each
// outcome, as it comes, to `finish`; a score whose worker ended on it, or could not take it,
// goes to `fail` with the reason. False when no worker could be started (said on `err`).
bool Dispatch(WorkerPool& pool, size_t jobs, const std::vector<size_t>& order,
              const std::function<void(size_t score, FileOutcome outcome)>& finish,
              const std::function<void(size_t score, const std::string& why)>& fail,
              std::ostream& err);

}  // namespace noteends
