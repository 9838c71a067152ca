// The host function table: every host function the binding layer offers, one line each, in
// the order of their definitions. The wrappers (FXWrappers.h/.cpp) and their tests are
// generated from it; the wrappers with extra steps are written by hand and keep their line.
// Header-only data; no state.
//
// X(name, argument slots, result, when the host lacks it, how the wrapper is made)
//   argument slots: W 32 bits as received, S low 16 bits sign-extended, U low 16 bits
//     zero-extended, B low 8 bits, F a 64-bit float (two slots), V the version word, last
//   result: S 16 bits sign-extended, U 16 bits zero-extended, B 8 bits, W 32 bits, NONE
//   host lacks it: ANSWERS(value); ASSUMED_PRESENT (no defined answer: the wrapper calls
//     nothing and answers 0 or null); WINDOWS_FALLBACK (GetDlgItem/ShowWindow); BLANK_TEXT
//     (the address of " "); NOTHING (no result); RECORD_CALL (the record calls' own rules)
//   made: GEN generated; HAND written by hand with the generated declaration; FRAME written
//     and declared by hand with frame types (EntryFrames.cpp); RECORD declared and written
//     by the record layer (EnigmaData.h/.cpp), skipped by every generator here
//
// Extra steps of the wrappers written by hand (FXWrappers.cpp, EntryFrames.cpp):
//   FX_StartFinaleEdit raises FinaleEditDepth first; FX_EndFinaleEdit and FX_CancelFinaleEdit
//   do nothing without an open edit (End answers 1, with no lookup), else lower it first;
//   FX_ShowHideDlgItem and FX_GetDlgCntl use GetDlgItem/ShowWindow up to version 0x0B01FFFF;
//   FX_AnalyzeChord sends a version of 0x0AFFFFFF or less as 0x0B000000; FX_GetPartName
//   answers " " without the host; FX_LoadTGF and FX_FreeTGF count frames (LoadedTGFCounter);
//   FX_SaveTGF, FX_InsertEXENTRY, FX_DeleteEXENTRY and FX_ReduceEntries run CleanTGF first.
#pragma once

