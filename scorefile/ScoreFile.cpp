// Large-file interfaces: 32-bit stat fails on file systems with 64-bit inode numbers.
#define _FILE_OFFSET_BITS 64
#include "scorefile/ScoreFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "scorefile/Zip.h"

namespace scorefile {

namespace {

// Whole mebibytes, rounded down: the default cap of 268435456 bytes reads "256 MiB", and a cap
// under 1 MiB would read "0 MiB".
std::string Mebibytes(uint64_t bytes) {
    return std::to_string(bytes / (1024 * 1024)) + " MiB";
}

// RereadScoreText compares these fields: device, inode, size and the modification time to the
// nanosecond. Two stats of an unchanged file give equal identities.
ScoreFile::Identity IdentityOf(const struct stat& info) {
    ScoreFile::Identity identity;
    identity.device = static_cast<uint64_t>(info.st_dev);
    identity.inode = static_cast<uint64_t>(info.st_ino);
    identity.size = static_cast<uint64_t>(info.st_size);
    identity.modifiedSeconds = static_cast<int64_t>(info.st_mtim.tv_sec);
    identity.modifiedNanoseconds = static_cast<int64_t>(info.st_mtim.tv_nsec);
    return identity;
}

// Reads exactly `size` bytes at the current position; false at an error or an early end.
bool ReadExactly(int fd, char* into, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd, into + done, size - done);
        // A read cut short by a signal is retried rather than taken as a failure.
        if (n < 0 && errno == EINTR) continue;
        // A zero return means the file ended before `size` bytes, so it fails like an error.
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// A file last changed this long before it is read has settled: a later change shows in its
// modification time, whatever the grain of the file system's clock (two seconds at worst).
constexpr int64_t kSettledSeconds = 3;

// The whole file, refusing one larger than the cap before reading it (and any stream that
// turns out larger while it is read). `regular` is set for a settled regular file read whole,
// with its identity as it was before the reading.
bool ReadWholeFile(const std::string& path, std::string& bytes, uint64_t cap, std::string& error,
                   ScoreFile::Identity* regular = nullptr) {
    // O_CLOEXEC keeps the descriptor out of any process started while it is open.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        error = path + ": cannot read: " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    // A directory opens as a stream of nothing on some systems: name it for what it is.
    if (S_ISDIR(info.st_mode)) {
        error = path + ": is a directory, not a score file";
        ::close(fd);
        return false;
    }
    // Only a regular file's st_size is checked up front. A pipe or device is capped during the
    // reading loop instead.
    if (S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) > cap) {
        error = path + ": the file is " + std::to_string(info.st_size) + " bytes, more than the " +
                Mebibytes(cap) + " a score may take";
        ::close(fd);
        return false;
    }
    bytes.clear();
    // Reserving the stated size spares the string repeated growth for a regular file.
    if (S_ISREG(info.st_mode)) bytes.reserve(static_cast<size_t>(info.st_size));
    char chunk[64 * 1024];
    while (true) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = path + ": cannot read: " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        // The check comes before appending, so `bytes` never exceeds the cap. With cap minus 10
        // bytes held, the next 64 KiB chunk is refused.
        if (bytes.size() + static_cast<uint64_t>(n) > cap) {
            error = path + ": the file is more than the " + Mebibytes(cap) + " a score may take";
            ::close(fd);
            // Swapping with an empty string frees the buffer, which a clear would keep.
            std::string().swap(bytes);
            return false;
        }
        bytes.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    // Settled is measured from the stat taken before reading. A failing clock counts as not
    // settled. Example: mtime 100 s, now 102 s gives 2 < 3, so not settled.
    struct timespec now;
    const bool settled =
        ::clock_gettime(CLOCK_REALTIME, &now) == 0 &&
        static_cast<int64_t>(now.tv_sec) - static_cast<int64_t>(info.st_mtim.tv_sec) >=
            kSettledSeconds;
    // The identity is set only when exactly st_size bytes were read. A file that grew or shrank
    // meanwhile leaves the default identity of size 0, which ReadScoreFile treats as not
    // rereadable.
    if (regular && settled && S_ISREG(info.st_mode) &&
        bytes.size() == static_cast<uint64_t>(info.st_size))
        *regular = IdentityOf(info);
    return true;
}

// Encodes one code point in one to four bytes; for example U+00E9 becomes 0xC3 0xA9.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool Utf16ToUtf8(const std::string& bytes, size_t from, bool bigEndian, std::string& out) {
    // UTF-16 needs whole two-byte units, so an odd byte count after `from` fails.
    if ((bytes.size() - from) % 2 != 0) return false;
    out.clear();
    out.reserve((bytes.size() - from) / 2);
    // Joins two bytes into a unit in the file's byte order.
    auto unit = [&](size_t at) {
        uint8_t a = static_cast<uint8_t>(bytes[at]);
        uint8_t b = static_cast<uint8_t>(bytes[at + 1]);
        return static_cast<uint32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    for (size_t at = from; at < bytes.size(); at += 2) {
        uint32_t u = unit(at);
        // A high surrogate needs a full low surrogate after it. Example: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600.
        if (u >= 0xD800 && u < 0xDC00) {
            // at + 3 >= size means the second unit is incomplete or absent.
            if (at + 3 >= bytes.size()) return false;
            uint32_t low = unit(at + 2);
            if (low < 0xDC00 || low >= 0xE000) return false;
            AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
            at += 2;
        } else if (u >= 0xDC00 && u < 0xE000) {
            return false;
        } else {
            AppendUtf8(out, u);
        }
    }
    return true;
}

bool Utf8ToUtf16(const std::string& text, bool bigEndian, std::string& out) {
    auto put = [&](uint32_t u) {
        char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        if (bigEndian) {
            out.push_back(hi);
            out.push_back(lo);
        } else {
            out.push_back(lo);
            out.push_back(hi);
        }
    };
    // Appends to `out` without clearing it; EncodeScoreFile passes a fresh string.
    for (size_t at = 0; at < text.size();) {
        uint8_t c = static_cast<uint8_t>(text[at]);
        uint32_t cp;
        size_t length;
        // The lead byte gives the sequence length, and each following byte adds its low six bits
        // to the code point.
        if (c < 0x80) {
            cp = c;
            length = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            length = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            length = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            length = 4;
        } else {
            return false;
        }
        if (at + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k)
            cp = (cp << 6) | (static_cast<uint8_t>(text[at + k]) & 0x3F);
        at += length;
        // Code points above the basic plane split into a surrogate pair. Example: 0x1F600 -
        // 0x10000 = 0xF600, giving D83D (0xF600 >> 10 = 0x3D) and DE00 (0xF600 & 0x3FF = 0x200).
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
    }
    return true;
}

bool EndsWithIgnoringCase(const std::string& text, const std::string& suffix) {
    if (text.size() < suffix.size()) return false;
    // Only the text is folded to lower case, so `suffix` must be given in lower case.
    for (size_t i = 0; i < suffix.size(); ++i) {
        char a = text[text.size() - suffix.size() + i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != suffix[i]) return false;
    }
    return true;
}

// The score named by META-INF/container.xml: the full-path of its first rootfile.
std::string RootFilePath(const std::string& container) {
    // A plain text search, not an XML parse. "rootfiles" also matches "rootfile", but its tag has
    // no full-path before its '>', so the search moves on.
    size_t at = container.find("rootfile");
    while (at != std::string::npos) {
        size_t close = container.find('>', at);
        size_t attr = container.find("full-path", at);
        if (attr != std::string::npos && (close == std::string::npos || attr < close)) {
            // Either quote character opens the value, and the same character must close it.
            size_t quote = container.find_first_of("\"'", attr);
            if (quote == std::string::npos) return "";
            size_t endQuote = container.find(container[quote], quote + 1);
            if (endQuote == std::string::npos) return "";
            return container.substr(quote + 1, endQuote - quote - 1);
        }
        // Plus 8 skips the word "rootfile" just found.
        at = container.find("rootfile", at + 8);
    }
    return "";
}

}  // namespace

