// The preference record maps: the shape of every structure map, the entries whose values are
// fixed, the tag maps with their conditions, and the 16/32-bit converters.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "hostapi/PrefsMap.h"

namespace {

// L packs two letters high byte first, matching the letters field of a map entry: L("68") is
// 0x3638.
uint16_t L(const char* letters) {
    return static_cast<uint16_t>((static_cast<uint8_t>(letters[0]) << 8) |
                                 static_cast<uint8_t>(letters[1]));
}

// A source record as "letters/first/second" (first 0 = the default 0xFFFE).
std::string SourceName(const PREFERENCE_LOCATION_MAPRECORD& e) {
    // The letters come back out high byte first, the inverse of L, so names compare directly with
    // the Plain and With lists.
    std::string name;
    name += static_cast<char>(e.letters >> 8);
    name += static_cast<char>(e.letters & 0xFF);
    return name + "/" + std::to_string(e.firstWord) + "/" + std::to_string(e.secondWord);
}

// Describes one structure map. It holds a name for traces, the tag and first word passed to
// mapPrefStruct, and the table it should return. It also holds the entry count, the record size in
// bytes and the SourceName of every source record its entries read.
struct StructCase {
    const char* name;
    uint32_t tag;
    int16_t firstWord;
    PREFERENCE_LOCATION_MAPRECORD* table;
    int16_t count;
    int32_t size;
    std::set<std::string> sources;
};

// Names records that are read with both words 0. For example, Plain({"13"}) is {"13/0/0"}.
std::set<std::string> Plain(std::initializer_list<const char*> letters) {
    std::set<std::string> names;
    for (const char* l : letters) names.insert(std::string(l) + "/0/0");
    return names;
}

// Adds records given in full, for those that are read with non-zero words.
std::set<std::string> With(std::set<std::string> names, std::initializer_list<const char*> more) {
    for (const char* name : more) names.insert(name);
    return names;
}

const std::vector<StructCase>& StructCases() {
    // Built once and shared by every structure test below, so each table, count and size is
    // checked against this one list.
    static const std::vector<StructCase> cases = {
        {"DistancePrefs", 0x70664450, 3, EDTDistancePrefs_MAP_ARRAY, 36, 76,
         With(Plain({"01", "13", "14", "18", "19", "20", "21", "22", "27", "39", "59", "65", "67",
                     "68"}),
              {"77/0/4"})},
        {"ExtractPrefs",
         0x70664558,
         0,
         EDTExtractPrefs_MAP_ARRAY,
         25,
         50,
         {"77/0/4", "77/0/5", "77/0/6", "77/0/7", "77/0/8"}},
        {"MiscDocPrefs", 0x70664D53, 1, EDTMiscDocPrefs_MAP_ARRAY, 49, 104,
         With(Plain({"01", "03", "05", "09", "12", "13", "15", "16", "17", "19", "20", "23", "27",
                     "31", "36", "44", "62", "76", "93"}),
              {"41/0/0", "41/0/1", "41/0/2", "FI/10/0"})},
        {"PianoBracePrefs", 0x70665042, 0, EDTPianoBracePrefs_MAP_ARRAY, 11, 44,
         Plain({"45", "60", "61", "64", "65"})},
        {"PageFormatPrefsScore", 0x70665046, 0, EDTPageFormatPrefsScore_MAP_ARRAY, 22, 48,
         Plain({"01", "02", "03", "13", "14", "15", "16", "17", "39"})},
        {"PlaybackPrefs", 0x7066504C, 0, EDTPlaybackPrefs_MAP_ARRAY, 7, 14,
         Plain({"13", "36", "37", "39"})},
        {"RepeatPrefs", 0x70665250, 0, EDTRepeatPrefs_MAP_ARRAY, 20, 40,
         Plain({"05", "70", "71", "72", "76"})},
        {"SizePrefs", 0x70665349, 0, EDTSizePrefs_MAP_ARRAY, 23, 54,
         Plain({"01", "03", "14", "20", "21", "23", "27", "58", "59", "62", "64", "67", "68", "69",
                "97"})},
        {"SmartShapePrefs", 0x70665353, 0, EDTSmartShapePrefs_MAP_ARRAY, 43, 96,
         With(Plain({"11", "12", "50", "51", "69", "92", "93"}),
              {"53/0/0", "53/0/1", "97/0/1", "FI/11/0", "FI/12/0"})},
    };
    return cases;
}

TEST(PrefsStructMapTest, EveryStructureMapIsFoundWithItsEntryCountAndRecordSize) {
    for (const StructCase& c : StructCases()) {
        SCOPED_TRACE(c.name);
        PREFERENCE_LOCATION_MAPRECORD* table = nullptr;
        int16_t count = -1;
        // count starts at -1 and table at nullptr, so outputs left unwritten fail the checks.
        ASSERT_TRUE(mapPrefStruct(c.tag, c.firstWord, &table, &count));
        EXPECT_EQ(table, c.table);
        EXPECT_EQ(count, c.count);
        // PrefsStructSize, given the returned table and count, must match the listed record size.
        EXPECT_EQ(PrefsStructSize(table, count), c.size);
    }
}

TEST(PrefsStructMapTest, EveryStructureMapCoversItsRecordExactlyOnce) {
    for (const StructCase& c : StructCases()) {
        SCOPED_TRACE(c.name);
        // Keeps one counter per byte of the record, and each entry adds one to every byte it
        // writes. For example, destOffset 18 with size 4 marks bytes 18 to 21.
        std::vector<int> written(static_cast<size_t>(c.size), 0);
        for (int16_t i = 0; i < c.count; ++i) {
            const PREFERENCE_LOCATION_MAPRECORD& e = c.table[i];
            SCOPED_TRACE(i);
            ASSERT_TRUE(e.fieldSize == 2 || e.fieldSize == 4);
            // The bound is asserted before counting, so written is never indexed past the record.
            ASSERT_LE(e.destOffset + e.fieldSize, c.size);
            for (int b = 0; b < e.fieldSize; ++b) ++written[e.destOffset + b];
        }
        // Counting every byte exactly once means there are no gaps and no overlapping fields.
        for (int b = 0; b < c.size; ++b) EXPECT_EQ(written[b], 1) << "byte " << b;
    }
}

TEST(PrefsStructMapTest, EveryEntryReadsInsideItsSourceRecordWithAConversionFitForItsSize) {
    for (const StructCase& c : StructCases()) {
        SCOPED_TRACE(c.name);
        std::set<std::string> words;
        for (int16_t i = 0; i < c.count; ++i) {
            const PREFERENCE_LOCATION_MAPRECORD& e = c.table[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(e.done, 0);
            // A field reads fieldSize / 2 sixteen-bit words starting at sourceIndex, and all of
            // them must lie within kPrefsSourceWords.
            EXPECT_LE(e.sourceIndex + e.fieldSize / 2, kPrefsSourceWords);
            // Four-byte fields must join two words in either order. Two-byte fields take one word
            // either plain, inverted or by its low byte.
            if (e.fieldSize == 4)
                EXPECT_TRUE(e.conversion == kPrefsConvertHighLow ||
                            e.conversion == kPrefsConvertLowHigh);
            else
                EXPECT_TRUE(e.conversion == kPrefsConvertNone ||
                            e.conversion == kPrefsConvertInverted ||
                            e.conversion == kPrefsConvertLowByte);
            // No source word feeds two fields of one record.
            for (int w = 0; w < e.fieldSize / 2; ++w)
                EXPECT_TRUE(
                    words.insert(SourceName(e) + "#" + std::to_string(e.sourceIndex + w)).second);
        }
    }
}

TEST(PrefsStructMapTest, EveryStructureMapReadsExactlyItsListedSourceRecords) {
    for (const StructCase& c : StructCases()) {
        SCOPED_TRACE(c.name);
        std::set<std::string> sources;
        // The set of records read must equal the listed set exactly, with none missing and none
        // extra.
        for (int16_t i = 0; i < c.count; ++i) sources.insert(SourceName(c.table[i]));
        EXPECT_EQ(sources, c.sources);
    }
}

// Locates one entry by table and index, together with the values it must hold.
struct FixedEntry {
    PREFERENCE_LOCATION_MAPRECORD* table;
    int index;
    const char* letters;
    uint16_t firstWord;
    uint16_t secondWord;
    uint16_t sourceIndex;
    uint16_t destOffset;
    uint16_t size;
    MAP_ARRAY_CONVERSION conversion;
};

TEST(PrefsStructMapTest, EntriesWithFixedValuesHoldThem) {
    const FixedEntry cases[] = {
        {EDTDistancePrefs_MAP_ARRAY, 9, "68", 0, 0, 4, 18, 4, kPrefsConvertHighLow},
        {EDTDistancePrefs_MAP_ARRAY, 34, "01", 0, 0, 5, 74, 2, kPrefsConvertNone},
        {EDTDistancePrefs_MAP_ARRAY, 35, "77", 0, 4, 0, 72, 2, kPrefsConvertNone},
        {EDTExtractPrefs_MAP_ARRAY, 21, "77", 0, 7, 4, 46, 2, kPrefsConvertNone},
        {EDTExtractPrefs_MAP_ARRAY, 22, "77", 0, 7, 5, 48, 2, kPrefsConvertNone},
        {EDTExtractPrefs_MAP_ARRAY, 23, "77", 0, 8, 0, 42, 2, kPrefsConvertNone},
        {EDTExtractPrefs_MAP_ARRAY, 24, "77", 0, 8, 1, 44, 2, kPrefsConvertNone},
        {EDTMiscDocPrefs_MAP_ARRAY, 6, "36", 0, 0, 1, 12, 2, kPrefsConvertInverted},
        {EDTMiscDocPrefs_MAP_ARRAY, 26, "19", 0, 0, 4, 52, 2, kPrefsConvertLowByte},
        {EDTMiscDocPrefs_MAP_ARRAY, 27, "19", 0, 0, 5, 54, 2, kPrefsConvertLowByte},
        {EDTMiscDocPrefs_MAP_ARRAY, 48, "FI", 10, 0, 2, 102, 2, kPrefsConvertNone},
        {EDTSmartShapePrefs_MAP_ARRAY, 8, "FI", 12, 0, 0, 16, 4, kPrefsConvertHighLow},
        {EDTSmartShapePrefs_MAP_ARRAY, 9, "FI", 12, 0, 2, 20, 4, kPrefsConvertHighLow},
    };
    for (const FixedEntry& c : cases) {
        // The indexing is unchecked, and every index listed is below its table's count in
        // StructCases.
        const PREFERENCE_LOCATION_MAPRECORD& e = c.table[c.index];
        SCOPED_TRACE(c.index);
        EXPECT_EQ(e.letters, L(c.letters));
        EXPECT_EQ(e.firstWord, c.firstWord);
        EXPECT_EQ(e.secondWord, c.secondWord);
        EXPECT_EQ(e.sourceIndex, c.sourceIndex);
        EXPECT_EQ(e.destOffset, c.destOffset);
        EXPECT_EQ(e.fieldSize, c.size);
        EXPECT_EQ(static_cast<int>(e.conversion), static_cast<int>(c.conversion));
    }
}

TEST(PrefsStructMapTest, OnlyThePianoBraceMapIsAllLongHighFirstAndOnlyOneMiscFieldIsInverted) {
    // All 11 PianoBrace entries are four-byte fields joined high-low.
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(EDTPianoBracePrefs_MAP_ARRAY[i].fieldSize, 4);
        EXPECT_EQ(static_cast<int>(EDTPianoBracePrefs_MAP_ARRAY[i].conversion),
                  static_cast<int>(kPrefsConvertHighLow));
    }
    // SmartShape entries 12 to 17 read by low byte, and each reads from record 12, 11 or 69.
    for (int i = 12; i <= 17; ++i) {
        const PREFERENCE_LOCATION_MAPRECORD& e = EDTSmartShapePrefs_MAP_ARRAY[i];
        EXPECT_EQ(static_cast<int>(e.conversion), static_cast<int>(kPrefsConvertLowByte)) << i;
        EXPECT_TRUE(e.letters == L("12") || e.letters == L("11") || e.letters == L("69")) << i;
    }
    // Across all nine maps, only one entry is inverted: MiscDocPrefs entry 6, as listed in the
    // fixed values.
    int inverted = 0;
    for (const StructCase& c : StructCases())
        for (int16_t i = 0; i < c.count; ++i)
            if (c.table[i].conversion == kPrefsConvertInverted) ++inverted;
    EXPECT_EQ(inverted, 1);
}

TEST(PrefsStructMapTest, PageFormatIsStructuredOnlyForTheScore) {
    PREFERENCE_LOCATION_MAPRECORD* table = nullptr;
    int16_t count = 0;
    // With first word 0, the page format tag maps to the score table of 22 entries.
    EXPECT_TRUE(mapPrefStruct(0x70665046, 0, &table, &count));
    EXPECT_EQ(count, 22);

    // A one-entry sentinel with count 99 shows that refused first words leave both outputs as they
    // were. Unknown tags in the next test behave differently and clear the outputs.
    PREFERENCE_LOCATION_MAPRECORD sentinel[1] = {};
    for (int16_t firstWord : {1, 2, -1}) {
        table = sentinel;
        count = 99;
        EXPECT_FALSE(mapPrefStruct(0x70665046, firstWord, &table, &count)) << firstWord;
        EXPECT_EQ(table, sentinel) << "outputs stay as they were";
        EXPECT_EQ(count, 99);
    }
}

TEST(PrefsStructMapTest, OtherTagsHaveNoStructureMapAndClearTheOutputs) {
    // These tags have no structure map, including 0x70664747, which does have a tag map. Each
    // returns false and sets table to null and count to 0.
    for (uint32_t tag : {0x70666770u, 0x534F4D53u, 0x70664747u, 0u}) {
        PREFERENCE_LOCATION_MAPRECORD sentinel[1] = {};
        PREFERENCE_LOCATION_MAPRECORD* table = sentinel;
        int16_t count = 7;
        EXPECT_FALSE(mapPrefStruct(tag, 0, &table, &count)) << std::hex << tag;
        EXPECT_EQ(table, nullptr);
        EXPECT_EQ(count, 0);
    }
}

struct TagCase {
    uint32_t tag;
    int16_t firstWord;
    uint32_t replacement;  // 0: no tag map
    // count is how many source records the run holds, and start is the index of the first one.
    int16_t count;
    int16_t start;
};

// mapPrefTag turns a tag and first word into a replacement tag, a count of source records and a
// start index. For some tags the first word must lie in a range, and start is then the first word
// minus one. For example, 0x70664762 takes 1 to 4, so 4 gives start 3, while 5 or 0 give no map.
// 0x7066534E takes 1 to 128. Other tags ignore the word, as 0x70664744 at 300 shows.
TEST(PrefsTagMapTest, TagMapsAnswerTheirRunOfSourceRecordsWhenTheirConditionHolds) {
    const TagCase cases[] = {
        {0x70664744, 0, 0x6F743739, 1, 0},  {0x70664744, 300, 0x6F743739, 1, 0},
        {0x70664747, 0, 0x6F743838, 11, 0}, {0x70664762, 1, 0x6F743938, 1, 0},
        {0x70664762, 4, 0x6F743938, 1, 3},  {0x70664762, 5, 0, 0, 0},
        {0x70664762, 0, 0, 0, 0},           {0x70664764, 2, 0x6F743830, 1, 0},
        {0x70664773, 1, 0x6F743931, 1, 0},  {0x70664773, 2, 0, 0, 0},
        {0x70664773, 0, 0, 0, 0},           {0x70664D4D, 0, 0x6F743235, 2, 0},
        {0x70664E44, 0, 0x6F743034, 1, 0},  {0x70664E64, 0, 0x6F743636, 1, 0},
        {0x70665046, 1, 0x6F743737, 4, 0},  {0x70665046, 2, 0, 0, 0},
        {0x70665046, 0, 0, 0, 0},           {0x70665343, 0, 0x6F743532, 2, 0},
        {0x7066534E, 1, 0x6F743430, 1, 0},  {0x7066534E, 128, 0x6F743430, 1, 127},
        {0x7066534E, 129, 0, 0, 0},         {0x7066534E, -1, 0, 0, 0},
        {0x70665350, 0, 0x6F743934, 3, 0},  {0x7066536C, 15, 0x6F743236, 1, 14},
        {0x7066536C, 16, 0, 0, 0},          {0x70665443, 0, 0x6F743836, 5, 0},
        {0x70665449, 0, 0x6F743834, 4, 0},  {0x70665458, 0, 0x6F743738, 8, 0},
        {0x70665470, 0, 0x6F743835, 4, 0},  {0x70665473, 9, 0x6F743930, 1, 8},
        {0x70665473, 10, 0, 0, 0},          {0x70664D53, 0, 0, 0, 0},
        {0x534F4D53, 1, 0, 0, 0},
    };
    for (const TagCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.tag << std::dec << " word " << c.firstWord);
        // The outputs are pre-filled, so the expected zeros show that mapPrefTag writes zeros when
        // a tag has no map.
        uint32_t replacement = 0xDEADBEEF;
        int16_t count = 77;
        int16_t start = 77;
        mapPrefTag(c.tag, c.firstWord, &replacement, &count, &start);
        EXPECT_EQ(replacement, c.replacement);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(start, c.start);
    }
}

