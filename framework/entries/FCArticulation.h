// An articulation record: one articulation mark on an entry, addressed by the entry's number
// and the mark's inci. The 10-byte record is kept in the object, zeroed when the object is
// made; only its first field, the number of the articulation definition, is the framework's
// business, the rest is carried as the host wrote it. The connected entry is not owned.
// Host thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/core/__FCEntryDetail.h"

class FCArticulationDef;

#pragma pack(push, 1)
struct EDTArticulation {
    int16_t definition;    // +0 item number of the articulation definition
    uint8_t reserved2[8];  // +2 carried unchanged
};
#pragma pack(pop)
static_assert(sizeof(EDTArticulation) == 10, "articulation record");
static_assert(offsetof(EDTArticulation, definition) == 0, "articulation definition number");

class FCArticulation : public __FCEntryDetail {
public:
    static constexpr uint32_t kTag = 0x6564494D;

    FCArticulation();

    const char* ClassName() override { return "FCArticulation"; }
    uint32_t Tag() override { return kTag; }
    int DataSizeLoad() override { return static_cast<int>(sizeof(EDTArticulation)); }
    void* Allocate() override { return &_record; }
    __FCBaseData* CreateObject() override { return new FCArticulation(); }
    // Copies the record the other object holds (nothing when it holds none).
    void CloneMemoryFrom(__FCBaseData* other) override;
    ~FCArticulation() override = default;
    // The articulation flag of the entry (0x00200000).
    void _SetEntryFlag(FCNoteEntry* entry, bool state) override;

    // The articulation definition number (the definition's item number).
    short GetID() const { return _record.definition; }
    void SetID(short id) { _record.definition = id; }

    // A new definition, owned by the caller, loaded with this articulation's definition
    // number; returned whether or not the load found it (see its data size). The definition
    // class lives with the score classes, which define this operation.
    FCArticulationDef* CreateArticulationDef();

    EDTArticulation* _GetArticulationRecord() { return &_record; }

private:
    EDTArticulation _record;
};