bool DecodeScoreText(std::string bytes, ScoreFile& file, std::string& error) {
    // Bytes past the end read as 0, so one- and two-byte inputs need no separate length checks.
    const auto byte = [&](size_t i) {
        return i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : 0;
    };
    file.byteOrderMark = false;
    file.scoreBytes.clear();
    if (byte(0) == 0xFF && byte(1) == 0xFE) {
        file.encoding = TextEncoding::Utf16LE;
        file.byteOrderMark = true;
    } else if (byte(0) == 0xFE && byte(1) == 0xFF) {
        file.encoding = TextEncoding::Utf16BE;
        file.byteOrderMark = true;
    } else if (byte(0) == '<' && byte(1) == 0 && bytes.size() > 1) {
        file.encoding = TextEncoding::Utf16LE;
    } else if (byte(0) == 0 && byte(1) == '<') {
        file.encoding = TextEncoding::Utf16BE;
    } else {
        // UTF-8 or an ASCII-compatible legacy encoding: the text is kept byte for byte, so
        // whatever it holds outside the edited notes is written back unchanged.
        file.encoding = TextEncoding::Utf8;
        file.xml = std::move(bytes);
        return true;
    }
    // A byte order mark takes the first two bytes and is skipped.
    if (!Utf16ToUtf8(bytes, file.byteOrderMark ? 2 : 0, file.encoding == TextEncoding::Utf16BE,
                     file.xml)) {
        error = "holds malformed UTF-16 text";
        return false;
    }
    // The original UTF-16 bytes stay, so an unchanged score is written back exactly, mark included
    // (ScoreBytes).
    file.scoreBytes = std::move(bytes);
    return true;
}

