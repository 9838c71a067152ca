// Offsets read from a damaged archive: a directory or local header offset near the top of the
// 32-bit range must be refused, not wrapped around into a read before the archive's bytes
// (found by the MusicXML fuzz target; the sanitizer build catches the read).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/noteends/Zip.h"

namespace {

void Put32At(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

size_t Find(const std::string& bytes, const char* signature) {
    return bytes.find(std::string(signature, 4));
}

TEST(ZipOffsetsTest, OffsetsThatWouldWrapAroundAreRefused) {
    std::vector<noteends::ZipEntry> entries(1);
    std::string error;
    entries[0].name = "score.musicxml";
    ASSERT_TRUE(noteends::SetEntryData(entries[0], "<score-partwise/>", error));
    const std::string archive = noteends::WriteZip(entries);
    const size_t central = Find(archive, "PK\x01\x02");
    const size_t end = Find(archive, "PK\x05\x06");
    ASSERT_NE(central, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    std::vector<noteends::ZipEntry> read;
    ASSERT_TRUE(noteends::ReadZip(archive, read, error)) << error;

    for (uint32_t offset : {0xFFFFFFFFu - 20, 0xFFFFFFF0u, 0xFFFFFFE2u}) {
        SCOPED_TRACE(offset);
        std::string localOffset = archive;
        Put32At(localOffset, central + 42, offset);
        EXPECT_FALSE(noteends::ReadZip(localOffset, read, error));
        std::string directoryOffset = archive;
        Put32At(directoryOffset, end + 16, offset);
        EXPECT_FALSE(noteends::ReadZip(directoryOffset, read, error));
    }
}

}  // namespace
