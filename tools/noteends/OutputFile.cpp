// Large-file interfaces: 32-bit stat fails on file systems with 64-bit inode numbers.
#define _FILE_OFFSET_BITS 64
#include "tools/noteends/OutputFile.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

namespace noteends {

namespace {

// The temporaries being written, for the signal handler: a fixed table, so that the handler
// touches no heap and no lock. A slot is free (0), being filled (1) or holds a path (2); the
// path of a slot in state 1 is also the template that mkostemp turns into the file's name.
//
// A signal may reach any thread, also one other than the thread creating a temporary, so
// creation is a critical section that every thread respects: the creating thread blocks the
// signals while it makes the file and records its name (no handler can run on that thread
// then), and counts itself in `creating`. A handler first sets `ending`, which no creation
// starts after, and then waits until `creating` is 0, so that every temporary that exists is
// in the table before the handler removes them.
constexpr int kTemporarySlots = 64;
struct TemporarySlot {
    std::atomic<int> state{0};
    char path[PATH_MAX];
};
TemporarySlot temporaries[kTemporarySlots];
std::atomic<int> creating{0};
std::atomic<bool> ending{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the signal handler may only touch lock-free atomics");

sigset_t CleanedSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, signal);
    return signals;
}

// A free slot, now being filled; waits while every slot is taken by other writers.
int ReserveSlot() {
    for (;;) {
        for (int i = 0; i < kTemporarySlots; ++i) {
            int expected = 0;
            if (temporaries[i].state.compare_exchange_strong(expected, 1)) return i;
        }
        ::usleep(1000);
    }
}

// Creates a temporary named after `pattern` (ending in XXXXXX) and records it for the signal
// handler; its name is then `TemporaryPath(slot)`. The file descriptor, or -1 with errno set.
int CreateTemporary(const std::string& pattern, int& slot) {
    slot = -1;
    if (pattern.size() >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int reserved = ReserveSlot();
    std::memcpy(temporaries[reserved].path, pattern.c_str(), pattern.size() + 1);
    sigset_t blocked = CleanedSignals(), previous;
    ::pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    creating.fetch_add(1);
    if (ending.load()) {
        // A handler on another thread is removing the temporaries and ending the process: make
        // none, and wait for the end with the signals still blocked on this thread.
        creating.fetch_sub(1);
        for (;;) ::pause();
    }
    const int fd = ::mkostemp(temporaries[reserved].path, O_CLOEXEC);
    const int saved = errno;
    temporaries[reserved].state.store(fd < 0 ? 0 : 2);
    creating.fetch_sub(1);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (fd >= 0) slot = reserved;
    errno = saved;
    return fd;
}

const char* TemporaryPath(int slot) {
    return temporaries[slot].path;
}

// After the temporary was renamed or removed. A signal before this removes a name that no
// longer exists, which does no harm.
void ReleaseTemporary(int slot) {
    temporaries[slot].state.store(0);
}

extern "C" void RemoveTemporariesAndEnd(int signal) {
    const int saved = errno;
    ending.store(true);
    while (creating.load() != 0) ::poll(nullptr, 0, 1);
    for (TemporarySlot& slot : temporaries)
        if (slot.state.load() == 2) ::unlink(slot.path);
    // Ends the process by the same signal, once the handler returns and unblocks it.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    errno = saved;
}

mode_t ProcessUmask() {
    static const mode_t mask = [] {
        mode_t current = ::umask(0);
        ::umask(current);
#ifdef __EMSCRIPTEN__
        // Emscripten's C library keeps a umask of its own that starts at 0777, which would
        // give every new file no permissions at all (on the disk too, under Node); the
        // usual 022 stands in for it.
        if ((current & 0777) == 0777) current = 022;
#endif
        return current;
    }();
    return mask;
}

using Pieces = std::vector<std::string_view>;

// Every piece, in order, a batch of pieces per system call; a short write resumes where it
// stopped.
bool WriteAll(int fd, const Pieces& pieces) {
    constexpr size_t kBatch = 512;  // well under any system's IOV_MAX
    size_t next = 0;                // first piece not yet written whole
    size_t skip = 0;                // bytes of that piece already written
    while (next < pieces.size()) {
        struct iovec batch[kBatch];
        size_t count = 0;
        for (size_t i = next; i < pieces.size() && count < kBatch; ++i) {
            size_t from = i == next ? skip : 0;
            if (pieces[i].size() == from) continue;
            batch[count].iov_base = const_cast<char*>(pieces[i].data() + from);
            batch[count].iov_len = pieces[i].size() - from;
            ++count;
        }
        if (count == 0) return true;
        ssize_t n = ::writev(fd, batch, static_cast<int>(count));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        size_t done = static_cast<size_t>(n);
        while (next < pieces.size() && done >= pieces[next].size() - skip) {
            done -= pieces[next].size() - skip;
            skip = 0;
            ++next;
        }
        skip += done;
    }
    return true;
}

std::string DirectoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// What a chain of symbolic links at `path` ends in (the path itself when it is no link, and
// the named path when the last link dangles). False after too many links.
bool FollowLinks(const std::string& path, std::string& target, std::string& error) {
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
        std::vector<char> link(PATH_MAX + 1);
        ssize_t n = ::readlink(target.c_str(), link.data(), PATH_MAX);
        if (n < 0) {
            error = path + ": cannot read the symbolic link: " + std::strerror(errno);
            return false;
        }
        std::string named(link.data(), static_cast<size_t>(n));
        target = named[0] == '/' ? named : DirectoryOf(target) + "/" + named;
    }
    error = path + ": too many symbolic links";
    return false;
}

bool WriteDirectly(const std::string& path, const std::string& target, const Pieces& bytes,
                   std::string& error) {
    int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    bool ok = WriteAll(fd, bytes);
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok) error = path + ": cannot write: " + std::strerror(saved);
    return ok;
}

