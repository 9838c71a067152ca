#include "tools/noteends/Workers.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>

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

// Waits for a worker that ended; its exit status.
int Reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// What the exit status of a worker that ended while working on a score says.
std::string AbnormalEnd(int status) {
    return "the run ended abnormally (" +
           (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                : "exit " + std::to_string(WEXITSTATUS(status))) +
           ")";
}
#endif

}  // namespace

#ifndef __EMSCRIPTEN__

// A worker process takes score numbers from its task pipe, one at a time, and answers each
// with the score's outcome on its result pipe. It ends when the task pipe closes. The parent
// holds the other ends of both pipes.
struct WorkerPool::State {
    struct Worker {
        pid_t pid = -1;
        int tasks = -1;     // the parent's end: score numbers go out here; -1 once let go
        int results = -1;   // the parent's end: outcomes come in here
        std::string bytes;  // what it sent so far of the outcome it works on
    };
    size_t count = 0;
    ScoreRun run;
    std::ostream* out = nullptr;
    std::ostream* err = nullptr;
    std::map<int, Worker> workers;
    int next = 0;
    struct sigaction previous = {};  // SIGPIPE as the run found it

    // A worker's life: scores in, outcomes out, until the task pipe closes.
    [[noreturn]] void Serve(int tasks, int results) const {
        for (;;) {
            uint32_t number = 0;
            if (!ReadAll(tasks, reinterpret_cast<char*>(&number), sizeof number)) ::_exit(0);
            if (number >= count) ::_exit(1);  // not a score of this run
            const std::string bytes = run(number);
            if (!WriteAll(results, bytes.data(), bytes.size())) ::_exit(1);
        }
    }
    void Close(Worker& worker) {
        if (worker.tasks >= 0) ::close(worker.tasks);
        worker.tasks = -1;
        ::close(worker.results);
    }
};

WorkerPool::WorkerPool(size_t count, ScoreRun run, std::ostream& out, std::ostream& err)
    : state_(std::make_unique<State>()) {
    state_->count = count;
    state_->run = std::move(run);
    state_->out = &out;
    state_->err = &err;
    // A score given to a worker that has gone must not end the run: the write then fails.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &state_->previous);
}

WorkerPool::~WorkerPool() {
    for (auto& [number, worker] : state_->workers) {
        state_->Close(worker);
        Reap(worker.pid);
    }
    ::sigaction(SIGPIPE, &state_->previous, nullptr);
}

void WorkerPool::ServeIfWorker() {}

int WorkerPool::Start(std::string& why) {
    State& s = *state_;
    auto cannotStart = [&why](int error) {
        why = std::string("cannot start a worker process: ") + std::strerror(error);
        return -1;
    };
    int tasks[2], results[2];
    if (::pipe(tasks) != 0) return cannotStart(errno);
    if (::pipe(results) != 0) {
        const int pipeError = errno;
        ::close(tasks[0]);
        ::close(tasks[1]);
        return cannotStart(pipeError);
    }
    s.out->flush();
    s.err->flush();
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::sigaction(SIGPIPE, &s.previous, nullptr);
        ::close(tasks[1]);
        ::close(results[0]);
        // Only the parent may hold the other workers' pipes: a task pipe this worker kept
        // open would never close for its own worker.
        for (auto& [number, other] : s.workers) s.Close(other);
        s.Serve(tasks[0], results[1]);
    }
    const int forkError = errno;
    ::close(tasks[0]);
    ::close(results[1]);
    if (pid < 0) {
        ::close(tasks[1]);
        ::close(results[0]);
        return cannotStart(forkError);
    }
    State::Worker& worker = s.workers[s.next];
    worker.pid = pid;
    worker.tasks = tasks[1];
    worker.results = results[0];
    return s.next++;
}

bool WorkerPool::Give(int number, size_t score, std::string& why) {
    State::Worker& worker = state_->workers.at(number);
    const uint32_t task = static_cast<uint32_t>(score);
    if (WriteAll(worker.tasks, reinterpret_cast<const char*>(&task), sizeof task)) return true;
    Release(number);
    why = "the worker process ended before it could start";
    return false;
}

void WorkerPool::Release(int number) {
    State::Worker& worker = state_->workers.at(number);
    if (worker.tasks >= 0) ::close(worker.tasks);
    worker.tasks = -1;
}

