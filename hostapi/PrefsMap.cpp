// The preference record maps and their converters. The table values mirror the host's own
// record layouts: which word of which 12-byte source record holds each preference field.
#include "hostapi/PrefsMap.h"

namespace {

// Packs a two-character literal into 16 bits, first character in the high byte, so "01" becomes
// 0x3031. The array size of 3 admits only two-character literals plus their terminator. Each
// character goes through uint8_t first, so a char with its top bit set cannot sign-extend into the
// high byte.
constexpr uint16_t Letters(const char (&text)[3]) {
    return static_cast<uint16_t>((static_cast<uint8_t>(text[0]) << 8) |
                                 static_cast<uint8_t>(text[1]));
}

// One entry: source letters, source address words (0 first word: 0xFFFE), destination offset,
// source word index, field size, conversion.
constexpr PREFERENCE_LOCATION_MAPRECORD Field(const char (&source)[3], uint16_t firstWord,
                                              uint16_t secondWord, uint16_t destOffset,
                                              uint16_t sourceIndex, uint16_t size = 2,
                                              MAP_ARRAY_CONVERSION conversion = kPrefsConvertNone) {
    // The leading 0 fills the record's first member. The other members follow the order of the
    // parameters, with the letters packed by Letters.
    return PREFERENCE_LOCATION_MAPRECORD{0,          Letters(source), firstWord, secondWord,
                                         destOffset, sourceIndex,     size,      conversion};
}

// A 4-byte field, high half first.
constexpr PREFERENCE_LOCATION_MAPRECORD Long(const char (&source)[3], uint16_t firstWord,
                                             uint16_t secondWord, uint16_t destOffset,
                                             uint16_t sourceIndex) {
    // The entry claims 4 bytes of the destination. Its kPrefsConvertHighLow conversion makes
    // makePrefsFourbyte place the first of the two source words in the high half.
    return Field(source, firstWord, secondWord, destOffset, sourceIndex, 4, kPrefsConvertHighLow);
}

// Short aliases keep the table lines narrow. Fields marked with them still default to a size of 2.
constexpr MAP_ARRAY_CONVERSION kInv = kPrefsConvertInverted;
constexpr MAP_ARRAY_CONVERSION kByte = kPrefsConvertLowByte;

}  // namespace

// 'p','f','D','P': 76 bytes.
PREFERENCE_LOCATION_MAPRECORD EDTDistancePrefs_MAP_ARRAY[36] = {
    Field("01", 0, 0, 0, 0),  Field("01", 0, 0, 2, 1),  Field("01", 0, 0, 4, 2),
    Field("13", 0, 0, 6, 0),  Field("13", 0, 0, 8, 1),  Field("14", 0, 0, 10, 0),
    Field("14", 0, 0, 12, 3), Field("18", 0, 0, 14, 0), Field("18", 0, 0, 16, 1),
    Long("68", 0, 0, 18, 4),  Field("19", 0, 0, 22, 0), Field("19", 0, 0, 24, 2),
    Field("20", 0, 0, 26, 0), Field("20", 0, 0, 28, 1), Field("21", 0, 0, 30, 0),
    Field("21", 0, 0, 32, 5), Field("22", 0, 0, 34, 0), Field("22", 0, 0, 36, 1),
    Field("27", 0, 0, 38, 0), Field("27", 0, 0, 40, 3), Long("39", 0, 0, 42, 0),
    Field("39", 0, 0, 46, 2), Field("59", 0, 0, 48, 0), Field("59", 0, 0, 50, 1),
    Field("65", 0, 0, 52, 4), Field("65", 0, 0, 54, 5), Field("67", 0, 0, 56, 0),
    Field("67", 0, 0, 58, 1), Field("68", 0, 0, 60, 0), Field("68", 0, 0, 62, 1),
    Field("13", 0, 0, 64, 2), Field("14", 0, 0, 66, 1), Field("01", 0, 0, 68, 3),
    Field("18", 0, 0, 70, 2), Field("01", 0, 0, 74, 5), Field("77", 0, 4, 72, 0),
};

