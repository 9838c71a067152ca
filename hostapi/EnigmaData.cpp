// Record access with version adaptation and preference assembly. Each wrapper finds its host
// function once, on first use, and keeps it for the life of the process.
#include "hostapi/EnigmaData.h"

#include <cstring>

#include "hostapi/EnigmaLayouts.h"
#include "hostapi/FXWrappers.h"
#include "hostapi/PrefsMap.h"

const char kTextBlockVersionWarning[] =
    "Warning to plug-in developer: EDTTextBlock2004 used with wrong version parameter";
const char kGfholdVersionWarning[] =
    "Warning to plug-in developer: EDTGfhold2004 used with wrong version parameter";
const char kShapeExpressionVersionWarning[] =
    "Warning to plug-in developer: EDTShapeExpression2004 used with wrong version parameter";

namespace {

// Host function types: 32-bit slots; a 16-bit answer in the low half of the result.
typedef uint32_t(FXCALL* LoadProc)(uint32_t tag, void* address, void* bytes, int32_t* size,
                                   uint32_t version);
typedef uint32_t(FXCALL* WriteProc)(uint32_t tag, void* address, const void* bytes, int32_t size,
                                    uint32_t version);
typedef uint32_t(FXCALL* DeleteProc)(uint32_t tag, void* address, uint32_t version);
typedef uint32_t(FXCALL* StepProc)(uint32_t tag, void* address, void* bytes, int32_t size,
                                   uint32_t version);

template <typename Proc>
Proc LookUp(const char* name) {
    // Through an object pointer: the generic FARPROC type says nothing of the real signature.
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(FindHostFunction(name)));
}

// The host's record load, looked up once; the mapped save reads source records through it too.
LoadProc HostLoad() {
    static const LoadProc host = LookUp<LoadProc>("FX_LoadEData");
    return host;
}

int32_t Widen(uint32_t answer) {
    return static_cast<int32_t>(static_cast<int16_t>(answer & 0xFFFFu));
}

constexpr uint32_t kVersion5 = 0x05000000;
constexpr uint32_t kVersion6 = 0x06000000;
constexpr uint32_t kVersion8 = 0x08000000;
constexpr uint32_t kVersion9 = 0x09000000;
constexpr uint32_t kVersion10 = 0x0A000000;
constexpr uint32_t kLastVersion8 = 0x08FFFFFF;
// Callers that write in a layout this old go straight to the host: no preference map.
constexpr uint32_t kLastUnmappedSaveVersion = 0x07FFFFFF;

void AtLeast(uint32_t& version, uint32_t floor) {
    if (version < floor) version = floor;
}
void AtMost(uint32_t& version, uint32_t ceiling) {
    if (version > ceiling) version = ceiling;
}
// The newer layout of a warned kind asked for with an old version: tell the developer, then
// use the newer layout.
void WarnAndUseVersion9(uint32_t& version, const char* text) {
    if (version > kLastVersion8) return;
    FX_AlertMessage(FXWord(0), 0, FXWord(0), FXWord(text), kHostVersionWord);
    version = kVersion9;
}

// ---- Preference records ------------------------------------------------------------------

struct SourceRecord {
    int16_t words[kPrefsSourceWords];
};
static_assert(sizeof(SourceRecord) == kPrefsSourceSize, "source record size");

EnigmaAddress SourceAddress(uint16_t firstWord, uint16_t secondWord) {
    EnigmaAddress address = {firstWord, secondWord, 0, 0};
    return address;
}

// Loads a source record; the scratch record is cleared first so that a source the host does
// not hold reads as zeros. The host's answer is not examined.
void LoadSource(LoadProc host, uint32_t tag, EnigmaAddress address, SourceRecord& record) {
    std::memset(&record, 0, sizeof record);
    int32_t size = kPrefsSourceSize;
    host(tag, &address, &record, &size, kHostVersionWord);
}

bool SameSource(const PREFERENCE_LOCATION_MAPRECORD& a, const PREFERENCE_LOCATION_MAPRECORD& b) {
    return a.letters == b.letters && a.firstWord == b.firstWord && a.secondWord == b.secondWord;
}

// An entry whose field lies inside the record and whose words lie inside the source record.
bool FieldFits(const PREFERENCE_LOCATION_MAPRECORD& entry, int32_t recordSize) {
    if (entry.fieldSize != 2 && entry.fieldSize != 4) return false;
    const int words = entry.fieldSize / 2;
    return entry.sourceIndex + words <= kPrefsSourceWords &&
           entry.destOffset + entry.fieldSize <= recordSize;
}

