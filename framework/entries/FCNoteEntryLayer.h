// An entry layer: the entries of one layer of one staff over a range of measures, one entry
// frame per measure (a null place for a measure whose layer is not shown) and one entry object
// per record, chained in time across the measures. Owns its frame table, its frames and its
// entry objects; an entry object points into one of its frames and is valid until the layer
// loads again, reloads that frame after a save, or is destroyed (InsertEntriesAfter re-points
// the entries whose records move). Entry lists of CreateRegionEntries and layers of
// CreateCloneEntries belong to the caller. Host thread only.
#pragma once

#include <cstdint>

#include "framework/entries/FCNoteEntries.h"
#include "framework/entries/__FCNoteEntryCollection.h"
#include "hostapi/EnigmaLayouts.h"

class FCIteratorHandler;
class FCMusicRegion;

class FCNoteEntryLayer : public __FCNoteEntryCollection {
public:
    // An end measure of -1 stands for the document's last measure (the measure browser's
    // count). Nothing is loaded.
    FCNoteEntryLayer(short layer, short staff, short start_measure, short end_measure);
    FCNoteEntryLayer(const FCNoteEntryLayer&) = delete;
    FCNoteEntryLayer& operator=(const FCNoteEntryLayer&) = delete;
    // Deletes the entry objects, then frees every loaded frame.
    ~FCNoteEntryLayer() override;

    const char* ClassName() override { return "FCNoteEntryLayer"; }

    short GetLayerIndex() const { return _layer; }
    short GetStaff() const { return _staff; }
    short GetStartMeasure() const { return _startMeasure; }
    short GetEndMeasure() const { return _endMeasure; }
    // When set (the default), a measure's frame is loaded only while the host shows the layer.
    bool GetVisibleOnly() const { return _visibleOnly; }
    void SetVisibleOnly(bool state) { _visibleOnly = state; }
    int GetFrameCount() const { return _frameCount; }
    // The frame of place `index` (measure start + index), or null; owned by the layer.
    EXTGF2005a* GetFrame(int index) const;

    // Loads one frame per measure and sets up the entries. False, with no frames and no
    // entries left, for an empty range, when the host did not deliver a frame or when the
    // memory for the entry objects could not be had.
    bool Load();
    // Saves every loaded frame (all of them, even after a refusal); a frame that held records
    // new to the host is reloaded once saved, so that its entries learn their numbers. A frame
    // whose save was refused keeps its records in memory, unsaved. True when every save
    // succeeded.
    bool Save();
    // Appends one entry object per record of every loaded frame. False, with no entry objects
    // left, when their memory could not be had; the frames are untouched either way.
    bool _SetupEntries();
    // The layer over the same number of measures from `start_measure` of layer `layer` of
    // `staff`, its frames holding copies of this layer's entries as the document stores them.
    // False, with nothing loaded and the settings unchanged, when a target frame cannot be
    // loaded or does not take every copy, the new range would pass measure 32767, or the
    // memory for the entry objects could not be had.
    bool _LoadRedir(short layer, short staff, short start_measure);
    // Reloads a frame of the layer and moves its entries onto the new frame (answered), which
    // takes the old one's place in the table; entries whose record the new frame lacks leave
    // the layer. When the host does not deliver the new frame, the old one stays and is
    // answered. Null for a null frame.
    EXTGF2005a* _SilentTGFUpdate(EXTGF2005a* frame);

    // A new layer, owned by the caller, redirected to (layer, staff, start_measure) by
    // _LoadRedir, whatever that answered.
    FCNoteEntryLayer* CreateCloneEntries(short layer, short staff, short start_measure);
    // Stores the tuplets of the source's entries as tuplet records of this layer's entries,
    // position by position. A target whose source entry is flagged gets the tuplet flag when
    // the host took at least one of its tuplets, loses it when the source has none to give,
    // and keeps it as it was when the host refused them all (its own records are still
    // there). False, nothing written, for layers of different sizes; false too when the host
    // refused a tuplet or a target entry has no number yet (no tuplet is written under entry
    // number 0; that entry's flag stays as it was).
    bool CloneTuplets(FCNoteEntryLayer* source);
    // The host's duration of the measure's frame; 0 outside the range, before a load, or for a
    // measure whose frame was not loaded.
    int CalcFrameDuration(int measure);
    // The entries inside the region, counted, found by position or visited in layer order.
    int CalcRegionCount(FCMusicRegion* region);
    FCNoteEntry* GetRegionItemAt(int index, FCMusicRegion* region);
    // Stops at the first handler call that answers false; answers the calls that answered true.
    int ForEachInRegion(FCIteratorHandler* handler, FCMusicRegion* region);
    // Shallow clones of the entries inside the region, chained among themselves; valid while
    // this layer's frames are loaded. Owned by the caller; empty for a null region; null when
    // the memory for the list or for one of its clones could not be had (no partial list).
    FCNoteEntries* CreateRegionEntries(FCMusicRegion* region);
    // Inserts `count` new records right after the entry in its frame, and entry objects for
    // them in the layer; answers the first new one. Null, nothing changed, when the entry is
    // not in the layer, count is below 1, or the host did not make room for all of them.
    FCNoteEntry* InsertEntriesAfter(FCNoteEntry* entry, int count);

private:
    // The number of measures of the document: the measure browser's count (defined beside
    // the browser, in framework/browsers/).
    static int _DocumentMeasureCount();
    // Entry objects deleted, frames freed, table released, frame count 0.
    void _Unload();
    // A new table of n null places; false when it cannot be had.
    bool _MakeFrameTable(int n);

    short _layer;
    short _staff;
    short _startMeasure;
    short _endMeasure;
    bool _visibleOnly = true;
    int32_t _frameCount = 0;
    EXTGF2005a** _frames = nullptr;  // owned, _frameCount places; null before a load
};