bool ReadScoreFile(const std::string& path, ScoreFile& file, std::string& error, uint64_t cap) {
    // Resetting first leaves no field from an earlier read in `file`.
    file = ScoreFile();
    file.path = path;
    std::string bytes;
    ScoreFile::Identity identity;
    if (!ReadWholeFile(path, bytes, cap, error, &identity)) return false;
    if (bytes.empty()) {
        error = path + ": the file is empty";
        return false;
    }
    // These four bytes begin a zip local file header.
    if (bytes.size() >= 4 && bytes.compare(0, 4, "PK\x03\x04") == 0) {
        file.compressed = true;
        file.archive = std::move(bytes);
        std::string container;
        ZipResult read =
            ReadZipMember(file.archive, "META-INF/container.xml", 1024 * 1024, container, error);
        if (read == ZipResult::Missing) {
            error = path + ": compressed score without META-INF/container.xml";
            return false;
        }
        if (read != ZipResult::Ok) {
            error = path + ": " + error;
            return false;
        }
        ScoreFile containerText;
        std::string decodeError;
        // A container in UTF-16 is decoded first. If decoding fails, its raw bytes are searched.
        if (DecodeScoreText(container, containerText, decodeError)) container = containerText.xml;
        std::string root = RootFilePath(container);
        // A path written relative to the archive's top ("./score.xml", "/score.xml") names
        // the entry without those leading characters.
        while (root.compare(0, 2, "./") == 0) root.erase(0, 2);
        while (!root.empty() && root[0] == '/') root.erase(0, 1);
        if (root.empty()) {
            error = path + ": META-INF/container.xml names no score (rootfile full-path)";
            return false;
        }
        file.rootName = root;
        // The score member is held to the same cap as a plain file.
        read = ReadZipMember(file.archive, root, cap, bytes, error);
        if (read == ZipResult::Missing) {
            error = path + ": the archive lacks the score '" + root + "' named by its container";
            return false;
        }
        if (read != ZipResult::Ok) {
            error = path + ": " + error;
            return false;
        }
    }
    if (!DecodeScoreText(std::move(bytes), file, error)) {
        error = path + ": " + error;
        return false;
    }
    // identity.size is 0 whenever ReadWholeFile did not set it (not settled, not regular, or size
    // changed). An empty file never gets here, so 0 means rereading is off.
    file.rereadable = !file.compressed && file.encoding == TextEncoding::Utf8 &&
                      identity.size != 0 && identity.size == file.xml.size();
    file.identity = identity;
    return true;
}

