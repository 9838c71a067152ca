// Services for a command's user interface: message boxes owned by the host's active window, a
// beep, questions about the host's current document window and orders to it (redraw, scroll,
// one menu command). No data: make one where it is needed. Text pointers are read during the
// call only. Host thread only.
#pragma once

#include <cstdint>

#include "framework/core/__FCBase.h"
#include "platform/Win32.h"

class FCString;

class FCUI : public __FCBase {
public:
    // Menu commands of the host; only the first is acted upon.
    enum MENU_COMMANDS {
        MENUCMD_HOSTITEM = 0,  // the host's menu item 12106
    };

    const char* ClassName() override { return "FCUI"; }

    // Message boxes. A null title shows the title each one names; a null text shows nothing.
    // Each answers MessageBoxA's result, but AlertYesNo: 0 for Yes, 1 for No, 2 otherwise.
    int AlertError(const char* text, const char* title);  // error icon, "Error"
    int AlertError(FCString* text, FCString* title);
    int AlertYesNo(const char* text, const char* title);    // Yes and No buttons, "Error"
    int AlertNeutral(const char* text, const char* title);  // plain OK box, ""
    int AlertInfo(const char* text, const char* title);     // information icon, "Information"
    // The exclamation sound, or the simple beep when that cannot be played.
    void Beep();

    // Command 0 runs the host's menu item 12106 and answers whether the host did; any other
    // command answers false without a host call.
    bool MenuCommand(MENU_COMMANDS command);
    // Has the host redraw the whole document.
    void RedrawDocument();

    // The current document window; when the host cannot describe it: false, 0, 100, null.
    bool IsPageView();
    // The page shown in page view; 0 in scroll view.
    int32_t GetCurrentPage();
    int32_t GetZoomLevel();  // percent
    HWND GetDocumentWindow();

    // Scrolls the document window to a measure of a staff; staff 0: the first of the staves
    // 1 to 101 that exists (nothing happens when none does).
    void MoveToMeasure(int measure, int staff);

private:
    int _Box(const char* text, const char* title, const char* defaultTitle, UINT style);
};