void ClearDoneMarks(PREFERENCE_LOCATION_MAPRECORD* table, int16_t count) {
    for (int16_t i = 0; i < count; ++i) table[i].done = 0;
}

// Source words to one field of the preference record.
void TakeField(const PREFERENCE_LOCATION_MAPRECORD& entry, const SourceRecord& source,
               uint8_t* record) {
    const int16_t* words = source.words + entry.sourceIndex;
    if (entry.fieldSize == 4) {
        const int32_t value = makePrefsFourbyte(words[0], words[1], entry.conversion);
        std::memcpy(record + entry.destOffset, &value, sizeof value);
        return;
    }
    int16_t value = words[0];
    if (entry.conversion == kPrefsConvertInverted)
        value = value == 0 ? 1 : 0;
    else if (entry.conversion == kPrefsConvertLowByte)
        value = static_cast<int16_t>(value & 0xFF);
    std::memcpy(record + entry.destOffset, &value, sizeof value);
}

// One field of the caller's record into the source words, only where it differs.
void PutField(const PREFERENCE_LOCATION_MAPRECORD& entry, const uint8_t* record,
              SourceRecord& source) {
    int16_t* words = source.words + entry.sourceIndex;
    if (entry.fieldSize == 4) {
        int32_t value;
        std::memcpy(&value, record + entry.destOffset, sizeof value);
        if (value != makePrefsFourbyte(words[0], words[1], entry.conversion))
            makePrefsTwobytes(value, &words[0], &words[1], entry.conversion);
        return;
    }
    int16_t value;
    std::memcpy(&value, record + entry.destOffset, sizeof value);
    if (entry.conversion == kPrefsConvertInverted)
        value = value == 0 ? 1 : 0;
    else if (entry.conversion == kPrefsConvertLowByte)
        value = static_cast<int16_t>(static_cast<int8_t>(value & 0xFF));
    if (value != words[0]) words[0] = value;
}

// Assembles a structure-mapped preference record; each source record is loaded once.
void LoadStructured(LoadProc host, PREFERENCE_LOCATION_MAPRECORD* table, int16_t count,
                    int32_t recordSize, uint8_t* record) {
    ClearDoneMarks(table, count);
    for (int16_t i = 0; i < count; ++i) {
        if (table[i].done) continue;
        SourceRecord source;
        LoadSource(host, PrefsSourceTag(table[i]),
                   SourceAddress(PrefsSourceFirstWord(table[i]), table[i].secondWord), source);
        for (int16_t j = i; j < count; ++j) {
            if (table[j].done || !SameSource(table[i], table[j])) continue;
            if (FieldFits(table[j], recordSize)) TakeField(table[j], source, record);
            table[j].done = 1;
        }
    }
}

// Scatters a structure-mapped preference record; a source record is written back only when
// one of its words changed.
void SaveStructured(LoadProc load, WriteProc save, PREFERENCE_LOCATION_MAPRECORD* table,
                    int16_t count, int32_t recordSize, const uint8_t* record) {
    ClearDoneMarks(table, count);
    for (int16_t i = 0; i < count; ++i) {
        if (table[i].done) continue;
        const uint32_t tag = PrefsSourceTag(table[i]);
        EnigmaAddress address = SourceAddress(PrefsSourceFirstWord(table[i]), table[i].secondWord);
        SourceRecord source;
        LoadSource(load, tag, address, source);
        const SourceRecord before = source;
        for (int16_t j = i; j < count; ++j) {
            if (table[j].done || !SameSource(table[i], table[j])) continue;
            if (FieldFits(table[j], recordSize)) PutField(table[j], record, source);
            table[j].done = 1;
        }
        if (std::memcmp(&before, &source, sizeof source) != 0)
            save(tag, &address, &source, kPrefsSourceSize, kHostVersionWord);
    }
}

int16_t FirstWord(const void* address) {
    int16_t word;
    std::memcpy(&word, address, sizeof word);
    return word;
}

