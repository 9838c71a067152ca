#include "framework/ui/FCUI.h"

#include <cstddef>
#include <cstring>

#include "framework/score/FCStaff.h"
#include "framework/text/FCString.h"
#include "hostapi/FXWrappers.h"

namespace {

constexpr UINT kErrorIcon = 0x10;
constexpr UINT kYesNoButtons = 4;
constexpr UINT kPlainBox = 0;
constexpr UINT kInformationIcon = 0x40;
constexpr UINT kExclamationSound = 0x30;
constexpr UINT kSimpleBeep = 0xFFFFFFFF;
constexpr int32_t kHostMenuItem = 12106;
// Staves tried when MoveToMeasure is given staff 0.
constexpr int kLastStaffTried = 101;

// The record the host describes its document window in. The host's record is at least 274
// bytes; the buffer is larger and wholly zeroed, so that no field the host leaves out is read
// from uninitialised memory.
#pragma pack(push, 1)
struct WindowInfoRecord {
    uint8_t reserved0[260];  // +0
    uint32_t window;         // +260 the document window's handle
    uint8_t reserved264[4];  // +264
    uint16_t pageView;       // +268 non-zero in page view
    int16_t zoom;            // +270 percent
    int16_t page;            // +272 the page shown (page view)
    uint8_t spare[238];      // room for a longer record than the fields read
};
#pragma pack(pop)
static_assert(offsetof(WindowInfoRecord, window) == 260, "window info handle");
static_assert(offsetof(WindowInfoRecord, pageView) == 268, "window info page view");
static_assert(offsetof(WindowInfoRecord, zoom) == 270, "window info zoom");
static_assert(offsetof(WindowInfoRecord, page) == 272, "window info page");
static_assert(sizeof(WindowInfoRecord) >= 274, "window info record");

// Fills the record; false when the host cannot describe the window.
bool LoadWindowInfo(WindowInfoRecord* record) {
    std::memset(record, 0, sizeof(*record));
    return FX_GetCurrentWindowInfo(record, kHostVersionWord) != 0;
}

}  // namespace

int FCUI::_Box(const char* text, const char* title, const char* defaultTitle, UINT style) {
    return MessageBoxA(GetActiveWindow(), text != nullptr ? text : "",
                       title != nullptr ? title : defaultTitle, style);
}

int FCUI::AlertError(const char* text, const char* title) {
    return _Box(text, title, "Error", kErrorIcon);
}

int FCUI::AlertError(FCString* text, FCString* title) {
    return AlertError(text != nullptr ? text->GetCString() : nullptr,
                      title != nullptr ? title->GetCString() : nullptr);
}

int FCUI::AlertYesNo(const char* text, const char* title) {
    switch (_Box(text, title, "Error", kYesNoButtons)) {
        case IDYES:
            return 0;
        case IDNO:
            return 1;
        default:
            return 2;
    }
}

int FCUI::AlertNeutral(const char* text, const char* title) {
    return _Box(text, title, "", kPlainBox);
}

int FCUI::AlertInfo(const char* text, const char* title) {
    return _Box(text, title, "Information", kInformationIcon);
}

void FCUI::Beep() {
    if (!MessageBeep(kExclamationSound)) MessageBeep(kSimpleBeep);
}

bool FCUI::MenuCommand(MENU_COMMANDS command) {
    if (command != MENUCMD_HOSTITEM) return false;
    return FX_ExecuteMenuItem(kHostMenuItem, kHostVersionWord) != 0;
}

void FCUI::RedrawDocument() {
    // Zeroed, so that a host that fills nothing is asked to redraw an empty region, never
    // whatever the stack held.
    uint32_t unused = 0;
    EREGION selection;
    EREGION document;
    std::memset(&selection, 0, sizeof(selection));
    std::memset(&document, 0, sizeof(document));
    FX_GetCurERegions(&unused, &selection, &document, kHostVersionWord);
    FX_RedrawMusic(&document, kHostVersionWord);
}

bool FCUI::IsPageView() {
    WindowInfoRecord record;
    return LoadWindowInfo(&record) && record.pageView != 0;
}

int32_t FCUI::GetCurrentPage() {
    WindowInfoRecord record;
    if (!LoadWindowInfo(&record) || record.pageView == 0) return 0;
    return record.page;
}

int32_t FCUI::GetZoomLevel() {
    WindowInfoRecord record;
    return LoadWindowInfo(&record) ? record.zoom : 100;
}

HWND FCUI::GetDocumentWindow() {
    WindowInfoRecord record;
    if (!LoadWindowInfo(&record)) return nullptr;
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(record.window));
}

void FCUI::MoveToMeasure(int measure, int staff) {
    if (staff == 0) {
        FCStaff candidate;
        for (int number = 1; number <= kLastStaffTried && staff == 0; ++number)
            if (candidate.Load(static_cast<unsigned short>(number))) staff = number;
        if (staff == 0) return;
    }
    FX_ScrollTo(measure, staff, kHostVersionWord);
}