// 'p','f','E','X': 50 bytes, from five ot77 records.
PREFERENCE_LOCATION_MAPRECORD EDTExtractPrefs_MAP_ARRAY[25] = {
    Field("77", 0, 4, 0, 1),  Field("77", 0, 4, 2, 2),  Field("77", 0, 4, 4, 3),
    Field("77", 0, 4, 6, 4),  Field("77", 0, 4, 8, 5),  Field("77", 0, 5, 10, 0),
    Field("77", 0, 5, 12, 1), Field("77", 0, 5, 14, 2), Field("77", 0, 5, 16, 3),
    Field("77", 0, 5, 18, 4), Field("77", 0, 5, 20, 5), Field("77", 0, 6, 22, 0),
    Field("77", 0, 6, 24, 1), Field("77", 0, 6, 26, 2), Field("77", 0, 6, 28, 3),
    Field("77", 0, 6, 30, 4), Field("77", 0, 6, 32, 5), Field("77", 0, 7, 34, 0),
    Field("77", 0, 7, 36, 1), Field("77", 0, 7, 38, 2), Field("77", 0, 7, 40, 3),
    Field("77", 0, 7, 46, 4), Field("77", 0, 7, 48, 5), Field("77", 0, 8, 42, 0),
    Field("77", 0, 8, 44, 1),
};

// 'p','f','M','S': 104 bytes.
PREFERENCE_LOCATION_MAPRECORD EDTMiscDocPrefs_MAP_ARRAY[49] = {
    Field("01", 0, 0, 0, 0),
    Field("01", 0, 0, 2, 1),
    Field("03", 0, 0, 4, 0),
    Field("03", 0, 0, 6, 1),
    Field("05", 0, 0, 8, 0),
    Field("05", 0, 0, 10, 1),
    Field("36", 0, 0, 12, 1, 2, kInv),
    Field("09", 0, 0, 14, 0),
    Field("09", 0, 0, 16, 1),
    Field("12", 0, 0, 18, 0),
    Field("12", 0, 0, 20, 1),
    Field("13", 0, 0, 22, 0),
    Field("13", 0, 0, 24, 1),
    Field("15", 0, 0, 26, 0),
    Field("15", 0, 0, 28, 1),
    Field("16", 0, 0, 30, 0),
    Field("16", 0, 0, 32, 1),
    Field("17", 0, 0, 34, 0),
    Field("17", 0, 0, 36, 1),
    Field("19", 0, 0, 38, 0),
    Field("19", 0, 0, 40, 1),
    Field("20", 0, 0, 42, 0),
    Field("20", 0, 0, 44, 1),
    Field("23", 0, 0, 46, 0),
    Field("23", 0, 0, 48, 1),
    Field("27", 0, 0, 50, 0),
    Field("19", 0, 0, 52, 4, 2, kByte),
    Field("19", 0, 0, 54, 5, 2, kByte),
    Field("27", 0, 0, 56, 1),
    Long("31", 0, 0, 58, 0),
    Field("36", 0, 0, 62, 0),
    Field("41", 0, 0, 64, 0),
    Field("41", 0, 0, 66, 1),
    Field("41", 0, 1, 68, 0),
    Field("41", 0, 1, 70, 1),
    Field("41", 0, 2, 72, 0),
    Field("41", 0, 2, 74, 1),
    Long("44", 0, 0, 76, 0),
    Field("44", 0, 0, 80, 2),
    Field("62", 0, 0, 82, 0),
    Field("62", 0, 0, 84, 1),
    Field("76", 0, 0, 86, 0),
    Field("76", 0, 0, 88, 1),
    Long("93", 0, 0, 90, 0),
    Field("93", 0, 0, 94, 2),
    Field("31", 0, 0, 96, 2),
    Field("36", 0, 0, 98, 2),
    Field("FI", 10, 0, 100, 0),
    Field("FI", 10, 0, 102, 2),
};

