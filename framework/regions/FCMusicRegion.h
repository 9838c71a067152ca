// A rectangle of music: measures across staves (slots of a staff order), with optional start
// and end positions inside the first and last measure. Holds the host's selection record, the
// number of the document it was taken in, and a token for music copied or cut out of it; the
// region owns the token until ReleaseMusic (destruction does not release it). A value object,
// usually on the caller's stack. Host thread only.
#pragma once

#include <cstdint>

#include "framework/core/__FCBase.h"
#include "hostapi/EnigmaLayouts.h"

class FCCell;
class FCIteratorHandler;
class FCNoteEntry;

class FCMusicRegion : public __FCBase {
public:
    // A null selection gives an empty region (every field 0); otherwise SetEnigmaRegion.
    explicit FCMusicRegion(const EREGION* selection = nullptr);
    ~FCMusicRegion() override = default;

    const char* ClassName() override { return "FCMusicRegion"; }

    // Copies the 20 bytes and notes the host's current document.
    void SetEnigmaRegion(const EREGION* selection);
    bool SetFullDocument();
    bool SetCurrentSelection();

    bool IsEmpty() const { return _region.start.measure == 0 && _region.end.measure == 0; }
    bool IsMeasureIncluded(int16_t measure) const;
    bool IsStaffIncluded(int16_t staff) const;
    bool IsMeasurePosWithin(int32_t measure, int32_t position) const;
    bool IsEntryPosWithin(FCNoteEntry* entry) const;
    bool IsCellPosWithin(FCCell* cell, int32_t position) const;
    bool IsOverlapping(FCMusicRegion* other) const;
    bool IsPartial() const;
    bool IsCurrentDocument() const;
    // The position test alone (bounds inclusive); looks at no staff.
    bool _IsPosWithinBounds(int32_t measure, int32_t position) const;

    void SetInDocument();
    int32_t CalcDuration() const;
    void ConvertToGlobalInstrumentList();
    bool SetFullMeasureStack();

    // Queries over the document's measure and staff records. They are defined with the score
    // classes they use (framework/score/FCMusicRegionQueries.cpp), so that this layer needs
    // none of them.
    // Whether the end measure is the document's last: its measure record loads and that of
    // the measure after it does not.
    bool IsLastEndMeasure() const;
    // Whole measures from measure 1 to the document's last measure.
    bool IsFullDocumentWidth() const;
    // Hands the staff record of every slot from the start slot to the end slot (counted in the
    // start order list) to the handler, loaded or not when the slot holds no staff; answers
    // the number of handler calls, the one that answered false included. 0 without a handler.
    int32_t ForEachStaff(FCIteratorHandler* handler);

    bool CopyMusic();
    bool CutMusic();
    bool PasteMusic();
    bool ReleaseMusic();

    // Fields of the selection (measures 0 for an empty region).
    uint16_t GetStartOrderList() const { return _region.start.orderList; }
    int16_t GetStartSlot() const { return _region.start.slot; }
    int16_t GetStartMeasure() const { return _region.start.measure; }
    int32_t GetStartMeasurePos() const { return _region.start.position; }
    uint16_t GetEndOrderList() const { return _region.end.orderList; }
    int16_t GetEndSlot() const { return _region.end.slot; }
    int16_t GetEndMeasure() const { return _region.end.measure; }
    int32_t GetEndMeasurePos() const { return _region.end.position; }
    void SetStartSlot(int16_t slot) { _region.start.slot = slot; }
    void SetEndSlot(int16_t slot) { _region.end.slot = slot; }
    void SetStartMeasure(int16_t measure) { _region.start.measure = measure; }
    void SetEndMeasure(int16_t measure) { _region.end.measure = measure; }
    void SetStartMeasurePos(int32_t position) { _region.start.position = position; }
    void SetEndMeasurePos(int32_t position) { _region.end.position = position; }
    // The staff number at the start and end slot (0 or less: no staff there).
    int CalcStartStaff() const;
    int CalcEndStaff() const;

    const EREGION* GetEnigmaRegion() const { return &_region; }
    int16_t GetDocumentNumber() const { return _document; }
    uint32_t GetMusicToken() const { return _musicToken; }

private:
    bool _CopyOrCut(int32_t mode);

    EREGION _region;
    int16_t _document = 0;
    uint32_t _musicToken = 0;  // owned until ReleaseMusic; 0: none
};
