// Helpers of the tests of record classes against the reference host's record store: record
// keys, the bytes a record object holds, and the text of a string made by a Create... call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/__FCBaseData.h"
#include "framework/text/FCString.h"
#include "refhost/RecordStore.h"

namespace testsupport {

inline refhost::RecordKey Key(uint16_t word1, uint16_t word2 = 0, uint16_t inci = 0) {
    refhost::RecordKey key;
    key.word1 = word1;
    key.word2 = word2;
    key.inci = inci;
    return key;
}

// The record bytes the object holds (its data size); empty when it holds none.
inline std::vector<uint8_t> Data(const __FCBaseData& record) {
    const auto* data = static_cast<const uint8_t*>(record.GetDataPointer());
    if (data == nullptr) return {};
    return std::vector<uint8_t>(data, data + record.GetDataSize());
}

// The text of a string made by a Create... call, which is deleted; "<null>" for no string.
inline std::string Text(FCString* made) {
    std::unique_ptr<FCString> owned(made);
    return owned ? owned->GetCString() : "<null>";
}

}  // namespace testsupport
