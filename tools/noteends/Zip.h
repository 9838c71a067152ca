// Reading and writing the zip container of a compressed MusicXML file (.mxl): the archive's
// entries with their stored bytes, so that a rewritten archive carries every entry it does
// not change exactly as it found it. Plain values; nothing here holds a file open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace noteends {

struct ZipEntry {
    std::string name;
    uint16_t method = 0;   // 0 stored, 8 deflated
    uint16_t flags = 0;    // general purpose bits as found
    uint16_t modTime = 0;  // DOS time and date, kept as found
    uint16_t modDate = 0;
    uint32_t crc32 = 0;
    uint32_t uncompressedSize = 0;
    std::string stored;  // the entry's bytes as they stand in the archive
};

// Reads the central directory of an archive held in memory. False with a reason when the
// bytes are not a zip archive this reader understands (no encryption, no zip64).
bool ReadZip(const std::string& archive, std::vector<ZipEntry>& entries, std::string& error);

// The uncompressed bytes of one entry; false with a reason when they cannot be had.
bool InflateEntry(const ZipEntry& entry, std::string& data, std::string& error);

// Replaces an entry's content with new bytes, compressed with deflate.
bool SetEntryData(ZipEntry& entry, const std::string& data, std::string& error);

// Writes a complete archive of the entries, in their order.
std::string WriteZip(const std::vector<ZipEntry>& entries);

}  // namespace noteends
