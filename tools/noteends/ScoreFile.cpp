// Large-file interfaces: 32-bit stat fails on file systems with 64-bit inode numbers.
#define _FILE_OFFSET_BITS 64
#include "tools/noteends/ScoreFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace noteends {

namespace {

// Reads the whole file as raw bytes into `bytes`, or answers false with a message that names the
// path.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
    // A directory opens as a stream of nothing on some systems: name it for what it is.
    struct stat info;
    // When stat itself fails, the check is skipped and the open below reports the error from
    // errno.
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        error = path + ": is a directory, not a score file";
        return false;
    }
    // Binary mode keeps line endings and every other byte exactly as stored.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    // bad() marks a read error. Reaching the end of the file sets only eof and fail, which are
    // expected here.
    if (in.bad()) {
        error = path + ": cannot read";
        return false;
    }
    bytes = buffer.str();
    return true;
}

// Encodes one code point as 1 to 4 UTF-8 bytes, chosen by its range. For example, 0xE9 becomes C3
// A9 and 0x1F600 becomes F0 9F 98 80.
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

// Converts UTF-16 starting at `from` (2 when a byte order mark is skipped) into UTF-8 in `out`.
// Answers false on an odd byte count, on a high surrogate without a low surrogate after it, or on
// a lone low surrogate.
bool Utf16ToUtf8(const std::string& bytes, size_t from, bool bigEndian, std::string& out) {
    if ((bytes.size() - from) % 2 != 0) return false;
    out.clear();
    out.reserve((bytes.size() - from) / 2);
    auto unit = [&](size_t at) {
        uint8_t a = static_cast<uint8_t>(bytes[at]);
        uint8_t b = static_cast<uint8_t>(bytes[at + 1]);
        // Combines the two bytes in the given order: bytes 3C 00 read little-endian give 0x003C,
        // which is '<'.
        return static_cast<uint32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    for (size_t at = from; at < bytes.size(); at += 2) {
        uint32_t u = unit(at);
        if (u >= 0xD800 && u < 0xDC00) {
            // A high surrogate needs a low surrogate after it, so four bytes must remain from
            // `at`.
            if (at + 3 >= bytes.size()) return false;
            uint32_t low = unit(at + 2);
            if (low < 0xDC00 || low >= 0xE000) return false;
            // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
            // Steps past the low surrogate; the loop's own step then passes the high one.
            at += 2;
        } else if (u >= 0xDC00 && u < 0xE000) {
            return false;
        } else {
            AppendUtf8(out, u);
        }
    }
    return true;
}

// Appends the UTF-16 form of `text` to `out` in the given byte order, without clearing `out`
// first. The lead byte sets the sequence length, and the low six bits of each following byte are
// shifted in. Answers false on a lead byte outside the four forms, or on a sequence cut off by the
// end.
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
    for (size_t at = 0; at < text.size();) {
        uint8_t c = static_cast<uint8_t>(text[at]);
        uint32_t cp;
        size_t length;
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
        // A code point above the basic plane becomes a surrogate pair. For 0x1F600, subtracting
        // 0x10000 leaves 0xF600, which splits into D83D and DE00.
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

// Only `text` is lowered, and only its ASCII letters, so `suffix` must be given in lower case:
// "Score.MXL" matches ".mxl".
bool EndsWithIgnoringCase(const std::string& text, const std::string& suffix) {
    if (text.size() < suffix.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
        char a = text[text.size() - suffix.size() + i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != suffix[i]) return false;
    }
    return true;
}

// The score named by META-INF/container.xml: the full-path of its first rootfile.
std::string RootFilePath(const std::string& container) {
    // Scans each occurrence of "rootfile", which also finds the rootfiles element. A full-path
    // attribute counts only if it comes before the next '>', so the opening <rootfiles> tag, which
    // has none, is passed over. The first rootfile that has the attribute wins.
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
        // Moves past the eight letters of the word just found.
        at = container.find("rootfile", at + 8);
    }
    return "";
}

}  // namespace

// Detects the encoding from the first two bytes: a byte order mark, or '<' next to a zero byte for
// UTF-16 without one; anything else is kept as UTF-8. byte() answers 0 past the end, so inputs of
// zero or one byte are tested without reading out of range.
bool DecodeScoreText(const std::string& bytes, ScoreFile& file, std::string& error) {
    const auto byte = [&](size_t i) {
        return i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : 0;
    };
    file.byteOrderMark = false;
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
        file.xml = bytes;
        return true;
    }
    // The mark's two bytes are skipped. The encoding and the mark flag stay in the file record, so
    // EncodeScoreFile can restore both.
    if (!Utf16ToUtf8(bytes, file.byteOrderMark ? 2 : 0, file.encoding == TextEncoding::Utf16BE,
                     file.xml)) {
        error = "holds malformed UTF-16 text";
        return false;
    }
    return true;
}