// clang-format off
#define FX_HOST_FUNCTIONS(X) \
    X(FX_GetMaxLayers,                (V),                   S,    ANSWERS(4),       GEN)    \
    X(FX_LoadTGF,                     (U,S,S,S,S,V),         W,    ASSUMED_PRESENT,  FRAME)  \
    X(FX_InsertEXENTRY,               (W,S,S,V),             S,    ASSUMED_PRESENT,  FRAME)  \
    X(FX_DeleteEXENTRY,               (W,S,S,V),             S,    ASSUMED_PRESENT,  FRAME)  \
    X(FX_SaveTGF,                     (W,V),                 S,    ASSUMED_PRESENT,  FRAME)  \
    X(FX_FreeTGF,                     (W,V),                 W,    ASSUMED_PRESENT,  FRAME)  \
    X(FX_RebeamRegion,                (W,W,V),               S,    ASSUMED_PRESENT,  GEN)    \
    X(FX_RebarRegion,                 (W,U,S,S,S,V),         S,    ASSUMED_PRESENT,  GEN)    \
    X(FX_AlertMessage,                (W,U,W,W,V),           S,    ASSUMED_PRESENT,  GEN)    \
    X(FX_LoadEData,                   (W,W,W,W,W),           W,    RECORD_CALL,      RECORD) \
    X(FX_SaveEData,                   (W,W,W,W,W),           W,    RECORD_CALL,      RECORD) \
    X(FX_CreateEData,                 (W,W,W,W,W),           W,    RECORD_CALL,      RECORD) \
    X(FX_DeleteEData,                 (W,W,W),               W,    RECORD_CALL,      RECORD) \
    X(FX_PreviousEData,               (W,W,W,W,W),           W,    RECORD_CALL,      RECORD) \
    X(FX_NextEData,                   (W,W,W,W,W),           W,    RECORD_CALL,      RECORD) \
    X(FX_Dialog,                      (S,W,W,S,W,V),         W,    ASSUMED_PRESENT,  GEN)    \
    X(FX_EndDialog,                   (W,V),                 W,    ASSUMED_PRESENT,  GEN)    \
    X(FX_EnableDlgItem,               (W,W,S,V),             W,    ASSUMED_PRESENT,  GEN)    \
    X(FX_ShowHideDlgItem,             (W,W,S,V),             W,    WINDOWS_FALLBACK, HAND)   \
    X(FX_SetDlgFocus,                 (W,W,V),               W,    ASSUMED_PRESENT,  GEN)    \
    X(FX_GetDlgCntlVal,               (W,W,W,S,V),           W,    ASSUMED_PRESENT,  GEN)    \
    X(FX_SetDlgCntlVal,               (W,W,W,W,V),           W,    ASSUMED_PRESENT,  GEN)    \
    X(FX_GetDlgCntl,                  (W,W,V),               W,    WINDOWS_FALLBACK, HAND)   \
    X(FX_SlotToInst,                  (S,U,V),               S,    ASSUMED_PRESENT,  GEN)    \
    X(FX_InstToSlot,                  (S,U,V),               S,    ASSUMED_PRESENT,  GEN)    \
    X(FX_ScrollTo,                    (S,S,V),               W,    ASSUMED_PRESENT,  GEN)    \
    X(FX_Playback,                    (S,S,S,U,V),           W,    ASSUMED_PRESENT,  GEN)    \
    X(FX_ListenToMidi,                (W,W,V),               S,    ASSUMED_PRESENT,  GEN)    \
    X(FX_FontNameToNum,               (W,V),                 S,    ASSUMED_PRESENT,  GEN)    \
    X(FX_FontNumToName,               (S,W,V),               S,    ASSUMED_PRESENT,  GEN)    \
    X(FX_GetCurERegions,              (W,W,W,V),             S,    ASSUMED_PRESENT,  GEN)    \
    X(FX_RedrawMusic,                 (W,V),                 W,    ASSUMED_PRESENT,  GEN)    \
    X(FX_CopyMidi,                    (W,W,W,V),             S,    ASSUMED_PRESENT,  GEN)    \
    X(FX_PasteMidi,                   (W,W,W,V),             S,    ASSUMED_PRESENT,  GEN)    \
    X(FX_NoteToMidi,                  (W,S,V),               S,    ASSUMED_PRESENT,  GEN)    \
    X(FX_NoteMover,                   (W,W,S,S,S,V),         W,    ASSUMED_PRESENT,  GEN)    \
    X(FX_GetKeySig,                   (S,S,S,W,V),           S,    ASSUMED_PRESENT,  GEN)    \
    X(FX_SelectNote,                  (W,S,V),               W,    ASSUMED_PRESENT,  GEN)    \
    X(FX_SetTimer,                    (W,S,W,V),             W,    ASSUMED_PRESENT,  GEN)    \
    X(FX_KillTimer,                   (W,S,V),               W,    ANSWERS(0),       GEN)    \
    X(FX_GetDlgItemUser,              (W,W,S,W,V),           W,    ASSUMED_PRESENT,  GEN)    \
    X(FX_SetDlgItemUser,              (W,W,S,F,V),           W,    ASSUMED_PRESENT,  GEN)    \
    X(FX_MidiNoteToString,            (S,W,S,S,V),           W,    ASSUMED_PRESENT,  GEN)    \
    X(FX_StringToMidiNote,            (W,V),                 S,    ASSUMED_PRESENT,  GEN)    \
    X(FX_GetSyllable,                 (W,W,W,W,V),           W,    ASSUMED_PRESENT,  GEN)    \
    X(FX_SyllableInfo,                (W,S,S,W,S,W,W,W,W,V), S,    ASSUMED_PRESENT,  GEN)    \
    X(FX_ParseCaretCommand,           (W,W,W,W,V),           W,    ASSUMED_PRESENT,  GEN)    \
    X(FX_UpdateLayout,                (S,S,V),               W,    ASSUMED_PRESENT,  GEN)    \
    X(FX_GetEntryMetrics,             (S,S,W,W,W,S,V),       S,    ASSUMED_PRESENT,  GEN)    \
    X(FX_GetTGFEntryMetrics,          (W,W,W,S,V),           S,    ASSUMED_PRESENT,  GEN)    \
    X(FX_FontDialog,                  (W,W,W,S,S,V),         S,    ASSUMED_PRESENT,  GEN)    \
    X(FX_SymbolDialog,                (W,W,W,V),             S,    ASSUMED_PRESENT,  GEN)    \
    X(FX_SelectionDialog,             (W,S,W,W,V),           S,    ASSUMED_PRESENT,  GEN)    \
    X(FX_GetMeasureDuration,          (S,S,V),               W,    ASSUMED_PRESENT,  GEN)    \
    X(FX_GetTGFDuration,              (W,V),                 W,    ASSUMED_PRESENT,  GEN)    \
    X(FX_ReduceEntries,               (W,V),                 W,    ASSUMED_PRESENT,  HAND)   \
    X(FX_StartMassEdit,               (W,W,V),               W,    ASSUMED_PRESENT,  GEN)    \
    X(FX_EndMassEdit,                 (W,S,V),               W,    ASSUMED_PRESENT,  GEN)    \
    X(FX_MassEditProgress,            (W,S,S,S,S,V),         S,    ASSUMED_PRESENT,  GEN)    \
    X(FX_GetShowLayer,                (S,V),                 S,    ASSUMED_PRESENT,  GEN)    \
    X(FX_GetDlgItemVal,               (W,W,S,V),             W,    ASSUMED_PRESENT,  GEN)    \
    X(FX_SetDlgItemVal,               (W,W,S,W,V),           W,    ASSUMED_PRESENT,  GEN)    \
    X(FX_GetDlgString,                (W,W,W,S,V),           W,    ASSUMED_PRESENT,  GEN)    \
    X(FX_SetDlgString,                (W,W,W,V),             W,    ASSUMED_PRESENT,  GEN)    \
    X(FX_SetCurERegion,               (W,V),                 W,    ANSWERS(0),       GEN)    \
    X(FX_SetCurrentEnigmaDocument,    (S,V),                 S,    ANSWERS(0),       GEN)    \
    X(FX_GetCurrentEnigmaDocument,    (V),                   S,    ANSWERS(0),       GEN)    \
    X(FX_GetNextEnigmaDocument,       (S,V),                 S,    ANSWERS(0),       GEN)    \
    X(FX_GetFinalePath,               (W,W,V),               S,    ANSWERS(0),       GEN)    \
    X(FX_GetGraphicPath,              (W,W,W,W,V),           S,    ANSWERS(0),       GEN)    \
    X(FX_CreateGraphic,               (W,S,W,W,W,W,V),       S,    ANSWERS(0),       GEN)    \
    X(FX_StartFinaleEdit,             (W,V),                 W,    ANSWERS(0),       HAND)   \
    X(FX_EndFinaleEdit,               (V),                   S,    ANSWERS(0),       HAND)   \
    X(FX_CancelFinaleEdit,            (V),                   NONE, NOTHING,          HAND)   \
    X(FX_GetDocumentPath,             (S,W,V),               S,    ANSWERS(0),       GEN)    \
    X(FX_SelectExpressionDialog,      (W,W,W,W,V),           S,    ANSWERS(0),       GEN)    \
    X(FX_MassMover,                   (W,W,V),               S,    ANSWERS(0),       GEN)    \
    X(FX_RebuildMenuSystem,           (U,V),                 W,    ANSWERS(0),       GEN)    \
    X(FX_EnableBusyDetection,         (S,V),                 S,    ANSWERS(0),       GEN)    \
    X(FX_ExecuteMenuItem,             (W,V),                 S,    ANSWERS(0),       GEN)    \
    X(FX_AnalyzeChord,                (W,W,W,V),             S,    ANSWERS(0),       HAND)   \
    X(FX_InsertMeasures,              (S,S,S,V),             S,    ANSWERS(0),       GEN)    \
    X(FX_DeleteMeasures,              (S,S,S,V),             S,    ANSWERS(0),       GEN)    \
    X(FX_NewEnigmaDocument,           (V),                   S,    ANSWERS(0),       GEN)    \
    X(FX_CloseEnigmaDocument,         (S,V),                 S,    ANSWERS(0),       GEN)    \
    X(FX_IsEnigmaDocumentDirty,       (S,V),                 S,    ANSWERS(0),       GEN)    \
    X(FX_SetEnigmaDocumentDirty,      (S,S,V),               W,    ANSWERS(0),       GEN)    \
    X(FX_GetPrintSettings,            (W,V),                 W,    ANSWERS(0),       GEN)    \
    X(FX_PrintCurrentDocument,        (W,V),                 S,    ANSWERS(0),       GEN)    \
    X(FX_PrintDocument,               (S,W,V),               S,    ANSWERS(0),       GEN)    \
    X(FX_PrintDocuments,              (W,S,W,V),             W,    ANSWERS(0),       GEN)    \
    X(FX_OpenDocument,                (W,S,S,S,S,S,V),       S,    ANSWERS(0),       GEN)    \
    X(FX_CloseCurrentDocumentWindow,  (V),                   S,    ANSWERS(0),       GEN)    \
    X(FX_SaveDocument,                (W,S,S,V),             S,    ANSWERS(0),       GEN)    \
    X(FX_DeleteMidiExpressions,       (S,S,V),               W,    ANSWERS(0),       GEN)    \
    X(FX_DeleteTempoRecords,          (S,V),                 W,    ANSWERS(0),       GEN)    \
    X(FX_GetWindowCount,              (V),                   S,    ANSWERS(0),       GEN)    \
    X(FX_GetWindowInfoList,           (W,S,V),               S,    ANSWERS(0),       GEN)    \
    X(FX_GetCurrentWindowInfo,        (W,V),                 S,    ANSWERS(0),       GEN)    \
    X(FX_GetCurrentWindow,            (V),                   W,    ANSWERS(0),       GEN)    \
    X(FX_SetCurrentWindow,            (W,V),                 S,    ANSWERS(0),       GEN)    \
    X(FX_ProcessMidiData,             (W,V),                 W,    ANSWERS(-1),      GEN)    \
    X(FX_QueryK2Slot,                 (W,W,W,W,W,W,V),       S,    ANSWERS(0),       GEN)    \
    X(FX_QueryAriaSlot,               (W,W,W,W,W,W,W,W,W,W,W,W,W,W,W,W,W,W,W,V), S, ANSWERS(0), GEN) \
    X(FX_GetCurrentPartID,            (V),                   S,    ANSWERS(-1),      GEN)    \
    X(FX_SetCurrentPartID,            (S,V),                 W,    ANSWERS(0),       GEN)    \
    X(FX_SetCurrentPartInView,        (S,V),                 W,    ANSWERS(0),       GEN)    \
    X(FX_GetNextPartID,               (S,V),                 S,    ANSWERS(-1),      GEN)    \
    X(FX_GetPartName,                 (S,V),                 W,    BLANK_TEXT,       HAND)   \
    X(FX_CountParts,                  (V),                   W,    ANSWERS(-1),      GEN)    \
    X(FX_CopyCutMusic,                (W,S,V),               W,    ANSWERS(0),       GEN)    \
    X(FX_InsertMergeMusic,            (W,W,B,V),             B,    ANSWERS(0),       GEN)    \
    X(FX_DisposeFinClipFileToken,     (W,V),                 B,    ANSWERS(0),       GEN)    \
    X(FX_SetDefaultMusicFont,         (S,S,U,V),             B,    ANSWERS(0),       GEN)    \
    X(FX_OpenHelpItem,                (W,V),                 W,    ANSWERS(0),       GEN)    \
    X(FX_GetTextEncoding,             (V),                   W,    ANSWERS(-2),      GEN)    \
    X(FX_GetSMPParts,                 (W,V),                 W,    ANSWERS(0),       GEN)    \
    X(FX_GetPlaybackSystem,           (V),                   S,    ANSWERS(-1),      GEN)    \
    X(FX_AutoRehearsalInsert,         (S,S,S,W,S,V),         S,    ANSWERS(0),       GEN)    \
    X(FX_GetPercMapRefData,           (U,W,W,S,V),           S,    ANSWERS(0),       GEN)    \
    X(FX_CreatePercMapRefData,        (W,W,V),               U,    ANSWERS(0),       GEN)    \
    X(FX_GetEntryMetrics2009a,        (S,S,W,W,W,S,V),       S,    ANSWERS(0),       GEN)    \
    X(FX_GetTGFEntryMetrics2009a,     (W,W,W,S,V),           S,    ANSWERS(0),       GEN)    \
    X(FX_GetMeasureMetrics,           (S,S,W,S,V),           S,    ANSWERS(0),       GEN)    \
    X(FX_FreeEntryMetrics,            (W,V),                 W,    ANSWERS(0),       GEN)    \
    X(FX_FreeMeasureMetrics,          (W,V),                 W,    ANSWERS(0),       GEN)

// clang-format on

// Number of lines in the table.
#define FX_HOST_COUNT_ONE_(name, slots, result, lacks, made) +1
// Each table line expands to "+1", whatever its slots or how its wrapper is made, so the
// expression becomes "0 +1 +1 ..." and folds to the line count at compile time. A table of three
// lines, for example, gives 0 +1 +1 +1 = 3. FRAME and RECORD lines are counted too, though the
// generators here skip them: the number counts table lines, not generated wrappers.
constexpr int kHostFunctionCount = 0 FX_HOST_FUNCTIONS(FX_HOST_COUNT_ONE_);
#undef FX_HOST_COUNT_ONE_
// Fails the build when a line is added to or removed from the table without this number changing
// with it. Lines of every kind count: GEN, HAND, FRAME and RECORD alike.
static_assert(kHostFunctionCount == 126, "the host offers 126 functions");
