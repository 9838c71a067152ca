/*
 * Runs the note-end changer over every note entry of the region, with each changed cell saved, and
 * answers the browser's count.
 */
#include "plugin/ApplyNoteEnds.h"

#include "framework/browsers/FCBrowserNoteEntries.h"
#include "plugin/FCNoteEndChanger.h"

int32_t ApplyNoteEnds(FCMusicRegion* region, bool quarters) {
    FCBrowserNoteEntries browser;
    browser.SetDeleteNullEntries(true);
    browser.SetLayerSetting(0);  // the layers the host shows
    FCNoteEndChanger changer(quarters);
    changer.SetSaveAfterIterate(true);
    return browser.ForEachInRegion(&changer, region);
}