// 'p','f','P','B': 44 bytes, all 32-bit.
PREFERENCE_LOCATION_MAPRECORD EDTPianoBracePrefs_MAP_ARRAY[11] = {
    Long("45", 0, 0, 0, 0),  Long("45", 0, 0, 4, 2),  Long("45", 0, 0, 8, 4),
    Long("60", 0, 0, 12, 0), Long("60", 0, 0, 16, 2), Long("61", 0, 0, 20, 0),
    Long("61", 0, 0, 24, 2), Long("64", 0, 0, 28, 0), Long("64", 0, 0, 32, 2),
    Long("65", 0, 0, 36, 0), Long("65", 0, 0, 40, 2),
};

// 'p','f','P','F' with first address word 0 (the score's page format): 48 bytes.
PREFERENCE_LOCATION_MAPRECORD EDTPageFormatPrefsScore_MAP_ARRAY[22] = {
    Field("01", 0, 0, 0, 0),  Field("01", 0, 0, 2, 1),  Field("02", 0, 0, 4, 0),
    Field("02", 0, 0, 6, 1),  Long("02", 0, 0, 8, 2),   Field("03", 0, 0, 12, 0),
    Field("03", 0, 0, 14, 1), Field("13", 0, 0, 16, 0), Field("13", 0, 0, 18, 1),
    Field("14", 0, 0, 20, 0), Field("14", 0, 0, 22, 1), Field("15", 0, 0, 24, 0),
    Field("15", 0, 0, 26, 1), Field("16", 0, 0, 28, 0), Field("16", 0, 0, 30, 1),
    Field("17", 0, 0, 32, 0), Field("17", 0, 0, 34, 1), Long("39", 0, 0, 36, 0),
    Field("39", 0, 0, 40, 2), Field("39", 0, 0, 42, 3), Field("02", 0, 0, 44, 4),
    Field("02", 0, 0, 46, 5),
};

// 'p','f','P','L': 14 bytes.
PREFERENCE_LOCATION_MAPRECORD EDTPlaybackPrefs_MAP_ARRAY[7] = {
    Field("13", 0, 0, 0, 3),  Field("13", 0, 0, 2, 4), Field("36", 0, 0, 4, 3),
    Field("36", 0, 0, 6, 4),  Field("37", 0, 0, 8, 0), Field("37", 0, 0, 10, 1),
    Field("39", 0, 0, 12, 4),
};

// 'p','f','R','P': 40 bytes.
PREFERENCE_LOCATION_MAPRECORD EDTRepeatPrefs_MAP_ARRAY[20] = {
    Field("05", 0, 0, 0, 2),  Field("05", 0, 0, 2, 3),  Field("70", 0, 0, 4, 0),
    Field("70", 0, 0, 6, 1),  Field("70", 0, 0, 8, 2),  Field("70", 0, 0, 10, 3),
    Field("70", 0, 0, 12, 4), Field("71", 0, 0, 14, 0), Field("71", 0, 0, 16, 1),
    Field("71", 0, 0, 18, 2), Field("71", 0, 0, 20, 3), Field("71", 0, 0, 22, 4),
    Field("72", 0, 0, 24, 0), Field("72", 0, 0, 26, 1), Field("72", 0, 0, 28, 2),
    Field("72", 0, 0, 30, 3), Field("72", 0, 0, 32, 4), Field("76", 0, 0, 34, 2),
    Field("76", 0, 0, 36, 3), Field("76", 0, 0, 38, 4),
};

// 'p','f','S','I': 54 bytes.
PREFERENCE_LOCATION_MAPRECORD EDTSizePrefs_MAP_ARRAY[23] = {
    Field("01", 0, 0, 0, 2),  Field("03", 0, 0, 2, 2),  Field("14", 0, 0, 4, 2),
    Field("20", 0, 0, 6, 2),  Field("21", 0, 0, 8, 1),  Field("23", 0, 0, 10, 2),
    Field("27", 0, 0, 12, 2), Long("58", 0, 0, 14, 0),  Field("58", 0, 0, 18, 2),
    Field("59", 0, 0, 20, 2), Field("62", 0, 0, 22, 2), Field("64", 0, 0, 24, 4),
    Field("67", 0, 0, 26, 2), Field("68", 0, 0, 28, 2), Long("69", 0, 0, 30, 0),
    Field("69", 0, 0, 34, 2), Long("97", 0, 0, 36, 0),  Long("97", 0, 0, 40, 2),
    Field("58", 0, 0, 44, 3), Field("59", 0, 0, 46, 3), Field("62", 0, 0, 48, 3),
    Field("67", 0, 0, 50, 3), Field("68", 0, 0, 52, 3),
};

