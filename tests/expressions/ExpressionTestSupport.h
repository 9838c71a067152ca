// Stored records for the expression tests: expressions, text expression definitions and staff
// list members put straight into the reference host's record store.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/score/FCExpression.h"
#include "framework/score/FCTextExpressionDef.h"
#include "refhost/RecordStore.h"

namespace expressiontest {

struct StoredExpression {
    uint16_t definition = 0;
    int16_t staff = 0;
    uint16_t flags = 0;
    uint16_t staffList = 0;
    int32_t position = 0;  // split into the high and low parts as the record keeps it
};

inline EDTExpression Record(const StoredExpression& e) {
    EDTExpression record{};
    record.textExpressionDef = e.definition;
    record.staff = e.staff;
    record.flags = e.flags;
    record.staffList = e.staffList;
    record.positionHigh = static_cast<int16_t>(e.position / 65536);
    record.positionLow = static_cast<int16_t>(e.position % 65536);
    return record;
}

// Stores the expressions of a measure as incis 0, 1, ...
inline void PutExpressions(int measure, const std::vector<StoredExpression>& expressions) {
    uint16_t inci = 0;
    for (const StoredExpression& e : expressions) {
        const EDTExpression record = Record(e);
        refhost::RecordKey key;
        key.word1 = static_cast<uint16_t>(measure);
        key.word2 = inci++;
        std::vector<uint8_t> bytes(sizeof record);
        std::memcpy(bytes.data(), &record, sizeof record);
        refhost::RecordStore::Current().Put(FCExpression::kTag, key, bytes);
    }
}

// Stores the members of staff list `list` under the tag of one kind of list.
inline void PutStaffList(uint32_t tag, int list, const std::vector<int16_t>& staves) {
    uint16_t inci = 0;
    for (int16_t staff : staves) {
        refhost::RecordKey key;
        key.word1 = static_cast<uint16_t>(list);
        key.word2 = inci++;
        std::vector<uint8_t> bytes(sizeof staff);
        std::memcpy(bytes.data(), &staff, sizeof staff);
        refhost::RecordStore::Current().Put(tag, key, bytes);
    }
}

// Stores a definition record: the fixed part, then the description bytes as given (no NUL is
// added: the caller writes it when the record is to hold one).
inline void PutDefinition(int item, const EDTTextExpressionDef& fixed,
                          const std::string& descriptionBytes) {
    std::vector<uint8_t> bytes(sizeof fixed);
    std::memcpy(bytes.data(), &fixed, sizeof fixed);
    // GCC 12 (-O2 and up, MinGW's too) reports this insertion as a copy from offset 34 of the
    // 34-byte buffer: that is the step of a growing insertion that moves the elements after
    // the insertion point, and at the end there are none, so libstdc++ copies nothing (it
    // skips an empty range). The compiler follows a path where that range is not empty, which
    // cannot be taken. Nothing is read past the buffer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
    bytes.insert(bytes.end(), descriptionBytes.begin(), descriptionBytes.end());
#pragma GCC diagnostic pop
    refhost::RecordKey key;
    key.word1 = static_cast<uint16_t>(item);
    refhost::RecordStore::Current().Put(FCTextExpressionDef::kTag, key, bytes);
}

inline void PutDefinitionBytes(int item, const std::vector<uint8_t>& bytes) {
    refhost::RecordKey key;
    key.word1 = static_cast<uint16_t>(item);
    refhost::RecordStore::Current().Put(FCTextExpressionDef::kTag, key, bytes);
}

}  // namespace expressiontest