// Overwrites file.xml in place with the file's bytes, so the buffer must still be exactly
// identity.size long.
bool RereadScoreText(ScoreFile& file, std::string& error) {
    const std::string changed = file.path +
                                ": the file changed while it was read; nothing was "
                                "written";
    if (!file.rereadable) {
        error = file.path + ": the file cannot be read again";
        return false;
    }
    int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = file.path + ": the file changed while it was read (it cannot be opened again: " +
                std::strerror(errno) + "); nothing was written";
        return false;
    }
    struct stat info;
    // Short-circuit order: nothing is read unless the open file is regular and has the recorded
    // identity. file.xml[0] exists because a rereadable file has a nonzero size.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              IdentityOf(info) == file.identity && file.xml.size() == file.identity.size &&
              ReadExactly(fd, &file.xml[0], file.xml.size());
    // Nothing more than it had, and still the file it was.
    char extra;
    // A read returning 0 confirms no byte beyond the recorded size. The second stat catches a
    // change made while reading.
    ok = ok && ::read(fd, &extra, 1) == 0 && ::fstat(fd, &info) == 0 &&
         IdentityOf(info) == file.identity;
    ::close(fd);
    if (!ok) error = changed;
    return ok;
}

namespace {

// The score's member name in an archive made for `outputName`: its file name, with .mxl
// turned into .musicxml.
std::string MemberNameFor(const std::string& outputName) {
    // With no '/', find_last_of gives npos and npos + 1 wraps to 0, keeping the whole name.
    // Example: "out/Song.mxl" gives "Song.musicxml".
    std::string name = outputName.substr(outputName.find_last_of('/') + 1);
    if (IsArchiveName(name)) name = name.substr(0, name.size() - 4);
    // An empty name or "-" falls back to "score".
    if (name.empty() || name == "-") name = "score";
    return name + ".musicxml";
}

std::string ContainerFor(const std::string& member) {
    // The name sits in a double-quoted attribute, so '&', '<' and '"' are escaped; '>' and
    // apostrophes may stand as they are.
    std::string escaped;
    for (char c : member) {
        if (c == '&')
            escaped += "&amp;";
        else if (c == '<')
            escaped += "&lt;";
        else if (c == '"')
            escaped += "&quot;";
        else
            escaped += c;
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<container>\n"
           "  <rootfiles>\n"
           "    <rootfile full-path=\"" +
           escaped +
           "\" media-type=\"application/vnd.recordare.musicxml+xml\"/>\n"
           "  </rootfiles>\n"
           "</container>\n";
}

}  // namespace

bool EncodeScoreFile(const ScoreFile& file, const std::string* changed, bool asArchive,
                     const std::string& outputName, std::string& bytes, std::string& error) {
    std::string text;
    if (!changed) {
        // An unchanged archive written as an archive is copied byte for byte.
        if (file.compressed && asArchive) {
            bytes = file.archive;
            return true;
        }
        // An unchanged score keeps its own bytes and encoding, a UTF-16 mark included.
        text = file.ScoreBytes();
    } else if (file.encoding == TextEncoding::Utf8) {
        text = *changed;
    } else {
        bool bigEndian = file.encoding == TextEncoding::Utf16BE;
        // A byte order mark is written only when the input had one.
        if (file.byteOrderMark)
            text = bigEndian ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
        std::string body;
        if (!Utf8ToUtf16(*changed, bigEndian, body)) {
            error = "cannot encode the score as UTF-16";
            return false;
        }
        text += body;
    }
    if (!asArchive) {
        bytes = std::move(text);
        return true;
    }
    if (file.compressed) {
        // Only the score member is replaced; the rest of the archive is carried over by
        // ReplaceZipMember.
        ZipResult replaced = ReplaceZipMember(file.archive, file.rootName, text, bytes, error);
        return replaced == ZipResult::Ok;
    }
    std::string member = MemberNameFor(outputName);
    // A new archive: the mimetype member first, then a container pointing at the score member.
    return CreateZip({{"mimetype", "application/vnd.recordare.musicxml"},
                      {"META-INF/container.xml", ContainerFor(member)},
                      {member, text}},
                     bytes, error);
}

bool IsArchiveName(const std::string& path) {
    // True for ".mxl" in any case, e.g. "Score.MXL".
    return EndsWithIgnoringCase(path, ".mxl");
}

}  // namespace scorefile
