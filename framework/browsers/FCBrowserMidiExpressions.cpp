/*
 * Visits the MIDI expressions of one cell with a single object reloaded record by record, and
 * passes the handler only those whose measure position lies inside the region.
 */
#include "framework/browsers/FCBrowserMidiExpressions.h"

#include "framework/collections/FCIteratorHandler.h"
#include "framework/regions/FCMusicRegion.h"
#include "framework/score/FCMidiExpression.h"

namespace {
constexpr int kMaxCellRecords = 0x10000;
}  // namespace

bool FCBrowserMidiExpressions::RegionIterateCellHandler(FCCell* cell, FCIteratorHandler* handler,
                                                        FCMusicRegion* region) {
    if (cell == nullptr || handler == nullptr || region == nullptr) return true;
    FCMidiExpression expression(cell);
    if (!expression.LoadFirst()) return true;
    bool keep = true;
    // Incis are 16-bit: a cell holds at most that many records, whatever the host answers.
    int records = 1;
    // A record outside the region leaves keep as it was. Counting the first record as 1 stops the
    // loop after 0x10000 records at most, or when the handler declines.
    do {
        if (region->IsCellPosWithin(cell, expression.GetMeasurePos()))
            keep = handler->Iterate(&expression);
    } while (keep && records++ < kMaxCellRecords && expression.LoadNext());
    return keep;
}
