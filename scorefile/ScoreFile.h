// A score file as read from disk and as it will be written back: the MusicXML text in UTF-8
// (converted from UTF-16 where the file holds UTF-16), the score's own bytes where they differ
// from that text, and for a compressed (.mxl) file the archive and the name of the score in
// it. The text is what the import reads and the export edits; EncodeScoreFile turns it back
// into the file's own form and WriteOutput puts it where the user asked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace scorefile {

// The most a score may take once read and unpacked: the tool holds a few times this in a
// 32-bit address space. Larger inputs, and archives that claim or expand to more, are refused.
constexpr uint64_t kMaxScoreBytes = 256ull * 1024 * 1024;

enum class TextEncoding { Utf8, Utf16LE, Utf16BE };

struct ScoreFile {
    std::string path;
    std::string archive;     // an .mxl file exactly as read; empty for a plain file
    std::string rootName;    // the score's member in the archive
    std::string xml;         // the score document as UTF-8 text
    std::string scoreBytes;  // the score document's own bytes when they differ from xml (UTF-16)
    TextEncoding encoding = TextEncoding::Utf8;
    bool byteOrderMark = false;  // UTF-16 text began with a byte order mark
    bool compressed = false;     // an .mxl archive
    // A plain UTF-8 file on disk, whose text is the file's own bytes, last changed at least a
    // few seconds before it was read: the text may be parsed in place and read again from the
    // file (RereadScoreText), which finds any change since by the file's identity. (A file
    // changed moments before could change again within the same tick of the file system's
    // clock, keeping its size and its modification time.)
    struct Identity {
        uint64_t device = 0, inode = 0, size = 0;
        int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;
        bool operator==(const Identity& o) const {
            return device == o.device && inode == o.inode && size == o.size &&
                   modifiedSeconds == o.modifiedSeconds &&
                   modifiedNanoseconds == o.modifiedNanoseconds;
        }
    };
    bool rereadable = false;
    Identity identity;

    // The score document's bytes as they stand in the file (or in the archive).
    const std::string& ScoreBytes() const {
        return encoding == TextEncoding::Utf8 ? xml : scoreBytes;
    }
};

// Reads and unpacks a file, holding at most `cap` bytes of score. False with a message naming
// the file when it cannot be read, is damaged, or is larger than the cap.
bool ReadScoreFile(const std::string& path, ScoreFile& file, std::string& error,
                   uint64_t cap = kMaxScoreBytes);

// Reads the text of a rereadable file again into file.xml, after it was parsed in place: the
// same file, unchanged since it was first read, or false with a message.
bool RereadScoreText(ScoreFile& file, std::string& error);

// Decodes score text held in memory (already unpacked) into file.xml; false when the bytes
// are not UTF-8 or UTF-16 text.
bool DecodeScoreText(std::string bytes, ScoreFile& file, std::string& error);

// The bytes of the file to write for a changed text (or for the unchanged score when xml is
// null: then the input's own bytes). With asArchive the result is an .mxl archive: an .mxl
// input keeps every other member, its comment and its attributes; a plain input is packed
// into a new archive whose score is named after `outputName` (.musicxml for .mxl). Without,
// it is plain text in the score's own encoding.
bool EncodeScoreFile(const ScoreFile& file, const std::string* xml, bool asArchive,
                     const std::string& outputName, std::string& bytes, std::string& error);

// True for an output name ending in .mxl (any case): such output is written as an archive.
bool IsArchiveName(const std::string& path);

}  // namespace scorefile
