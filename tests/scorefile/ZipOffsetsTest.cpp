// Offsets read from a damaged archive: a directory or local header offset near the top of the
// 32-bit range must be refused, never wrapped around into a read before the archive's bytes
// (the fuzz target found such a read in an earlier zip reader; the sanitizer build catches it).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "scorefile/Zip.h"

namespace {

void Put32At(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

TEST(ZipOffsetsTest, OffsetsThatWouldWrapAroundAreRefused) {
    std::string archive, error;
    ASSERT_TRUE(scorefile::CreateZip({{"score.musicxml", "<score-partwise/>"}}, archive, error));
    const size_t central = archive.find(std::string("PK\x01\x02", 4));
    const size_t end = archive.find(std::string("PK\x05\x06", 4));
    ASSERT_NE(central, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    std::string data;
    ASSERT_EQ(scorefile::ReadZipMember(archive, "score.musicxml", 1 << 20, data, error),
              scorefile::ZipResult::Ok)
        << error;

    for (uint32_t offset : {0xFFFFFFFFu - 20, 0xFFFFFFF0u, 0xFFFFFFE2u}) {
        SCOPED_TRACE(offset);
        std::string localOffset = archive;
        Put32At(localOffset, central + 42, offset);
        EXPECT_NE(scorefile::ReadZipMember(localOffset, "score.musicxml", 1 << 20, data, error),
                  scorefile::ZipResult::Ok);
        std::string directoryOffset = archive;
        Put32At(directoryOffset, end + 16, offset);
        std::vector<std::string> names;
        EXPECT_NE(scorefile::ListZip(directoryOffset, names, error), scorefile::ZipResult::Ok);
    }
}

}  // namespace