struct FourbyteCase {
    int16_t first;
    int16_t second;
    MAP_ARRAY_CONVERSION conversion;
    uint32_t value;
};

// High-low puts the first half in the upper 16 bits, and low-high puts the second half there. Each
// half is taken as its 16-bit pattern, so (1, -1) gives 0x0001FFFF or 0xFFFF0001. Conversions
// meant for two-byte fields give 0.
TEST(PrefsConverterTest, FourbyteJoinsTheHalvesInTheOrderOfItsConversion) {
    const FourbyteCase cases[] = {
        {1, -1, kPrefsConvertHighLow, 0x0001FFFF},
        {1, -1, kPrefsConvertLowHigh, 0xFFFF0001},
        {1, -1, kPrefsConvertNone, 0},
        {1, -1, kPrefsConvertInverted, 0},
        {1, -1, kPrefsConvertLowByte, 0},
        {-2, 0x1234, kPrefsConvertHighLow, 0xFFFE1234},
        {0, 0, kPrefsConvertHighLow, 0},
        {-32768, 32767, kPrefsConvertLowHigh, 0x7FFF8000},
    };
    for (const FourbyteCase& c : cases)
        EXPECT_EQ(static_cast<uint32_t>(makePrefsFourbyte(c.first, c.second, c.conversion)),
                  c.value)
            << c.first << " " << c.second << " conversion " << c.conversion;
}

