/*
 * Reads a zip archive held in memory into a list of entries, inflates or replaces the content of
 * one entry, and writes the list back out as a new archive. ReadZip finds the end record by
 * scanning backwards from the end. It then walks the central directory and copies each entry's
 * stored bytes from behind its local header, without decompressing anything. InflateEntry and
 * SetEntryData each work on one ZipEntry through zlib's raw deflate, and they keep crc32 and
 * uncompressedSize in step with the content. WriteZip lays out each local header followed by its
 * bytes, then the central directory it built alongside them, then the end record.
 */
#include "tools/noteends/Zip.h"

#include <zlib.h>

namespace noteends {

namespace {

constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
// Fixed sizes of the zip records before their variable parts (name, extra field, comment); every
// offset read below counts from the start of a record.
constexpr size_t kEndRecordSize = 22;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kLocalHeaderSize = 30;

// Zip stores every number little-endian. The caller keeps at and at+1 (at+3 for Read32) inside s.
uint16_t Read16(const std::string& s, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) |
                                 (static_cast<uint8_t>(s[at + 1]) << 8));
}

uint32_t Read32(const std::string& s, size_t at) {
    return static_cast<uint32_t>(Read16(s, at)) | (static_cast<uint32_t>(Read16(s, at + 2)) << 16);
}

// Appends v low byte first; only its low 16 bits are written.
void Put16(std::string& s, uint32_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

}  // namespace

bool ReadZip(const std::string& archive, std::vector<ZipEntry>& entries, std::string& error) {
    entries.clear();
    // An archive shorter than one end record cannot hold one.
    if (archive.size() < kEndRecordSize) {
        error = "not a zip archive (too short)";
        return false;
    }
    // The end record sits in the last 22 bytes plus an archive comment of up to 64 KiB.
    size_t end = std::string::npos;
    // The end record may be followed by a comment of up to 0xFFFF bytes, so that is how far back
    // the search goes; e.g. a 100-byte archive has lowest 0 and tries starts 78 down to 0.
    size_t lowest =
        archive.size() > kEndRecordSize + 0xFFFF ? archive.size() - kEndRecordSize - 0xFFFF : 0;
    // The test-then-decrement form lets the loop reach lowest itself without wrapping below zero;
    // the first signature found from the end wins.
    for (size_t at = archive.size() - kEndRecordSize + 1; at-- > lowest;) {
        if (Read32(archive, at) == kEndSignature) {
            end = at;
            break;
        }
    }
    if (end == std::string::npos) {
        error = "not a zip archive (no end of central directory)";
        return false;
    }
    // The entry count is read at offset 10 and the directory's start at offset 16. A value at its
    // field's maximum marks a zip64 archive, whose extended records this reader does not follow.
    uint32_t count = Read16(archive, end + 10);
    uint32_t dirOffset = Read32(archive, end + 16);
    if (dirOffset == 0xFFFFFFFF || count == 0xFFFF) {
        error = "zip64 archives are not supported";
        return false;
    }
    size_t at = dirOffset;
    // Each pass reads one central header, then moves at past its name, extra field and comment to
    // reach the next header.
    for (uint32_t i = 0; i < count; ++i) {
        // Offsets come from the file: sums are taken in 64 bits, where they cannot wrap.
        if (uint64_t{at} + kCentralHeaderSize > archive.size() ||
            Read32(archive, at) != kCentralHeaderSignature) {
            error = "damaged zip central directory";
            return false;
        }
        ZipEntry entry;
        entry.flags = Read16(archive, at + 8);
        entry.method = Read16(archive, at + 10);
        entry.modTime = Read16(archive, at + 12);
        entry.modDate = Read16(archive, at + 14);
        entry.crc32 = Read32(archive, at + 16);
        uint32_t compressedSize = Read32(archive, at + 20);
        entry.uncompressedSize = Read32(archive, at + 24);
        size_t nameLength = Read16(archive, at + 28);
        size_t extraLength = Read16(archive, at + 30);
        size_t commentLength = Read16(archive, at + 32);
        // Where the entry's local header starts, counted from the start of the archive.
        uint32_t localOffset = Read32(archive, at + 42);
        if (at + kCentralHeaderSize + nameLength > archive.size()) {
            error = "damaged zip central directory";
            return false;
        }
        entry.name = archive.substr(at + kCentralHeaderSize, nameLength);
        at += kCentralHeaderSize + nameLength + extraLength + commentLength;
        // Bit 0 of the general purpose flags marks an encrypted entry, whose bytes could not be
        // inflated.
        if (entry.flags & 1) {
            error = "encrypted zip entries are not supported";
            return false;
        }
        if (uint64_t{localOffset} + kLocalHeaderSize > archive.size() ||
            Read32(archive, localOffset) != kLocalHeaderSignature) {
            error = "damaged zip entry '" + entry.name + "'";
            return false;
        }
        // The data follows the local header's own name and extra field, whose lengths (offsets 26
        // and 28) may differ from the central header's; e.g. a local header at 0 with a 9-byte
        // name and no extra field puts the data at 39.
        size_t dataAt = static_cast<size_t>(localOffset) + kLocalHeaderSize +
                        Read16(archive, localOffset + 26) + Read16(archive, localOffset + 28);
        // Written as compressedSize > size - dataAt so that no sum is formed. The size comes from
        // the central header, so an entry whose local header leaves its sizes for a descriptor
        // after the data still reads.
        if (dataAt > archive.size() || compressedSize > archive.size() - dataAt) {
            error = "damaged zip entry '" + entry.name + "'";
            return false;
        }
        // The compressed bytes are kept exactly as found, which lets WriteZip put an untouched
        // entry back byte for byte.
        entry.stored = archive.substr(dataAt, compressedSize);
        entries.push_back(std::move(entry));
    }
    return true;
}

