// The document's measure count for entry layers (FCNoteEntryLayer.h) comes from the measure
// browser, which sits above the entry classes; so its definition lives here, beside the
// browser.
#include "framework/browsers/FCBrowserMeasures.h"
#include "framework/entries/FCNoteEntryLayer.h"

int FCNoteEntryLayer::_DocumentMeasureCount() {
    FCBrowserMeasures measures;
    return measures.GetCount();
}