// 'O',4,'I','X' and 'O',9,'f','I': the host may answer 0 although it filled the record. Only
// the bytes the caller has room for are cleared and checked. Answers -1 to go on loading.
int32_t LoadFilledButRefused(LoadProc host, uint32_t tag, void* address, void* bytes, int32_t* size,
                             uint32_t version, int32_t checkBytes) {
    int32_t room = *size < checkBytes ? *size : checkBytes;
    if (room < 0) room = 0;
    uint8_t* destination = static_cast<uint8_t*>(bytes);
    std::memset(destination, 0, static_cast<size_t>(room));
    if (Widen(host(tag, address, bytes, size, version)) != 0) return -1;
    for (int32_t i = 0; i < room; ++i)
        if (destination[i] != 0) return 1;
    return 0;
}

// 'S','O','S','D' that the host lacks stands as an all-zero record when the host holds the
// related 'o','t','S','D' record (second address word 0). Answers -1 to go on loading.
int32_t LoadSOSD(LoadProc host, uint32_t tag, void* address, void* bytes, int32_t* size,
                 uint32_t version) {
    // The host may rewrite the size when it refuses: the room is the caller's, taken first.
    const int32_t room = *size;
    if (Widen(host(tag, address, bytes, size, version)) != 0) return -1;
    EnigmaAddress substitute;
    std::memcpy(&substitute, address, sizeof substitute);
    substitute.word2 = 0;
    SourceRecord scratch;
    int32_t scratchSize = kPrefsSourceSize;
    if (Widen(host(kTagSOSDSubstitute, &substitute, &scratch, &scratchSize, kHostVersionWord)) == 0)
        return 0;
    if (bytes == nullptr) {
        *size = kSOSDSize;
        return 1;
    }
    *size = room;
    const int32_t clear = room < kSOSDSize ? room : kSOSDSize;
    if (clear > 0) std::memset(bytes, 0, static_cast<size_t>(clear));
    return 1;
}

}  // namespace

void HandleEnigmaVersion(uint32_t& tag, int32_t size, uint32_t& version) {
    if (size == 0) return;
    switch (tag) {
        case kTagMeasure:
            if (size == 26) AtLeast(version, kVersion10);
            if (size == 24) version = kVersion9;
            break;
        case kTagStaff:
            if (size == 66) version = kVersion5;
            if (size == 102) version = kVersion8;
            break;
        case kTagTextBlock:
            if (size == 48) AtMost(version, kVersion8);
            if (size == 26) WarnAndUseVersion9(version, kTextBlockVersionWarning);
            break;
        case kTagGfhold:
            if (size == 12) AtMost(version, kVersion8);
            if (size == 10) WarnAndUseVersion9(version, kGfholdVersionWarning);
            break;
        case kTagShapeExpression:
            if (size == 12) AtMost(version, kVersion8);
            if (size == 34) WarnAndUseVersion9(version, kShapeExpressionVersionWarning);
            break;
        case kTagSOSS:
        case kTagO2SS:
            if (size == 28) AtLeast(version, kVersion10);
            if (size == 24) AtLeast(version, kVersion6);
            if (size == 22) version = kVersion5;
            break;
        default:
            break;
    }
}