// Fills the ScoreFile in three layers: `bytes` holds the file as read, `scoreBytes` holds the
// score's own bytes (the whole file, or the inflated root entry of an archive), and `xml` holds
// that score as UTF-8 text. For an archive, META-INF/container.xml names the root entry.
bool ReadScoreFile(const std::string& path, ScoreFile& file, std::string& error) {
    file = ScoreFile();
    file.path = path;
    if (!ReadWholeFile(path, file.bytes, error)) return false;
    if (file.bytes.empty()) {
        error = path + ": the file is empty";
        return false;
    }
    std::string text = file.bytes;
    // A zip local file header signature marks a compressed score, whatever the file is named.
    if (file.bytes.size() >= 4 && file.bytes.compare(0, 4, "PK\x03\x04") == 0) {
        file.compressed = true;
        if (!ReadZip(file.bytes, file.archive, error)) {
            error = path + ": " + error;
            return false;
        }
        std::string container;
        bool haveContainer = false;
        // Every entry named META-INF/container.xml is inflated; when there are several, the last
        // one's text is used.
        for (const ZipEntry& entry : file.archive) {
            if (entry.name == "META-INF/container.xml") {
                if (!InflateEntry(entry, container, error)) {
                    error = path + ": " + error;
                    return false;
                }
                haveContainer = true;
            }
        }
        if (!haveContainer) {
            error = path + ": compressed score without META-INF/container.xml";
            return false;
        }
        ScoreFile containerText;
        std::string decodeError;
        // The container is decoded like a score, so a UTF-16 container can be searched too. When
        // decoding fails, its raw bytes are searched as they are.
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
        bool found = false;
        // There is no break, so with duplicate names the last matching entry becomes the root.
        for (size_t i = 0; i < file.archive.size(); ++i) {
            if (file.archive[i].name == root) {
                file.rootEntry = i;
                found = true;
            }
        }
        if (!found) {
            error = path + ": the archive lacks the score '" + root + "' named by its container";
            return false;
        }
        if (!InflateEntry(file.archive[file.rootEntry], text, error)) {
            error = path + ": " + error;
            return false;
        }
    }
    // Kept before decoding, so that the unedited score can still be written out as plain MusicXML
    // from an archive.
    file.scoreBytes = text;
    if (!DecodeScoreText(text, file, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// With `changed` null, the output is unedited: the inflated score bytes when an archive is written
// as plain text, otherwise the file's original bytes. With `changed` set, the UTF-8 text is put
// back into the file's encoding, with a byte order mark only where the file had one. For archive
// output, the root entry's data is replaced in a copy of the entries and the whole archive is
// written again, every other entry as read.
bool EncodeScoreFile(const ScoreFile& file, const std::string* changed, bool asArchive,
                     std::string& bytes, std::string& error) {
    if (!changed) {
        bytes = file.compressed && !asArchive ? file.scoreBytes : file.bytes;
        return true;
    }
    const std::string& xml = *changed;
    std::string text;
    if (file.encoding == TextEncoding::Utf8) {
        text = xml;
    } else {
        bool bigEndian = file.encoding == TextEncoding::Utf16BE;
        if (file.byteOrderMark)
            text = bigEndian ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
        std::string body;
        if (!Utf8ToUtf16(xml, bigEndian, body)) {
            error = "cannot encode the score as UTF-16";
            return false;
        }
        text += body;
    }
    if (!file.compressed || !asArchive) {
        bytes = std::move(text);
        return true;
    }
    std::vector<ZipEntry> entries = file.archive;
    if (!SetEntryData(entries[file.rootEntry], text, error)) return false;
    bytes = WriteZip(entries);
    return true;
}

// Writes to a temporary file in the target's directory, then renames it over the path, so the path
// holds either the old bytes or the new ones. The temporary sits beside the target because rename
// only replaces within one file system. For example, "/x.xml" gives the directory "/", and "x.xml"
// gives ".".
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error) {
    std::string directory = ".";
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos) directory = slash == 0 ? "/" : path.substr(0, slash);
    std::string pattern = directory + "/.noteends-XXXXXX";
    // mkstemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated copy of the
    // pattern.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) {
        error =
            path + ": cannot create a temporary file in " + directory + ": " + std::strerror(errno);
        return false;
    }
    size_t written = 0;
    // Loops over short writes and retries on EINTR. Any other error leaves `written` short, which
    // makes `ok` false below.
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        written += static_cast<size_t>(n);
    }
    bool ok = written == bytes.size() && ::fsync(fd) == 0;
    // Saved before close, so the error reported is the one from write or fsync.
    int savedErrno = errno;
    if (::close(fd) != 0) ok = false;
    // mkstemp creates the file readable and writable by its owner only; 0644 gives the written
    // file the usual permissions.
    if (ok) ::chmod(name.data(), 0644);
    // On any failure the temporary file is removed; when only the rename fails, its own errno is
    // reported.
    if (!ok || std::rename(name.data(), path.c_str()) != 0) {
        if (ok) savedErrno = errno;
        ::unlink(name.data());
        error = path + ": cannot write: " + std::strerror(savedErrno);
        return false;
    }
    return true;
}

// Decided by a ".mxl" ending in any letter case.
bool IsArchiveName(const std::string& path) {
    return EndsWithIgnoringCase(path, ".mxl");
}

}  // namespace noteends