// 'p','f','S','S': 96 bytes.
PREFERENCE_LOCATION_MAPRECORD EDTSmartShapePrefs_MAP_ARRAY[43] = {
    Field("11", 0, 0, 0, 0),
    Field("11", 0, 0, 2, 1),
    Field("11", 0, 0, 4, 2),
    Field("12", 0, 0, 6, 0),
    Field("12", 0, 0, 8, 1),
    Field("12", 0, 0, 10, 2),
    Field("50", 0, 0, 12, 0),
    Field("50", 0, 0, 14, 1),
    Long("FI", 12, 0, 16, 0),
    Long("FI", 12, 0, 20, 2),
    Field("50", 0, 0, 24, 2),
    Field("50", 0, 0, 26, 3),
    Field("12", 0, 0, 28, 3, 2, kByte),
    Field("12", 0, 0, 30, 4, 2, kByte),
    Field("11", 0, 0, 32, 3, 2, kByte),
    Field("11", 0, 0, 34, 4, 2, kByte),
    Field("69", 0, 0, 36, 3, 2, kByte),
    Field("69", 0, 0, 38, 4, 2, kByte),
    Field("51", 0, 0, 40, 0),
    Field("51", 0, 0, 42, 1),
    Long("51", 0, 0, 44, 2),
    Field("51", 0, 0, 48, 4),
    Field("53", 0, 0, 50, 0),
    Field("53", 0, 0, 52, 1),
    Field("53", 0, 0, 54, 2),
    Field("53", 0, 1, 56, 0),
    Field("53", 0, 1, 58, 1),
    Field("53", 0, 1, 60, 2),
    Field("69", 0, 0, 62, 0),
    Field("69", 0, 0, 64, 1),
    Long("92", 0, 0, 66, 0),
    Field("92", 0, 0, 70, 2),
    Field("92", 0, 0, 72, 3),
    Field("93", 0, 0, 74, 3),
    Field("93", 0, 0, 76, 4),
    Field("97", 0, 1, 78, 0),
    Field("97", 0, 1, 80, 1),
    Long("97", 0, 1, 82, 2),
    Field("FI", 11, 0, 86, 0),
    Field("FI", 11, 0, 88, 1),
    Field("FI", 11, 0, 90, 2),
    Field("12", 0, 0, 92, 5),
    Field("11", 0, 0, 94, 5),
};