// Method 0 copies the stored bytes, and method 8 inflates them in one call into a buffer sized
// from uncompressedSize. Either way, the CRC-32 of the result must match the one the directory
// gave.
bool InflateEntry(const ZipEntry& entry, std::string& data, std::string& error) {
    if (entry.method == 0) {
        data = entry.stored;
    } else if (entry.method == 8) {
        // Exactly uncompressedSize bytes of room: a stream that would produce more runs out of
        // output, never reaches Z_STREAM_END and is refused.
        data.assign(entry.uncompressedSize, '\0');
        z_stream stream{};
        // Negative window bits select raw deflate with no zlib header or trailer, the form in
        // which zip stores method 8.
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
            error = "cannot start decompression";
            return false;
        }
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(entry.stored.data()));
        stream.avail_in = static_cast<uInt>(entry.stored.size());
        stream.next_out = reinterpret_cast<Bytef*>(&data[0]);
        stream.avail_out = static_cast<uInt>(data.size());
        // All input and all output room are supplied, so Z_FINISH must complete the stream in this
        // single call.
        int result = inflate(&stream, Z_FINISH);
        size_t produced = stream.total_out;
        inflateEnd(&stream);
        // A stream that ends early would leave zero bytes at the end of data; the produced count
        // catches that.
        if (result != Z_STREAM_END || produced != entry.uncompressedSize) {
            error = "damaged compressed data in '" + entry.name + "'";
            return false;
        }
    } else {
        error = "zip entry '" + entry.name + "' uses an unsupported compression method";
        return false;
    }
    // crc32 seeded with 0 gives the standard CRC-32 that zip headers hold.
    uint32_t crc = static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    if (crc != entry.crc32) {
        error = "checksum mismatch in '" + entry.name + "'";
        return false;
    }
    return true;
}

// Never touches entry unless every step succeeds, so a failed call leaves the entry exactly as it
// was.
bool SetEntryData(ZipEntry& entry, const std::string& data, std::string& error) {
    z_stream stream{};
    // Raw deflate (negative window bits, memory level 8), the same form InflateEntry reads back.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        error = "cannot start compression";
        return false;
    }
    // deflateBound is large enough for Z_FINISH to finish in one call; the buffer is then trimmed
    // to total_out.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        error = "compression failed";
        return false;
    }
    // The entry is always deflated afterwards, even if it was stored before. Its name, times and
    // other flag bits stay as found.
    entry.method = 8;
    entry.flags &= static_cast<uint16_t>(~0x0008u);  // sizes now stand in the headers
    entry.crc32 = static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    entry.uncompressedSize = static_cast<uint32_t>(data.size());
    entry.stored = std::move(out);
    return true;
}

// The fields that the local header and the central directory header share, in the same
// order: flags, method, time, date, CRC, sizes and the name's length.
static void PutSharedHeaderFields(std::string& out, const ZipEntry& entry, uint16_t flags) {
    Put16(out, flags);
    Put16(out, entry.method);
    Put16(out, entry.modTime);
    Put16(out, entry.modDate);
    Put32(out, entry.crc32);
    // The compressed size is taken from stored itself, so it always agrees with the bytes written
    // after the header.
    Put32(out, static_cast<uint32_t>(entry.stored.size()));
    Put32(out, entry.uncompressedSize);
    Put16(out, static_cast<uint32_t>(entry.name.size()));
}

// Builds the archive and its central directory side by side. Each entry's local header and bytes
// go into archive at once and its directory header into directory, which is appended after the
// last entry.
std::string WriteZip(const std::vector<ZipEntry>& entries) {
    std::string archive;
    std::string directory;
    for (const ZipEntry& entry : entries) {
        // Taken before the local header is appended; the directory header records it as the
        // entry's offset.
        uint32_t offset = static_cast<uint32_t>(archive.size());
        // Bit 3 is cleared in both headers because the CRC and sizes are written in them and no
        // data descriptor follows the bytes.
        uint16_t flags = static_cast<uint16_t>(entry.flags & ~0x0008u);
        archive.reserve(archive.size() + kLocalHeaderSize + entry.name.size() +
                        entry.stored.size());
        Put32(archive, kLocalHeaderSignature);
        // Version needed to extract: 20.
        Put16(archive, 20);
        PutSharedHeaderFields(archive, entry, flags);
        // Extra field length 0: extra fields read from the input are not written back.
        Put16(archive, 0);
        archive += entry.name;
        archive += entry.stored;

        Put32(directory, kCentralHeaderSignature);
        // Version made by, then version needed, both 20.
        Put16(directory, 20);
        Put16(directory, 20);
        PutSharedHeaderFields(directory, entry, flags);
        // Extra length, comment length, disk number and internal attributes, all 0, then external
        // attributes 0.
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put32(directory, 0);
        Put32(directory, offset);
        directory += entry.name;
    }
    uint32_t directoryOffset = static_cast<uint32_t>(archive.size());
    archive += directory;
    // End record: both disk numbers 0, the entry count on this disk and in total, the directory's
    // size and offset, and an empty comment.
    Put32(archive, kEndSignature);
    Put16(archive, 0);
    Put16(archive, 0);
    Put16(archive, static_cast<uint32_t>(entries.size()));
    Put16(archive, static_cast<uint32_t>(entries.size()));
    Put32(archive, static_cast<uint32_t>(directory.size()));
    Put32(archive, directoryOffset);
    Put16(archive, 0);
    return archive;
}

}  // namespace noteends
