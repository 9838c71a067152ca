// The host function wrappers: the module search, the wrappers generated from the host
// function table, and those with extra steps (edits, dialog items, chord analysis, part name).
// The frame wrappers live in EntryFrames.cpp, the record calls in EnigmaData.cpp.
#include "hostapi/FXWrappers.h"

#include "platform/Win32.h"

int32_t FinaleEditDepth = 0;

HMODULE GetFinaleHandle() {
    // Searched once, null included: a process without the host never asks again.
    static const HMODULE hFinale = [] {
        HMODULE module = GetModuleHandleA("FINALE.EXE");
        if (module == nullptr) {
            module = GetModuleHandleA("FINDEMO.EXE");
        }
        return module;
    }();
    return hFinale;
}

FARPROC FindHostFunction(const char* name) {
    HMODULE host = GetFinaleHandle();
    return host != nullptr ? GetProcAddress(host, name) : nullptr;
}

// What a generated wrapper answers when the host lacks its function. A wrapper whose
// function the host is assumed to export answers 0 (null) and calls nothing.
#define FX_LACKS_ANSWERS(value) (value)
#define FX_LACKS_ASSUMED_PRESENT 0

#define FX_DEFINE_WRAPPER_(name, slots, result, lacks, made) \
    FX_DEFINE_##made(name, slots, result, lacks)
#define FX_DEFINE_HAND(name, slots, result, lacks)
#define FX_DEFINE_FRAME(name, slots, result, lacks)
#define FX_DEFINE_RECORD(name, slots, result, lacks)
#define FX_DEFINE_GEN(name, slots, result, lacks)                                       \
    extern "C" FX_RESULT_TYPE_##result FXCALL name(FX_PARAMS slots) {                   \
        static const FARPROC fpProc = FindHostFunction(#name);         \
        if (fpProc == nullptr) {                                                        \
            return static_cast<FX_RESULT_TYPE_##result>(FX_LACKS_##lacks);              \
        }                                                                               \
        using HostFunction = uint32_t(FXCALL*)(FX_HOST_TYPES slots);                    \
        return fxslot::Result##result(fxslot::As<HostFunction>(fpProc)(FX_PASS slots)); \
    }

FX_HOST_FUNCTIONS(FX_DEFINE_WRAPPER_)

namespace {

// Versions up to this one lack the dialog item functions: Windows does the work instead.
constexpr uint32_t kLastVersionWithoutDialogItems = 0x0B01FFFF;
// Chord analysis takes no version below this one.
constexpr uint32_t kLowestChordAnalysisVersion = 0x0B000000;

const char kBlankPartName[] = " ";

}  // namespace

extern "C" {

int32_t FXCALL FX_StartFinaleEdit(FXWord undoText, uint32_t version) {
    // Raised whether or not the host can open the edit: a caller that receives 0 does not
    // end it, so the count stays raised.
    ++FinaleEditDepth;
    static const FARPROC fpProc = FindHostFunction("FX_StartFinaleEdit");
    if (fpProc == nullptr) {
        return 0;
    }
    using HostFunction = uint32_t(FXCALL*)(uint32_t, uint32_t);
    return fxslot::ResultW(
        fxslot::As<HostFunction>(fpProc)(fxslot::W(undoText), fxslot::V(version)));
}

int32_t FXCALL FX_EndFinaleEdit(uint32_t version) {
    if (FinaleEditDepth <= 0) {
        return 1;
    }
    --FinaleEditDepth;
    static const FARPROC fpProc = FindHostFunction("FX_EndFinaleEdit");
    if (fpProc == nullptr) {
        return 0;
    }
    using HostFunction = uint32_t(FXCALL*)(uint32_t);
    return fxslot::ResultS(fxslot::As<HostFunction>(fpProc)(fxslot::V(version)));
}

void FXCALL FX_CancelFinaleEdit(uint32_t version) {
    if (FinaleEditDepth <= 0) {
        return;
    }
    --FinaleEditDepth;
    static const FARPROC fpProc = FindHostFunction("FX_CancelFinaleEdit");
    if (fpProc == nullptr) {
        return;
    }
    // The host's function answers nothing. Called as such: on WebAssembly a call through a
    // pointer traps unless the pointer's type matches the function's, result included.
    using HostFunction = void(FXCALL*)(uint32_t);
    fxslot::As<HostFunction>(fpProc)(fxslot::V(version));
}

int32_t FXCALL FX_ShowHideDlgItem(FXWord dialog, FXWord item, int32_t show, uint32_t version) {
    static const FARPROC fpProc = FindHostFunction("FX_ShowHideDlgItem");
    if (version > kLastVersionWithoutDialogItems && fpProc != nullptr) {
        using HostFunction = uint32_t(FXCALL*)(uint32_t, uint32_t, uint32_t, uint32_t);
        return fxslot::ResultW(fxslot::As<HostFunction>(fpProc)(
            fxslot::W(dialog), fxslot::W(item), fxslot::S(show), fxslot::V(version)));
    }
    HWND window = GetDlgItem(reinterpret_cast<HWND>(static_cast<uintptr_t>(dialog.value)),
                             static_cast<int>(item.value));
    const bool visible = fxslot::S(show) != 0;
    return ShowWindow(window, visible ? SW_SHOWNORMAL : SW_HIDE);
}

int32_t FXCALL FX_GetDlgCntl(FXWord dialog, FXWord item, uint32_t version) {
    static const FARPROC fpProc = FindHostFunction("FX_GetDlgCntl");
    if (version > kLastVersionWithoutDialogItems && fpProc != nullptr) {
        using HostFunction = uint32_t(FXCALL*)(uint32_t, uint32_t, uint32_t);
        return fxslot::ResultW(fxslot::As<HostFunction>(fpProc)(fxslot::W(dialog), fxslot::W(item),
                                                                fxslot::V(version)));
    }
    HWND window = GetDlgItem(reinterpret_cast<HWND>(static_cast<uintptr_t>(dialog.value)),
                             static_cast<int>(item.value));
    return static_cast<int32_t>(reinterpret_cast<uintptr_t>(window));
}

int32_t FXCALL FX_AnalyzeChord(FXWord first, FXWord second, FXWord third, uint32_t version) {
    static const FARPROC fpProc = FindHostFunction("FX_AnalyzeChord");
    if (fpProc == nullptr) {
        return 0;
    }
    if (version < kLowestChordAnalysisVersion) {
        version = kLowestChordAnalysisVersion;
    }
    using HostFunction = uint32_t(FXCALL*)(uint32_t, uint32_t, uint32_t, uint32_t);
    return fxslot::ResultS(fxslot::As<HostFunction>(fpProc)(fxslot::W(first), fxslot::W(second),
                                                            fxslot::W(third), fxslot::V(version)));
}

int32_t FXCALL FX_GetPartName(int32_t part, uint32_t version) {
    static const FARPROC fpProc = FindHostFunction("FX_GetPartName");
    if (fpProc == nullptr) {
        return static_cast<int32_t>(reinterpret_cast<uintptr_t>(kBlankPartName));
    }
    using HostFunction = uint32_t(FXCALL*)(uint32_t, uint32_t);
    return fxslot::ResultW(fxslot::As<HostFunction>(fpProc)(fxslot::S(part), fxslot::V(version)));
}

}  // extern "C"