// The split is the inverse: high-low writes the upper half to first, and low-high writes it to
// second. Any other conversion leaves 111 and 222 in place.
TEST(PrefsConverterTest, TwobytesSplitsHighHalfFirstOrLowHalfFirstAndOtherwiseWritesNothing) {
    struct Case {
        uint32_t value;
        MAP_ARRAY_CONVERSION conversion;
        int16_t first;
        int16_t second;
    };
    const Case cases[] = {
        {0x0001FFFF, kPrefsConvertHighLow, 1, -1},    {0x0001FFFF, kPrefsConvertLowHigh, -1, 1},
        {0x0001FFFF, kPrefsConvertNone, 111, 222},    {0x0001FFFF, kPrefsConvertInverted, 111, 222},
        {0x0001FFFF, kPrefsConvertLowByte, 111, 222},
    };
    for (const Case& c : cases) {
        int16_t first = 111;
        int16_t second = 222;
        makePrefsTwobytes(static_cast<int32_t>(c.value), &first, &second, c.conversion);
        EXPECT_EQ(first, c.first) << c.conversion;
        EXPECT_EQ(second, c.second) << c.conversion;
    }
}

// The values include all-ones, the sign bit alone and halves with the top bit set, so each half
// must round-trip as its exact bit pattern.
TEST(PrefsConverterTest, SplittingAndJoiningAgainGivesTheValueBack) {
    for (MAP_ARRAY_CONVERSION conversion : {kPrefsConvertHighLow, kPrefsConvertLowHigh}) {
        for (uint32_t value : {0u, 1u, 0xFFFFFFFFu, 0x80000000u, 0x7FFF8001u, 0x12345678u}) {
            int16_t first = 0;
            int16_t second = 0;
            makePrefsTwobytes(static_cast<int32_t>(value), &first, &second, conversion);
            EXPECT_EQ(static_cast<uint32_t>(makePrefsFourbyte(first, second, conversion)), value);
        }
    }
}

}  // namespace
