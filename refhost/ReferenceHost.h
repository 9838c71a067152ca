// The reference host: stands in for the host program on POSIX. It keeps the open documents
// (Document.h), hands out entry frames, and exports its host functions under their FX_ names
// in a registered module ("FINALE.EXE" unless told otherwise), with instrumentation and fault
// switches for tests. One per process (Host()), never destroyed. The host owns its documents
// and the frames it hands out; a frame stays valid until FX_FreeTGF or the next Reset.
// Host thread only.
//
// Typical test set-up (tests/support/HostFixture.h does this):
//     refhost::Host().Install();            // once per process, registers the exports
//     refhost::Document& doc = refhost::Host().Reset();   // per test: a fresh document
//
// The host functions themselves are private to ReferenceHost.cpp (they are not named FX_...:
// those symbols belong to the binding layer's wrappers); their addresses never change for the
// life of the process, and they always act on the current document. They take 32-bit slots,
// read 16-bit arguments from the low half, and answer 16-bit results in the low half.
// Exported here: FX_GetMaxLayers, FX_GetShowLayer, FX_SlotToInst, FX_InstToSlot,
// FX_GetMeasureDuration, FX_LoadTGF, FX_SaveTGF, FX_FreeTGF, FX_InsertEXENTRY,
// FX_DeleteEXENTRY, FX_GetTGFDuration, FX_ReduceEntries, FX_GetCurERegions, FX_SetCurERegion,
// FX_GetCurrentEnigmaDocument, FX_SetCurrentEnigmaDocument, FX_GetNextEnigmaDocument,
// FX_GetDocumentPath, FX_GetCurrentPartID, FX_SetCurrentPartID, FX_GetNextPartID,
// FX_GetPartName, FX_CountParts, FX_CopyCutMusic, FX_InsertMergeMusic,
// FX_DisposeFinClipFileToken, FX_StartFinaleEdit, FX_EndFinaleEdit, FX_CancelFinaleEdit,
// FX_AlertMessage, FX_FontNumToName, FX_FontNameToNum, FX_GetCurrentWindowInfo,
// FX_RedrawMusic, FX_ScrollTo, FX_ExecuteMenuItem; the record calls come from RecordStore.
// Music transfer moves whole cells (every layer); the positions of the region block are not
// consulted. A failed call (bad arguments, a place that does not exist) changes nothing.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "hostapi/EnigmaLayouts.h"
#include "platform/Win32.h"
#include "refhost/Document.h"
#include "refhost/HostUi.h"

namespace refhost {

// Room reserved after the records of a loaded frame, in records: FX_InsertEXENTRY never moves
// the records before its insertion point, so a frame cannot grow beyond its reserved room (an
// insert that does not fit answers 0 and changes nothing).
constexpr int kDefaultFrameSlack = 256;

// One host call, as the call log keeps it: the function's FX_ name and its argument slots.
struct CallRecord {
    std::string name;
    std::vector<uint32_t> args;
};

// What FX_GetCurrentWindowInfo describes. With `available` false the call answers 0.
struct WindowInfo {
    bool available = true;
    uint32_t handle = 0x00010001;  // the document window's handle (offset 260)
    bool pageView = false;         // offset 268
    int16_t zoom = 100;            // percent, offset 270
    int16_t page = 1;              // offset 272
};

class ReferenceHost {
public:
    // ---- Installation ------------------------------------------------------------------
    // Registers the module and every host function under its FX_ name (and the record calls,
    // see InstallRecordFunctions). Installing again under the same name only restores
    // hidden functions; under another name registers that module too. Answers the module.
    // Windows: the executable itself is the host module and its export table is fixed
    // (WindowsExports.cpp), so the name the module finds is the executable's file name;
    // Install answers the executable's handle, and Uninstall and HideFunction change no
    // lookup (tests of hidden functions and of registered names are POSIX-only).
    HMODULE Install(const char* moduleName = "FINALE.EXE");
    bool IsInstalled() const;
    HMODULE Module() const;  // the last module installed, null before Install
    // Removes the registered module(s). Lookups the binding layer has already cached keep
    // their addresses (the functions stay callable); new lookups find nothing.
    void Uninstall();
    // Adds a host function of another host part (the record calls) to the exports, now and at
    // every later Install. Counted and refusable when it calls BeginCall.
    void AddExport(const char* name, void* address);
    // The host function exported under a name (hidden or not); null for a name it lacks.
    void* ExportAddress(const char* name) const;
    // Every exported name, in the order of registration.
    std::vector<std::string> ExportNames() const;

    // ---- Documents ---------------------------------------------------------------------
    // A fresh start for a test: every document closed, one new empty document (number 1) made
    // current, call counts and log cleared, fault switches off, recorded UI cleared, edits
    // dropped. Frames still outstanding are released and counted in FramesLeakedAtReset.
    Document& Reset();
    Document& Current();  // the current document (Reset makes one when there is none)
    int CurrentDocumentNumber() const;
    // Opens another empty document and answers it; the current document stays current.
    Document& OpenDocument();
    Document* FindDocument(int number);
    bool SetCurrentDocument(int number);
    std::vector<int> DocumentNumbers() const;  // ascending
    // Closes a document (not the last one). Frames loaded from it can no longer be saved.
    bool CloseDocument(int number);

