// Large-file interfaces: 32-bit stat fails on file systems with 64-bit inode numbers.
#define _FILE_OFFSET_BITS 64
#include "tools/noteends/OutputFile.h"

#include <fcntl.h>
#include <limits.h>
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
// touches no heap and no lock. A slot is free (0), being filled (1) or holds a path (2).
constexpr int kTemporarySlots = 64;
struct TemporarySlot {
    std::atomic<int> state{0};
    char path[PATH_MAX];
};
TemporarySlot temporaries[kTemporarySlots];

int RegisterTemporary(const char* path) {
    if (std::strlen(path) >= PATH_MAX) return -1;
    for (int i = 0; i < kTemporarySlots; ++i) {
        int expected = 0;
        if (temporaries[i].state.compare_exchange_strong(expected, 1)) {
            std::strcpy(temporaries[i].path, path);
            temporaries[i].state.store(2);
            return i;
        }
    }
    return -1;  // more writers than slots: that temporary is not cleaned up on a signal
}

void ReleaseTemporary(int slot) {
    if (slot >= 0) temporaries[slot].state.store(0);
}

extern "C" void RemoveTemporariesAndEnd(int signal) {
    for (TemporarySlot& slot : temporaries)
        if (slot.state.load() == 2) ::unlink(slot.path);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

mode_t ProcessUmask() {
    static const mode_t mask = [] {
        mode_t current = ::umask(0);
        ::umask(current);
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
    std::string pattern = directory + "/.noteends-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error =
            path + ": cannot create a temporary file in " + directory + ": " + std::strerror(errno);
        return false;
    }
    int slot = RegisterTemporary(name.data());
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
    if (ok && std::rename(name.data(), target.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        ::unlink(name.data());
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
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

}  // namespace noteends
