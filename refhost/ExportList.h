// The host functions the reference host exports, with the number of 32-bit argument slots of
// each (its stdcall callee pops 4 bytes per slot). On Windows the host executable's export
// table is made from this list (WindowsExports.cpp, and the module definition file that
// refhost/CMakeLists.txt writes from it); on POSIX the same names are registered at run time.
// A test holds the list to what Install registers, so the two cannot drift apart.
// One entry per line, X(name, slots): refhost/CMakeLists.txt reads the lines.
#pragma once

#define REFHOST_EXPORTS(X)              \
    X(FX_GetMaxLayers, 1)               \
    X(FX_GetShowLayer, 2)               \
    X(FX_SlotToInst, 3)                 \
    X(FX_InstToSlot, 3)                 \
    X(FX_GetMeasureDuration, 3)         \
    X(FX_LoadTGF, 6)                    \
    X(FX_SaveTGF, 2)                    \
    X(FX_FreeTGF, 2)                    \
    X(FX_InsertEXENTRY, 4)              \
    X(FX_DeleteEXENTRY, 4)              \
    X(FX_GetTGFDuration, 2)             \
    X(FX_ReduceEntries, 2)              \
    X(FX_GetCurERegions, 4)             \
    X(FX_SetCurERegion, 2)              \
    X(FX_GetCurrentEnigmaDocument, 1)   \
    X(FX_SetCurrentEnigmaDocument, 2)   \
    X(FX_GetNextEnigmaDocument, 2)      \
    X(FX_GetDocumentPath, 3)            \
    X(FX_GetCurrentPartID, 1)           \
    X(FX_SetCurrentPartID, 2)           \
    X(FX_GetNextPartID, 2)              \
    X(FX_GetPartName, 2)                \
    X(FX_CountParts, 1)                 \
    X(FX_CopyCutMusic, 3)               \
    X(FX_InsertMergeMusic, 4)           \
    X(FX_DisposeFinClipFileToken, 2)    \
    X(FX_StartFinaleEdit, 2)            \
    X(FX_EndFinaleEdit, 1)              \
    X(FX_CancelFinaleEdit, 1)           \
    X(FX_AlertMessage, 5)               \
    X(FX_FontNumToName, 3)              \
    X(FX_FontNameToNum, 2)              \
    X(FX_GetCurrentWindowInfo, 2)       \
    X(FX_RedrawMusic, 2)                \
    X(FX_ScrollTo, 3)                   \
    X(FX_ExecuteMenuItem, 2)            \
    X(FX_LoadEData, 5)                  \
    X(FX_SaveEData, 5)                  \
    X(FX_CreateEData, 5)                \
    X(FX_DeleteEData, 3)                \
    X(FX_PreviousEData, 5)              \
    X(FX_NextEData, 5)
