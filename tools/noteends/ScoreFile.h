// A score file as read from disk and as it will be written back: the raw bytes, the MusicXML
// text in UTF-8 (converted from UTF-16 where the file holds UTF-16), and for a compressed
// (.mxl) file the archive's entries and which of them is the score. The text is what the
// import reads and the export edits; WriteScoreFile turns it back into the file's own form.
#pragma once

#include <string>
#include <vector>

#include "tools/noteends/Zip.h"

namespace noteends {

enum class TextEncoding { Utf8, Utf16LE, Utf16BE };

struct ScoreFile {
    std::string path;
    std::string bytes;       // the file exactly as read
    std::string scoreBytes;  // the score document's own bytes (unpacked from an archive)
    std::string xml;         // the score document as UTF-8 text
    TextEncoding encoding = TextEncoding::Utf8;
    bool byteOrderMark = false;  // UTF-16 text began with a byte order mark
    bool compressed = false;     // an .mxl archive
    std::vector<ZipEntry> archive;
    size_t rootEntry = 0;  // index of the score in the archive
};

// Reads and unpacks a file. False with a message naming the file when it cannot be read.
bool ReadScoreFile(const std::string& path, ScoreFile& file, std::string& error);

// Decodes score text held in memory (already unpacked) into file.xml; false when the bytes
// are not UTF-8 or UTF-16 text.
bool DecodeScoreText(const std::string& bytes, ScoreFile& file, std::string& error);

// The bytes of the file to write for a changed text (or for the unchanged score when xml is
// null: then the input's own bytes). An .mxl input is written as an .mxl
// archive (every other entry as it was) when asArchive is set, else as plain text in the
// score's own encoding.
bool EncodeScoreFile(const ScoreFile& file, const std::string* xml, bool asArchive,
                     std::string& bytes, std::string& error);

// True for an output name ending in .mxl (any case): such output is written as an archive.
bool IsArchiveName(const std::string& path);

// Writes bytes to path whole or not at all: a temporary file in the same directory, then a
// rename over the target.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error);

}  // namespace noteends