namespace {

// This tag appears in both kStructMaps and kTagMaps. mapPrefStruct takes it only for first word 0,
// and mapPrefTag only for first word 1.
constexpr uint32_t kPrefsPageFormat = 0x70665046;  // 'p','f','P','F'

// Pairs a tag with its field table for mapPrefStruct.
struct StructMap {
    uint32_t tag;
    PREFERENCE_LOCATION_MAPRECORD* table;
    // Must equal the table's declared length, since mapPrefStruct hands it out as the number of
    // readable entries. Each line below matches its array (36, 25, 49, 11, 22, 7, 20, 23, 43);
    // resizing a table means changing its line here too.
    int16_t count;
};

// Searched in order and the first matching tag wins. Every tag here appears once.
const StructMap kStructMaps[] = {
    {0x70664450, EDTDistancePrefs_MAP_ARRAY, 36},
    {0x70664558, EDTExtractPrefs_MAP_ARRAY, 25},
    {0x70664D53, EDTMiscDocPrefs_MAP_ARRAY, 49},
    {0x70665042, EDTPianoBracePrefs_MAP_ARRAY, 11},
    {kPrefsPageFormat, EDTPageFormatPrefsScore_MAP_ARRAY, 22},
    {0x7066504C, EDTPlaybackPrefs_MAP_ARRAY, 7},
    {0x70665250, EDTRepeatPrefs_MAP_ARRAY, 20},
    {0x70665349, EDTSizePrefs_MAP_ARRAY, 23},
    {0x70665353, EDTSmartShapePrefs_MAP_ARRAY, 43},
};

// Which first address words a tag map applies to.
enum class Condition { kAny, kExactlyOne, kOneTo };

// A tag with no field table is redirected by mapPrefTag to a replacement tag, together with a
// count and a start, when the condition on the first address word holds.
struct TagMap {
    uint32_t tag;
    Condition condition;
    int16_t limit;  // kOneTo: the highest first word that maps
    // Handed out as is by mapPrefTag. When no line applies, the caller gets 0 instead.
    uint32_t replacement;
    int16_t count;
    bool startFromWord;  // start = first word - 1, else 0
};

// Example: for the line with limit 4 and startFromWord set, first word 3 applies and gives count 1
// and start 2. First word 5 or 0 matches no line, so the replacement is 0 and count and start stay
// 0.
const TagMap kTagMaps[] = {
    {0x70664744, Condition::kAny, 0, 0x6F743739, 1, false},
    {0x70664747, Condition::kAny, 0, 0x6F743838, 11, false},
    {0x70664762, Condition::kOneTo, 4, 0x6F743938, 1, true},
    {0x70664764, Condition::kAny, 0, 0x6F743830, 1, false},
    {0x70664773, Condition::kExactlyOne, 0, 0x6F743931, 1, false},
    {0x70664D4D, Condition::kAny, 0, 0x6F743235, 2, false},
    {0x70664E44, Condition::kAny, 0, 0x6F743034, 1, false},
    {0x70664E64, Condition::kAny, 0, 0x6F743636, 1, false},
    {kPrefsPageFormat, Condition::kExactlyOne, 0, 0x6F743737, 4, false},
    {0x70665343, Condition::kAny, 0, 0x6F743532, 2, false},
    {0x7066534E, Condition::kOneTo, 128, 0x6F743430, 1, true},
    {0x70665350, Condition::kAny, 0, 0x6F743934, 3, false},
    {0x7066536C, Condition::kOneTo, 15, 0x6F743236, 1, true},
    {0x70665443, Condition::kAny, 0, 0x6F743836, 5, false},
    {0x70665449, Condition::kAny, 0, 0x6F743834, 4, false},
    {0x70665458, Condition::kAny, 0, 0x6F743738, 8, false},
    {0x70665470, Condition::kAny, 0, 0x6F743835, 4, false},
    {0x70665473, Condition::kOneTo, 9, 0x6F743930, 1, true},
};

// Decides whether a tag-map line covers the requested first address word. kAny ignores the word
// entirely.
bool Applies(const TagMap& map, int16_t firstWord) {
    switch (map.condition) {
        case Condition::kAny:
            return true;
        case Condition::kExactlyOne:
            return firstWord == 1;
        case Condition::kOneTo:
            // The range is inclusive at both ends, so with limit 15 the words 1 through 15 map.
            // Zero and negative words never map under kOneTo.
            return firstWord >= 1 && firstWord <= map.limit;
    }
    // Reached only for a Condition value outside the three enumerators, and such a value maps
    // nothing.
    return false;
}

}  // namespace

// Looks up the field table for a tag. Either output pointer may be null and is then skipped. A hit
// returns true with the table and its entry count.
bool mapPrefStruct(uint32_t tag, int16_t firstWord, PREFERENCE_LOCATION_MAPRECORD** table,
                   int16_t* count) {
    // The page format is structured only for the score (first word 0); the outputs stay as
    // they were for the other numbers, which the tag map or the host handle.
    if (tag == kPrefsPageFormat && firstWord != 0) return false;
    // A linear scan of nine entries; a tag absent from kStructMaps falls through to the reset
    // below.
    for (const StructMap& map : kStructMaps) {
        if (map.tag != tag) continue;
        if (table != nullptr) *table = map.table;
        if (count != nullptr) *count = map.count;
        return true;
    }
    // For an unknown tag the outputs are cleared to an empty table, so a caller that ignores the
    // result walks zero entries.
    if (table != nullptr) *table = nullptr;
    if (count != nullptr) *count = 0;
    return false;
}