// A temporary beside the target, then a rename over it. `existing`: the target's status when
// it exists (its permissions and owner are carried over), else null.
bool ReplaceAtomically(const std::string& path, const std::string& target,
                       const struct stat* existing, const Pieces& bytes, std::string& error) {
    std::string directory = DirectoryOf(target);
    int slot = -1;
    int fd = CreateTemporary(directory + "/.noteends-XXXXXX", slot);
    if (fd < 0) {
        error =
            path + ": cannot create a temporary file in " + directory + ": " + std::strerror(errno);
        return false;
    }
    const char* name = TemporaryPath(slot);
    mode_t mode = existing ? (existing->st_mode & 07777) : (0666 & ~ProcessUmask());
    if (existing) {
        // Keeping the owner needs the privilege to give files away; without it the file is
        // the writer's, as any rewrite by the owner would make it.
        if (::fchown(fd, existing->st_uid, existing->st_gid) != 0) errno = 0;
    }
    // A file that replaces another reaches the disk before the rename, so that a crash leaves
    // the old file or the new one, never an empty one; a new file has nothing to lose and is
    // left to the system's own writing back (a folder run writes hundreds of them).
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && (!existing || ::fsync(fd) == 0);
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && std::rename(name, target.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        ::unlink(name);
        error = path + ": cannot write: " + std::strerror(saved);
    }
    ReleaseTemporary(slot);
    return ok;
}

}  // namespace

bool WriteOutput(const std::string& path, const std::string& bytes, std::string& error) {
    return WriteOutput(path, Pieces{std::string_view(bytes)}, error);
}

bool WriteOutput(const std::string& path, const Pieces& bytes, std::string& error) {
    if (path == "-") {
        if (WriteAll(STDOUT_FILENO, bytes)) return true;
        error = std::string("standard output: cannot write: ") + std::strerror(errno);
        return false;
    }
    std::string target;
    if (!FollowLinks(path, target, error)) return false;
    struct stat info;
    if (::stat(target.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            error = path + ": " + std::strerror(errno);
            return false;
        }
        return ReplaceAtomically(path, target, nullptr, bytes, error);
    }
    if (S_ISREG(info.st_mode)) return ReplaceAtomically(path, target, &info, bytes, error);
    if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode))
        return WriteDirectly(path, target, bytes, error);
    error = path + (S_ISDIR(info.st_mode) ? ": is a directory; nothing was written"
                                          : ": is a special file; nothing was written");
    return false;
}

void RemoveTemporariesOnSignal() {
    static std::atomic<bool> installed{false};
    if (installed.exchange(true)) return;
    ProcessUmask();
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = RemoveTemporariesAndEnd;
    // One handler at a time on a thread: a second signal waits until the first one's end.
    action.sa_mask = CleanedSignals();
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

}  // namespace noteends