WorkerNews WorkerPool::Wait(const std::vector<int>& numbers) {
    State& s = *state_;
    WorkerNews news;
    for (;;) {
        std::vector<pollfd> waits;
        for (int number : numbers) waits.push_back(pollfd{s.workers.at(number).results, POLLIN, 0});
        if (::poll(waits.data(), waits.size(), -1) < 0) {
            if (errno == EINTR) continue;
            // The workers are let go (one told to end, or writing to a closed pipe, ends).
            news.kind = WorkerNews::kLost;
            news.why =
                std::string("the run could not wait for its worker: ") + std::strerror(errno);
            for (auto& [number, worker] : s.workers) {
                s.Close(worker);
                Reap(worker.pid);
            }
            s.workers.clear();
            return news;
        }
        for (size_t k = 0; k < waits.size(); ++k) {
            if (!(waits[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            State::Worker& worker = s.workers.at(numbers[k]);
            news.worker = numbers[k];
            char chunk[16384];
            const ssize_t n = ::read(worker.results, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) {
                worker.bytes.append(chunk, static_cast<size_t>(n));
                if (!TakeMessage(worker.bytes, news.message)) continue;
                news.kind = WorkerNews::kOutcome;
                return news;
            }
            // The worker ended: told to, or while working on a score.
            s.Close(worker);
            news.kind = WorkerNews::kEnded;
            news.why = AbnormalEnd(Reap(worker.pid));
            s.workers.erase(numbers[k]);
            return news;
        }
    }
}

long MachineCores() {
    return ::sysconf(_SC_NPROCESSORS_ONLN);
}

#else

// Each worker is an instance of its own in a Node worker thread, numbered by the JavaScript
// side, which also keeps its ports.
struct WorkerPool::State {
    size_t count = 0;
    ScoreRun run;
};

WorkerPool::WorkerPool(size_t count, ScoreRun run, std::ostream&, std::ostream&)
    : state_(std::make_unique<State>()) {
    state_->count = count;
    state_->run = std::move(run);
}

WorkerPool::~WorkerPool() = default;

void WorkerPool::ServeIfWorker() {
    if (!fx_worker_is_child()) return;
    for (;;) {
        const int number = fx_task_wait();
        if (number < 0) fx_worker_end(0);
        if (static_cast<size_t>(number) >= state_->count) fx_worker_end(1);  // not of this run
        const std::string bytes = state_->run(static_cast<size_t>(number));
        fx_result_post(bytes.data(), static_cast<int>(bytes.size()));
    }
}

int WorkerPool::Start(std::string& why) {
    const int number = fx_worker_start();
    if (number < 0) why = "cannot start a worker thread";
    return number;
}

bool WorkerPool::Give(int number, size_t score, std::string&) {
    fx_worker_send(number, static_cast<int>(score));
    return true;
}

void WorkerPool::Release(int number) {
    fx_worker_send(number, -1);
}

WorkerNews WorkerPool::Wait(const std::vector<int>& numbers) {
    WorkerNews news;
    int status = 0;
    const int size =
        fx_worker_wait(numbers.data(), static_cast<int>(numbers.size()), &news.worker, &status);
    if (size >= 0) {
        std::string bytes(static_cast<size_t>(size), '\0');
        fx_worker_take(&bytes[0]);
        news.kind = WorkerNews::kOutcome;
        news.readable = TakeMessage(bytes, news.message);
        return news;
    }
    news.kind = WorkerNews::kEnded;
    news.why = "the run ended abnormally (exit " + std::to_string(status) + ")";
    return news;
}

long MachineCores() {
    return fx_worker_cores();
}

#endif

bool Dispatch(WorkerPool& pool, size_t jobs, const std::vector<size_t>& order,
              const std::function<void(size_t score, FileOutcome outcome)>& finish,
              const std::function<void(size_t score, const std::string& why)>& fail,
              std::ostream& err) {
    struct Active {
        int worker = -1;
        bool busy = false;
        bool released = false;  // told that there are no more scores
        size_t score = 0;       // the score it works on, while busy
    };
    std::vector<Active> active;
    size_t next = 0;
    while (next < order.size() || !active.empty()) {
        while (active.size() < jobs && next < order.size()) {
            std::string why;
            Active started;
            started.worker = pool.Start(why);
            if (started.worker < 0) {
                if (!active.empty()) break;
                err << "noteends: " << why << "\n";
                return false;
            }
            active.push_back(started);
        }
        // Idle workers get the next scores; those with none left are let go.
        for (Active& worker : active) {
            if (worker.busy || worker.released) continue;
            if (next >= order.size()) {
                pool.Release(worker.worker);
                worker.released = true;
                continue;
            }
            const size_t score = order[next++];
            std::string why;
            if (!pool.Give(worker.worker, score, why)) {
                // The score fails rather than wait for another worker, so that workers that
                // cannot run cannot keep the run going round.
                worker.released = true;
                fail(score, why);
                continue;
            }
            worker.busy = true;
            worker.score = score;
        }
        std::vector<int> numbers;
        for (const Active& worker : active) numbers.push_back(worker.worker);
        WorkerNews news = pool.Wait(numbers);
        if (news.kind == WorkerNews::kLost) {
            // Every score without an outcome fails, in the order of the scores.
            std::vector<size_t> left(order.begin() + static_cast<long>(next), order.end());
            for (const Active& worker : active)
                if (worker.busy) left.push_back(worker.score);
            std::sort(left.begin(), left.end());
            for (size_t score : left) fail(score, news.why);
            return true;
        }
        auto it = std::find_if(active.begin(), active.end(),
                               [&](const Active& worker) { return worker.worker == news.worker; });
        if (it == active.end()) continue;
        if (news.kind == WorkerNews::kOutcome) {
            if (!it->busy) continue;
            it->busy = false;
            FileOutcome outcome;
            if (news.readable && UnpackOutcome(news.message, outcome))
                finish(it->score, std::move(outcome));
            else
                fail(it->score, "the run's outcome could not be read");
            continue;
        }
        if (it->busy) fail(it->score, news.why);
        active.erase(it);
    }
    return true;
}

}  // namespace noteends
