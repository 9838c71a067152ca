// The entry points other than invocation: the version query and the framework version, the
// initialisation flags, the plug-in menu records byte for byte, menu status and termination.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "framework/core/FrameworkVersion.h"
#include "plugin/CommandTable.h"
#include "plugin/EntryPoints.h"

namespace {

using MenuRecord = std::array<uint8_t, kMenuRecordSize + 8>;  // 8 guard bytes after the record

// Every byte, the 8 guard bytes included, starts as the given value, so any byte the entry point
// did not write still shows that value afterwards.
MenuRecord Filled(uint8_t value) {
    MenuRecord record;
    record.fill(value);
    return record;
}

// Takes exactly 64 bytes from the offset, embedded zeros and leftover fill included, so comparing
// with Padded checks the padding as well as the text.
std::string Field(const MenuRecord& record, size_t offset) {
    return std::string(reinterpret_cast<const char*>(record.data() + offset), 64);
}

// The text followed by zeros up to 64 bytes: the form a name or path field takes when it is fully
// written.
std::string Padded(const char* text) {
    std::string field(text);
    field.resize(64, '\0');
    return field;
}

// Each query stores its argument as the running version and returns it. The last call puts the
// starting value 0x0F000200 back, so tests run after this one see it again.
TEST(EntryPointsTest, FrameworkVersionStartsAtTheHostWordAndFollowsTheVersionQuery) {
    // This must run before any other version call of the process.
    EXPECT_EQ(0x0F000200u, RunningFinaleVersion);
    EXPECT_EQ(0x10000000u, FinaleExtensionVersion(0x10000000u));
    EXPECT_EQ(0x10000000u, RunningFinaleVersion);
    EXPECT_EQ(0xFFFFFFFFu, FinaleExtensionVersion(0xFFFFFFFFu));
    EXPECT_EQ(0xFFFFFFFFu, RunningFinaleVersion);
    EXPECT_EQ(0x0F000200u, FinaleExtensionVersion(0x0F000200u));
}

TEST(EntryPointsTest, InitSetsBitZeroAndKeepsTheOthers) {
    struct Case {
        uint32_t before;
        uint32_t after;
    };
    // Bit 0 is set whether it was clear or already set, and the other 31 bits pass through: 0x80
    // becomes 0x81, and 0xFFFFFFFE becomes 0xFFFFFFFF.
    const Case cases[] = {{0x80, 0x81}, {0, 1}, {1, 1}, {0xFFFFFFFEu, 0xFFFFFFFFu}};
    for (const Case& c : cases) {
        uint32_t flags = c.before;
        // The first argument is arbitrary; the answer is 1 for any value.
        EXPECT_EQ(1, FinaleExtensionInit(0xDEADBEEF, &flags));
        EXPECT_EQ(c.after, flags);
    }
}

TEST(EntryPointsTest, MenuRecordsHoldTheCommandsByteForByte) {
    struct Case {
        int32_t index;
        const char* name;
        const char* description;
        const char* path;
    };
    const Case cases[] = {
        {0, "Ostrek Note Ends - 8ths",
         "Aligns the note ends on 8th note boundaries, extending the note ", "Note Ends/8ths"},
        {-1, "Ostrek Note Ends - 8ths",
         "Aligns the note ends on 8th note boundaries, extending the note ", "Note Ends/8ths"},
        {-32768, "Ostrek Note Ends - 8ths",
         "Aligns the note ends on 8th note boundaries, extending the note ", "Note Ends/8ths"},
        {1, "Ostrek Note Ends - Quarters",
         "Aligns the note ends on quarter note boundaries, extending the n", "Note Ends/Quarters"},
        {0x00010001, "Ostrek Note Ends - Quarters",
         "Aligns the note ends on quarter note boundaries, extending the n", "Note Ends/Quarters"},
    };
    // Indexes 0, -1 and -32768 all give the first command, and 1 and 0x00010001 give the second.
    // The record holds 64-byte fields for name, description and path at 0, 64 and 128, and then
    // bytes 192 to 195 read 1, 0, 0, 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        MenuRecord record = Filled(0xCC);
        EXPECT_EQ(1, FinaleExtensionEnumerate(0, c.index, record.data()));
        EXPECT_EQ(Padded(c.name), Field(record, 0));
        // The description text fills its field exactly, so no terminating zero fits and the field
        // compares as 64 raw bytes.
        ASSERT_EQ(64u, std::strlen(c.description));
        EXPECT_EQ(std::string(c.description), Field(record, 64));  // 64 bytes, no terminator
        EXPECT_EQ(Padded(c.path), Field(record, 128));
        EXPECT_EQ(1, record[192]);
        EXPECT_EQ(0, record[193]);
        EXPECT_EQ(0, record[194]);
        EXPECT_EQ(0, record[195]);
        // The guard bytes past kMenuRecordSize must still be 0xCC, so nothing was written beyond
        // the record.
        for (size_t i = kMenuRecordSize; i < record.size(); ++i) EXPECT_EQ(0xCC, record[i]) << i;
    }
}

TEST(EntryPointsTest, EnumerationPastTheTableWritesNothing) {
    // 0x00010002 has 2 in its low 16 bits, so, like 2, 3 and 32767, it lies past the two commands.
    // The call answers 0 and leaves every byte at its fill.
    const int32_t indexes[] = {2, 3, 32767, 0x00010002};
    for (int32_t index : indexes) {
        MenuRecord record = Filled(0x5A);
        EXPECT_EQ(0, FinaleExtensionEnumerate(0, index, record.data())) << index;
        EXPECT_EQ(Filled(0x5A), record) << index;
    }
}

TEST(EntryPointsTest, MenuStatusAndTermination) {
    // Status is 1 whatever the argument, and it stays 1 after Terminate.
    EXPECT_EQ(1, FinaleExtensionGetMenuStatus(0));
    EXPECT_EQ(1, FinaleExtensionGetMenuStatus(0xFFFFFFFFu));
    FinaleExtensionTerminate(0);
    EXPECT_EQ(1, FinaleExtensionGetMenuStatus(7));  // nothing was torn down
}

TEST(EntryPointsTest, CommandTableGrids) {
    // The grids 512 and 1024 belong to the 8ths and Quarters commands listed at indexes 0 and 1.
    EXPECT_EQ(512, kNoteEndsCommands[0].grid);
    EXPECT_EQ(1024, kNoteEndsCommands[1].grid);
}

}  // namespace