// Finds the replacement for a tag whose data lives under another tag. All three outputs are
// optional, and the function returns nothing, so callers detect a miss by a replacement of 0.
void mapPrefTag(uint32_t tag, int16_t firstWord, uint32_t* replacementTag, int16_t* count,
                int16_t* start) {
    // Count and start are zeroed before the search, so a miss leaves them at 0 without further
    // writes.
    if (count != nullptr) *count = 0;
    if (start != nullptr) *start = 0;
    for (const TagMap& map : kTagMaps) {
        // A tag can appear on several lines with different conditions, and the first line whose
        // tag and condition both match is used.
        if (map.tag != tag || !Applies(map, firstWord)) continue;
        if (replacementTag != nullptr) *replacementTag = map.replacement;
        if (count != nullptr) *count = map.count;
        // For kOneTo lines the start is the first word minus one, so first word 1 gives start 0.
        // Words below 1 never get here, because Applies rejects them.
        if (start != nullptr) *start = map.startFromWord ? static_cast<int16_t>(firstWord - 1) : 0;
        return;
    }
    // The replacement is written only on a miss here; on a hit it was written inside the loop.
    if (replacementTag != nullptr) *replacementTag = 0;
}

// Joins two 16-bit words into one 32-bit value in the order the conversion names. Any other
// conversion, including none, inverted and low byte, yields 0.
int32_t makePrefsFourbyte(int16_t first, int16_t second, MAP_ARRAY_CONVERSION conversion) {
    // Widening through uint16_t keeps the bit pattern without sign extension. Without it, a first
    // word of -1 would set all 32 bits and swallow the other half in the OR.
    const uint32_t firstBits = static_cast<uint16_t>(first);
    const uint32_t secondBits = static_cast<uint16_t>(second);
    switch (conversion) {
        case kPrefsConvertHighLow:
            // Example: first -1 (0xFFFF) and second 2 give 0xFFFF0002.
            return static_cast<int32_t>((firstBits << 16) | secondBits);
        case kPrefsConvertLowHigh:
            // With the same inputs, first -1 and second 2, this order gives 0x0002FFFF.
            return static_cast<int32_t>((secondBits << 16) | firstBits);
        default:
            return 0;
    }
}

// Splits a 32-bit value into two words, the inverse of makePrefsFourbyte for the same conversion,
// so a round trip returns the original value. Null outputs are skipped.
void makePrefsTwobytes(int32_t value, int16_t* first, int16_t* second,
                       MAP_ARRAY_CONVERSION conversion) {
    const uint32_t bits = static_cast<uint32_t>(value);
    // Example: 0xFFFF0002 gives high -1 and low 2.
    const int16_t high = static_cast<int16_t>(bits >> 16);
    const int16_t low = static_cast<int16_t>(bits & 0xFFFF);
    switch (conversion) {
        case kPrefsConvertHighLow:
            if (first != nullptr) *first = high;
            if (second != nullptr) *second = low;
            break;
        case kPrefsConvertLowHigh:
            if (first != nullptr) *first = low;
            if (second != nullptr) *second = high;
            break;
        // Other conversions leave both outputs untouched, so callers keep whatever they held
        // before.
        default:
            break;
    }
}

// Gives the destination size in bytes as the sum of each entry's field size. Example: the playback
// table's 7 two-byte fields give 14, and the distance table's 34 two-byte and 2 four-byte fields
// give 76.
int32_t PrefsStructSize(const PREFERENCE_LOCATION_MAPRECORD* table, int16_t count) {
    int32_t size = 0;
    // A null table or a count of zero or less gives 0.
    for (int16_t i = 0; table != nullptr && i < count; ++i) size += table[i].fieldSize;
    return size;
}
