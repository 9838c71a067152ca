// Shared helpers of the score record tests: a host fixture with a small score, raw access to
// the 16-bit words of a record, and the framework version set for one scope.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/core/FrameworkVersion.h"
#include "refhost/RecordStore.h"
#include "refhost/ScoreRecords.h"
#include "tests/support/HostFixture.h"

namespace scoretest {

inline uint16_t WordAt(const void* bytes, int offset) {
    uint16_t word;
    std::memcpy(&word, static_cast<const uint8_t*>(bytes) + offset, sizeof word);
    return word;
}

inline void PutWord(void* bytes, int offset, uint16_t word) {
    std::memcpy(static_cast<uint8_t*>(bytes) + offset, &word, sizeof word);
}

inline uint16_t WordAt(const std::vector<uint8_t>& bytes, int offset) {
    return WordAt(bytes.data(), offset);
}

inline refhost::RecordKey ItemKey(uint16_t item) {
    refhost::RecordKey key;
    key.word1 = item;
    return key;
}

// Sets the framework version for the life of the object and restores it afterwards.
class FrameworkVersionScope {
public:
    explicit FrameworkVersionScope(uint32_t version) : _saved(RunningFinaleVersion) {
        RunningFinaleVersion = version;
    }
    ~FrameworkVersionScope() { RunningFinaleVersion = _saved; }

private:
    uint32_t _saved;
};

class ScoreFixture : public testsupport::HostFixture {
protected:
    refhost::RecordStore& store() { return refhost::RecordStore::Current(); }
};

}  // namespace scoretest
