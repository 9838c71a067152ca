// Preference record maps: where each field of a preference record ('p','f',x,y) lives when the
// host keeps it scattered over its small 12-byte source records ('o','t',x,y), and the two
// converters that join two 16-bit words into a 32-bit field and split it again.
// The tables are process-wide data owned by this file; only the done marks change, and only
// during one mapped load or save (EnigmaData.cpp). Host thread only, one mapped call at a time.
#pragma once

#include <cstddef>
#include <cstdint>

// How a field of a preference record is made from the words of its source record.
enum MAP_ARRAY_CONVERSION : int32_t {
    kPrefsConvertNone = 0,      // 2-byte field: the word as it stands
    kPrefsConvertHighLow = 1,   // 4-byte field: word at the index is the high half
    kPrefsConvertLowHigh = 2,   // 4-byte field: word at the index is the low half
    kPrefsConvertInverted = 3,  // 2-byte field: 1 when the word is 0, else 0
    kPrefsConvertLowByte = 4,   // 2-byte field: the low byte (read unsigned, written signed)
};

// Source records: 'o','t' and two letters, six 16-bit words, always moved with this size.
constexpr uint32_t kPrefsSourceTagBase = 0x6F740000;
constexpr int32_t kPrefsSourceSize = 12;
constexpr int kPrefsSourceWords = 6;
// A first address word of 0 in a map entry stands for this one.
constexpr uint16_t kPrefsDefaultFirstWord = 0xFFFE;

#pragma pack(push, 1)
// One field of a structure-mapped preference record, 18 bytes.
struct PREFERENCE_LOCATION_MAPRECORD {
    int16_t done;                     // +0  set while one load or save has handled the entry
    uint16_t letters;                 // +2  third and fourth characters of the source tag
    uint16_t firstWord;               // +4  source address word 1; 0 stands for 0xFFFE
    uint16_t secondWord;              // +6  source address word 2
    uint16_t destOffset;              // +8  byte offset of the field in the preference record
    uint16_t sourceIndex;             // +10 word index (0 to 5) in the source record
    uint16_t fieldSize;               // +12 2 or 4
    MAP_ARRAY_CONVERSION conversion;  // +14
};
#pragma pack(pop)
static_assert(sizeof(PREFERENCE_LOCATION_MAPRECORD) == 18, "preference map entry size");
static_assert(offsetof(PREFERENCE_LOCATION_MAPRECORD, destOffset) == 8, "destination offset");
static_assert(offsetof(PREFERENCE_LOCATION_MAPRECORD, conversion) == 14, "conversion");

// The nine structure maps, named after the host's preference record each one assembles.
extern PREFERENCE_LOCATION_MAPRECORD EDTDistancePrefs_MAP_ARRAY[36];
extern PREFERENCE_LOCATION_MAPRECORD EDTExtractPrefs_MAP_ARRAY[25];
extern PREFERENCE_LOCATION_MAPRECORD EDTMiscDocPrefs_MAP_ARRAY[49];
extern PREFERENCE_LOCATION_MAPRECORD EDTPianoBracePrefs_MAP_ARRAY[11];
extern PREFERENCE_LOCATION_MAPRECORD EDTPageFormatPrefsScore_MAP_ARRAY[22];
extern PREFERENCE_LOCATION_MAPRECORD EDTPlaybackPrefs_MAP_ARRAY[7];
extern PREFERENCE_LOCATION_MAPRECORD EDTRepeatPrefs_MAP_ARRAY[20];
extern PREFERENCE_LOCATION_MAPRECORD EDTSizePrefs_MAP_ARRAY[23];
extern PREFERENCE_LOCATION_MAPRECORD EDTSmartShapePrefs_MAP_ARRAY[43];

// The source record tag of a map entry ('o','t' and its letters).
inline uint32_t PrefsSourceTag(const PREFERENCE_LOCATION_MAPRECORD& entry) {
    return kPrefsSourceTagBase | entry.letters;
}
// The source record's first address word as the host sees it (0 in a table means 0xFFFE).
inline uint16_t PrefsSourceFirstWord(const PREFERENCE_LOCATION_MAPRECORD& entry) {
    return entry.firstWord == 0 ? kPrefsDefaultFirstWord : entry.firstWord;
}

// True with the table and its entry count when the tag is assembled field by field (for
// 'p','f','P','F' only with first address word 0). Other tags: false, table null, count 0;
// 'p','f','P','F' with another first word: false, outputs left as they were.
bool mapPrefStruct(uint32_t tag, int16_t firstWord, PREFERENCE_LOCATION_MAPRECORD** table,
                   int16_t* count);

// Count and start are set to 0 first. When the record is a run of consecutive source records,
// sets the replacement tag, the number of source records and the second address word of the
// first one; otherwise the replacement tag becomes 0.
void mapPrefTag(uint32_t tag, int16_t firstWord, uint32_t* replacementTag, int16_t* count,
                int16_t* start);

// Joins two source words into a 32-bit field (conversions 1 and 2; any other gives 0).
int32_t makePrefsFourbyte(int16_t first, int16_t second, MAP_ARRAY_CONVERSION conversion);
// Splits a 32-bit field into two source words (conversions 1 and 2; any other writes nothing).
void makePrefsTwobytes(int32_t value, int16_t* first, int16_t* second,
                       MAP_ARRAY_CONVERSION conversion);

// The record size of a structure map: the sum of its field sizes.
int32_t PrefsStructSize(const PREFERENCE_LOCATION_MAPRECORD* table, int16_t count);
