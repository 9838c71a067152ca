// A measure record: the host's per-measure record ('S','O','M','S', 26 bytes), addressed by the
// measure number as its item number. Exposes the measure's key value, time signature, the
// display of key and time signatures, the barline styles on both sides, the note positioning
// mode and the switch that shows full staff names, all read and written in the 26 bytes kept
// inside the object. Setters change the bytes in memory only: the caller saves.
// The measure owns the key signature object GetKeySignature hands out (valid until the measure
// is destroyed). FCMeasures is the record collection of measures and owns its elements.
// Host thread only.
#pragma once

#include <cstdint>

#include "framework/collections/__FCCollectionData.h"
#include "framework/core/__FCOther.h"

class FCKeySignature;
class FCMusicRegion;

class FCMeasure : public __FCNoInciOther {
public:
    static constexpr uint32_t kTag = 0x534F4D53;  // 'S','O','M','S'
    static constexpr int kRecordSize = 26;

    // Record offsets and flag bits used by the accessors.
    static constexpr int kKeyValueOffset = 2;
    static constexpr int kBeatsOffset = 4;         // 16-bit signed: beats of the time signature
    static constexpr int kBeatDurationOffset = 6;  // 16-bit signed: duration units of a beat
    static constexpr int kAuxFlagsOffset = 8;
    static constexpr int kMeFlagsOffset = 10;
    static constexpr int kNewFlagsOffset = 16;
    static constexpr unsigned short kAuxPositioningMask = 0x0007;
    static constexpr unsigned short kAuxTimeDisplay2 = 0x0010;
    static constexpr unsigned short kAuxKeyDisplay2 = 0x0020;
    static constexpr unsigned short kAuxShowFullNames = 0x0800;
    static constexpr unsigned short kMeBarlineMask = 0x00F0;  // also the new word's left barline
    static constexpr unsigned short kMeTimeDisplay1 = 0x0400;
    static constexpr unsigned short kMeKeyDisplay1 = 0x0800;
    static constexpr unsigned short kMeHasExpression = 0x4000;

    // Numeric values fixed by the host.
    enum DISPLAY_STATES { DISPLAY_NORMAL = 0, DISPLAY_SHOW = 1, DISPLAY_HIDE = 2 };
    enum BARLINE_STYLES {
        BARLINE_NONE = 0,
        BARLINE_NORMAL = 1,
        BARLINE_DOUBLE = 2,
        BARLINE_FINAL = 3,
        BARLINE_SOLID = 4,
        BARLINE_DASHED = 5,
        BARLINE_PARTIAL = 6
    };
    enum POSITIONING_MODES {
        POSITIONING_TIMESIG = 0,
        POSITIONING_MANUAL = 1,
        POSITIONING_BEATCHART = 2
    };

    FCMeasure();
    ~FCMeasure() override;

    const char* ClassName() override { return "FCMeasure"; }
    uint32_t Tag() override { return kTag; }
    int DataSizeLoad() override { return kRecordSize; }
    void* Allocate() override { return _record; }
    __FCBaseData* CreateObject() override { return new FCMeasure(); }
    // Copies a held record only: a clone of a measure that holds none holds none either.
    void CloneMemoryFrom(__FCBaseData* other) override;

    // Display of the key and time signatures (DISPLAY_STATES); other values change nothing.
    void SetKeySignatureDisplay(int state);
    void SetTimeSignatureDisplay(int state);
    int GetKeySignatureDisplay() const;
    int GetTimeSignatureDisplay() const;

    // Barline styles 0 to 6 (BARLINE_STYLES); other values change nothing. A stored style of
    // 7 to 15 reads as 0.
    void SetBarline(int style);
    void SetLeftBarline(int style);
    int GetBarline() const;
    int GetLeftBarline() const;

    // Note positioning (POSITIONING_MODES), stored as the codes 4, 0 and 6.
    void SetPositioningNotesMode(int mode);
    int GetPositioningNotesMode() const;

    // Whether full staff names show; only for framework versions 0x10000000 and later.
    void SetShowFullNames(bool state);
    bool GetShowFullNames() const;

    // Set when an expression is attached to the measure.
    void SetExpressionFlag(bool state) { _SetMeFlag(kMeHasExpression, state); }
    bool GetExpressionFlag() const { return (_Word(kMeFlagsOffset) & kMeHasExpression) != 0; }

    // The measure's key signature: null when no record is loaded; otherwise the measure's own
    // object (made on the first call), given the record's key value on every call.
    FCKeySignature* GetKeySignature();
    // The key value at offset 2 (0 when no record is held); the setter needs a held record.
    uint16_t GetKeyValue() const { return _Word(kKeyValueOffset); }
    void SetKeyValue(uint16_t value) { _SetWord(kKeyValueOffset, value); }

    // The time signature the record holds: beats and the beat duration in duration units.
    int16_t GetBeats() const { return static_cast<int16_t>(_Word(kBeatsOffset)); }
    int16_t GetBeatDuration() const { return static_cast<int16_t>(_Word(kBeatDurationOffset)); }
    void SetBeats(int16_t beats) { _SetWord(kBeatsOffset, static_cast<uint16_t>(beats)); }
    void SetBeatDuration(int16_t duration) {
        _SetWord(kBeatDurationOffset, static_cast<uint16_t>(duration));
    }

    // There is no beat chart object: always null.
    __FCBaseData* CreateBeatChart(bool create) {
        (void)create;
        return nullptr;
    }

    // Flag primitives: set or clear `mask` in one flag word of the held record. Without a
    // record (nothing loaded or cloned) they do nothing.
    void _SetAuxFlag(unsigned short mask, bool state) { _SetFlag(kAuxFlagsOffset, mask, state); }
    void _SetMeFlag(unsigned short mask, bool state) { _SetFlag(kMeFlagsOffset, mask, state); }
    void _SetNewFlag(unsigned short mask, bool state) { _SetFlag(kNewFlagsOffset, mask, state); }
    // Writes the style (0 to 6) to `out` and accepts it; anything else writes 0 and refuses.
    bool _GetBarlineMask(int style, unsigned short* out) const;

private:
    bool _HasRecord() const { return GetDataPointer() == _record && GetDataSize() > 0; }
    uint16_t _Word(int offset) const;
    void _SetWord(int offset, uint16_t value);
    void _SetFlag(int offset, unsigned short mask, bool state);
    void _SetDisplay(unsigned short auxMask, unsigned short meMask, int state);
    int _GetDisplay(unsigned short auxMask, unsigned short meMask) const;

    FCKeySignature* _keySignature = nullptr;  // owned, made on first use
    __FCBaseData* _spare = nullptr;           // owned; nothing fills it
    uint8_t _record[kRecordSize];
};

class FCMeasures : public __FCCollectionData {
public:
    const char* ClassName() override { return "FCMeasures"; }
    __FCBaseData* CreateElement() override { return new FCMeasure(); }

    FCMeasure* GetItemAt(int index) const {
        return static_cast<FCMeasure*>(__FCCollectionData::GetItemAt(index));
    }
    // Replaces the content with the measures from the region's start measure to its end
    // measure (both 0 for an empty region), ascending; measures that do not load are left out.
    void LoadRegion(FCMusicRegion* region);
};