extern "C" {

int32_t FXCALL FX_LoadEData(uint32_t tag, void* address, void* bytes, int32_t* size,
                            uint32_t version) {
    const LoadProc host = HostLoad();
    // Every path reads the address and the size: without them there is nothing to load.
    if (host == nullptr || address == nullptr || size == nullptr) return 0;
    uint32_t selected = version;
    HandleEnigmaVersion(tag, *size, selected);

    int32_t early = -1;
    if (tag == kTagArticulationDef && bytes != nullptr)
        early = LoadFilledButRefused(host, tag, address, bytes, size, selected,
                                     kArticulationDefCheckBytes);
    else if (tag == kTagO9fI && bytes != nullptr)
        early = LoadFilledButRefused(host, tag, address, bytes, size, selected, kO9fICheckBytes);
    else if (tag == kTagSOSD)
        early = LoadSOSD(host, tag, address, bytes, size, selected);
    if (early >= 0) return early;

    const int16_t firstWord = FirstWord(address);
    PREFERENCE_LOCATION_MAPRECORD* table = nullptr;
    int16_t count = 0;
    if (mapPrefStruct(tag, firstWord, &table, &count)) {
        const int32_t room = *size;
        const int32_t recordSize = PrefsStructSize(table, count);
        if (bytes == nullptr || count <= 0) {
            *size = recordSize;
            return 1;
        }
        // The record is assembled in the caller's buffer: refuse a buffer it would overrun.
        if (room < recordSize) return 0;
        *size = recordSize;
        LoadStructured(host, table, count, recordSize, static_cast<uint8_t*>(bytes));
        return 1;
    }

    uint32_t replacement = 0;
    int16_t start = 0;
    mapPrefTag(tag, firstWord, &replacement, &count, &start);
    if (replacement != 0) {
        const int32_t recordSize = count * kPrefsSourceSize;
        if (bytes == nullptr) {
            *size = recordSize;
            return 1;
        }
        if (*size < recordSize) return 0;
        uint8_t* destination = static_cast<uint8_t*>(bytes);
        for (int16_t i = 0; i < count; ++i) {
            SourceRecord source;
            LoadSource(host, replacement,
                       SourceAddress(kPrefsDefaultFirstWord, static_cast<uint16_t>(start + i)),
                       source);
            std::memcpy(destination + kPrefsSourceSize * i, &source, sizeof source);
        }
        *size = recordSize;
        return 1;
    }

    return Widen(host(tag, address, bytes, size, selected));
}

int32_t FXCALL FX_SaveEData(uint32_t tag, void* address, const void* bytes, int32_t size,
                            uint32_t version) {
    static const WriteProc host = LookUp<WriteProc>("FX_SaveEData");
    if (host == nullptr || address == nullptr) return 0;
    uint32_t selected = version;
    HandleEnigmaVersion(tag, size, selected);
    if (version <= kLastUnmappedSaveVersion)
        return Widen(host(tag, address, bytes, size, selected));

    const int16_t firstWord = FirstWord(address);
    PREFERENCE_LOCATION_MAPRECORD* table = nullptr;
    int16_t count = 0;
    if (mapPrefStruct(tag, firstWord, &table, &count)) {
        // Every field is read from the caller's record: it must hold all of them.
        const int32_t recordSize = PrefsStructSize(table, count);
        if (bytes == nullptr || size < recordSize) return 0;
        if (count <= 0) return 1;
        const LoadProc load = HostLoad();
        if (load == nullptr) return 0;
        SaveStructured(load, host, table, count, recordSize, static_cast<const uint8_t*>(bytes));
        return 1;
    }

    uint32_t replacement = 0;
    int16_t start = 0;
    mapPrefTag(tag, firstWord, &replacement, &count, &start);
    if (replacement != 0) {
        const int32_t recordSize = count * kPrefsSourceSize;
        if (bytes == nullptr || size < recordSize) return 0;
        const uint8_t* source = static_cast<const uint8_t*>(bytes);
        for (int16_t i = 0; i < count; ++i) {
            EnigmaAddress sourceAddress =
                SourceAddress(kPrefsDefaultFirstWord, static_cast<uint16_t>(start + i));
            host(replacement, &sourceAddress, source + kPrefsSourceSize * i, kPrefsSourceSize,
                 kHostVersionWord);
        }
        return 1;
    }

    return Widen(host(tag, address, bytes, size, selected));
}

int32_t FXCALL FX_CreateEData(uint32_t tag, void* address, const void* bytes, int32_t size,
                              uint32_t version) {
    uint32_t selected = version;
    HandleEnigmaVersion(tag, size, selected);
    static const WriteProc host = LookUp<WriteProc>("FX_CreateEData");
    if (host == nullptr) return 0;
    return Widen(host(tag, address, bytes, size, selected));
}

int32_t FXCALL FX_DeleteEData(uint32_t tag, void* address, uint32_t version) {
    static const DeleteProc host = LookUp<DeleteProc>("FX_DeleteEData");
    if (host == nullptr) return 0;
    return Widen(host(tag, address, version));
}

int32_t FXCALL FX_PreviousEData(uint32_t tag, void* address, void* bytes, int32_t size,
                                uint32_t version) {
    uint32_t selected = version;
    HandleEnigmaVersion(tag, size, selected);
    static const StepProc host = LookUp<StepProc>("FX_PreviousEData");
    if (host == nullptr) return 0;
    return Widen(host(tag, address, bytes, size, selected));
}

int32_t FXCALL FX_NextEData(uint32_t tag, void* address, void* bytes, int32_t size,
                            uint32_t version) {
    uint32_t selected = version;
    HandleEnigmaVersion(tag, size, selected);
    static const StepProc host = LookUp<StepProc>("FX_NextEData");
    if (host == nullptr) return 0;
    return Widen(host(tag, address, bytes, size, selected));
}

}  // extern "C"
