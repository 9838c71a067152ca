// The mutation driver of the builds without libFuzzer: reads the seed inputs (files, or every
// file of a directory), runs each once, then mutates them for the given time or number of
// runs: bit flips, interesting bytes, inserted and erased runs, copies within and across
// inputs, and tokens taken from the inputs themselves. No coverage feedback: mutated inputs
// join the pool at random, so that mutations build on each other. Deterministic for a seed.
// An input that stops the process (sanitizer report, abort, signal) is written to
// <artifact_prefix>crash-<n> first, so that it can become a test.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/FuzzTarget.h"

namespace {

using Input = std::vector<uint8_t>;

constexpr size_t kMaxInput = 1 << 16;
constexpr size_t kMaxPool = 512;

class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(Next() % n); }

private:
    uint64_t state_;
};

// The input being run, for the crash writer (signal handlers read only these).
const uint8_t* gCurrent = nullptr;
size_t gCurrentSize = 0;
char gCrashPath[4096] = "crash-input";

void WriteCurrentInput() {
    if (gCurrent == nullptr) return;
    const int fd = open(gCrashPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    size_t done = 0;
    while (done < gCurrentSize) {
        const ssize_t n = write(fd, gCurrent + done, gCurrentSize - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    const char note[] = "fuzz: the input that stopped the run is written to ";
    (void)!write(2, note, sizeof note - 1);
    (void)!write(2, gCrashPath, std::strlen(gCrashPath));
    (void)!write(2, "\n", 1);
}

void OnSignal(int signal) {
    WriteCurrentInput();
    ::signal(signal, SIG_DFL);
    raise(signal);
}

extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

void Run(const Input& input) {
    gCurrent = input.data();
    gCurrentSize = input.size();
    LLVMFuzzerTestOneInput(input.data(), input.size());
    gCurrent = nullptr;
}

bool ReadFile(const std::string& path, Input* input) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    input->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (input->size() > kMaxInput) input->resize(kMaxInput);
    return true;
}

void AddSeeds(const std::string& path, std::vector<Input>* pool) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return;
    if (!S_ISDIR(info.st_mode)) {
        Input input;
        if (ReadFile(path, &input)) pool->push_back(input);
        return;
    }
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());  // the same order on every machine
    for (const std::string& name : names) AddSeeds(path + "/" + name, pool);
}

const uint8_t kInteresting[] = {0, 1, 0x7F, 0x80, 0xFF, '<', '>', '/', '"', '=', '&', ';',
                                '^', '(', ')', ',', '-', '0', '9', ' ', '\n', 'P', 'K'};

Input Mutate(const std::vector<Input>& pool, Random& random) {
    Input input = pool[random.Below(pool.size())];
    const int steps = 1 + static_cast<int>(random.Below(4));
    for (int step = 0; step < steps; ++step) {
        const size_t size = input.size();
        switch (random.Below(8)) {
            case 0:  // flip a bit
                if (size) input[random.Below(size)] ^= static_cast<uint8_t>(1u << random.Below(8));
                break;
            case 1:  // an interesting byte
                if (size) input[random.Below(size)] = kInteresting[random.Below(sizeof kInteresting)];
                break;
            case 2: {  // erase a run
                if (!size) break;
                const size_t at = random.Below(size);
                const size_t length = 1 + random.Below(std::min<size_t>(size - at, 64));
                input.erase(input.begin() + at, input.begin() + at + length);
                break;
            }
            case 3: {  // insert random bytes
                const size_t at = random.Below(size + 1);
                const size_t length = 1 + random.Below(8);
                Input bytes(length);
                for (uint8_t& b : bytes) b = static_cast<uint8_t>(random.Next());
                input.insert(input.begin() + at, bytes.begin(), bytes.end());
                break;
            }
            case 4:    // copy a run within the input (repeats elements, tags)
            case 5: {  // or from another input of the pool
                const Input& from = random.Below(2) ? input : pool[random.Below(pool.size())];
                if (from.empty()) break;
                const size_t start = random.Below(from.size());
                const size_t length = 1 + random.Below(std::min<size_t>(from.size() - start, 256));
                Input run(from.begin() + start, from.begin() + start + length);
                input.insert(input.begin() + random.Below(size + 1), run.begin(), run.end());
                break;
            }
            case 6: {  // change a decimal number (durations, divisions, positions)
                if (!size) break;
                size_t at = random.Below(size);
                while (at < size && (input[at] < '0' || input[at] > '9')) ++at;
                if (at == size) break;
                static const char* const numbers[] = {"0", "-1", "2147483647", "2147483648",
                                                      "65536", "32767", "999999999999", "3"};
                const std::string number = numbers[random.Below(8)];
                size_t end = at;
                while (end < size && input[end] >= '0' && input[end] <= '9') ++end;
                input.erase(input.begin() + at, input.begin() + end);
                input.insert(input.begin() + at, number.begin(), number.end());
                break;
            }
            default:  // truncate
                if (size) input.resize(random.Below(size));
                break;
        }
    }
    if (input.size() > kMaxInput) input.resize(kMaxInput);
    return input;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 0;
    long runs = -1;
    uint64_t seed = 1;
    std::string prefix;
    std::vector<Input> pool;
    std::vector<std::string> seeds;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("-max_total_time=", 0) == 0) {
            seconds = std::atof(arg.c_str() + 16);
        } else if (arg.rfind("-runs=", 0) == 0) {
            runs = std::atol(arg.c_str() + 6);
        } else if (arg.rfind("-seed=", 0) == 0) {
            seed = std::strtoull(arg.c_str() + 6, nullptr, 10);
        } else if (arg.rfind("-artifact_prefix=", 0) == 0) {
            prefix = arg.substr(17);
        } else if (!arg.empty() && arg[0] == '-') {
            // libFuzzer flags this driver does not know are ignored, as libFuzzer ignores some.
        } else {
            seeds.push_back(arg);
        }
    }
    std::snprintf(gCrashPath, sizeof gCrashPath, "%scrash-input", prefix.c_str());
    signal(SIGSEGV, OnSignal);
    signal(SIGABRT, OnSignal);
    signal(SIGBUS, OnSignal);
    signal(SIGFPE, OnSignal);
    signal(SIGILL, OnSignal);
    if (__sanitizer_set_death_callback != nullptr) __sanitizer_set_death_callback(WriteCurrentInput);

    for (const std::string& path : seeds) AddSeeds(path, &pool);
    if (pool.empty()) pool.push_back(Input());
    for (const Input& input : pool) Run(input);  // every seed once
    long done = static_cast<long>(pool.size());

    Random random(seed);
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    while ((runs < 0 || done < runs) && (runs >= 0 || elapsed() < seconds)) {
        Input input = Mutate(pool, random);
        Run(input);
        ++done;
        if (random.Below(16) == 0) {
            if (pool.size() < kMaxPool) {
                pool.push_back(input);
            } else {
                pool[random.Below(pool.size())] = input;
            }
        }
    }
    std::printf("fuzz: %ld inputs run in %.1f s, none stopped the run\n", done, elapsed());
    return 0;
}