    // ---- Frames ------------------------------------------------------------------------
    int FramesOutstanding() const;  // loaded and not yet freed; 0 after every command
    long FramesLoaded() const;      // successful loads since Reset
    long FramesSaved() const;       // successful saves since Reset
    long FramesLeakedAtReset() const;
    // Frame calls made with an address the host did not hand out or has already freed
    // (double frees included). They answer 0 and touch nothing.
    long BadFrameCalls() const;
    bool IsFrameOutstanding(const EXTGF2005a* frame) const;
    void SetFrameSlack(int records);  // for frames loaded from now on; default kDefaultFrameSlack
    // With `on`, FX_InsertEXENTRY leaves the new records' entry number 0, and they are numbered
    // when their frame is saved, as a host that numbers entries only on saving does. Off after
    // Reset.
    void LeaveInsertedEntriesUnnumbered(bool on = true);

    // ---- Instrumentation ---------------------------------------------------------------
    long CallCount(const char* name) const;  // calls of one host function since Reset
    long TotalCalls() const;
    void ResetCounts();
    void EnableCallLog(bool enabled);  // off after Reset
    const std::vector<CallRecord>& CallLog() const;
    void ClearCallLog();
    // Every host function starts with this: counts the call, logs it when the log is on, and
    // answers false when a fault switch refuses the call (the function then answers its
    // failure result and changes nothing). For the other host parts' functions too.
    bool BeginCall(const char* name, std::initializer_list<uint32_t> args);

    // ---- Fault switches (all off after Reset) ------------------------------------------
    // The nth FX_LoadTGF from now (1: the next one) answers null, allocating nothing; 0 off.
    void FailFrameLoad(int nth);
    // The nth FX_SaveTGF from now answers 0 and stores nothing; 0 off.
    void FailFrameSave(int nth);
    // A refused host function answers failure (0 or null) and changes nothing.
    void Refuse(const char* name, bool refused = true);
    // Removes (or restores) the export. The binding layer looks each name up once per process
    // and keeps the answer, so hiding only matters before the first call of that wrapper in the
    // process: hidden-function tests run in a process of their own (tests/process_*).
    void HideFunction(const char* name, bool hidden = true);

    // ---- Edits, alerts, fonts, window (recorded for tests) -------------------------------
    int EditDepth() const;                              // open edits
    const std::vector<std::string>& EditTexts() const;  // undo texts of every edit opened
    const std::vector<int>& EditDocuments() const;      // the document of every edit opened

    // ---- Undo history (UndoHistory.h) ----------------------------------------------------
    // Ending the outermost open edit on a document keeps that document's content from the
    // edit's start as one undo step. `document` 0: the current document. Undo and Redo answer
    // false when there is no step (or no such open document).
    bool Undo(int document = 0);
    bool Redo(int document = 0);
    int UndoCount(int document = 0) const;
    int RedoCount(int document = 0) const;
    std::vector<std::string> UndoTexts(int document = 0) const;  // oldest first
    long EditsEnded() const;
    long EditsCancelled() const;
    const std::vector<std::string>& Alerts() const;  // texts of FX_AlertMessage
    int AddFont(const std::string& name);            // answers its number (existing one if known)
    std::string FontName(int number) const;          // empty when unknown
    WindowInfo& Window();
    const std::vector<EREGION>& Redraws() const;              // regions of FX_RedrawMusic
    const std::vector<std::pair<int, int>>& Scrolls() const;  // (measure, staff) of FX_ScrollTo
    const std::vector<int32_t>& MenuItems() const;            // items of FX_ExecuteMenuItem
    // Music tokens of FX_CopyCutMusic not yet disposed.
    int MusicTokensOutstanding() const;
    // The sink of message boxes, beeps and windows (platform::SetUiSink), installed by
    // Install and cleared by Reset. A test may install a sink of its own over it.
    HostUi& Ui();

    // Internal state (defined in ReferenceHost.cpp); public so that the host functions of the
    // same file can reach it.
    struct State;
    State& state() { return *state_; }

private:
    friend ReferenceHost& Host();
    ReferenceHost();
    State* state_;
};

// The process's reference host (made on first use, never destroyed; registers nothing until
// Install).
ReferenceHost& Host();
// Shorthand for Host().Current().
Document& CurrentDocument();

// The number of 32-bit argument slots a host function of this file takes (its stdcall callee
// pops exactly these), -1 for a name it does not export. Lets tests hold the host to the
// binding layer's table.
int HostFunctionSlots(const char* name);

// The record calls (FX_LoadEData and the others) belong to the record store (RecordStore.cpp):
// Install calls this so that part can AddExport its functions.
void InstallRecordFunctions(ReferenceHost& host);

}  // namespace refhost
