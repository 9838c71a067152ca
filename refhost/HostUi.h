// The reference host's user interface: the sink behind MessageBoxA, MessageBeep,
// GetActiveWindow, GetDlgItem and ShowWindow on POSIX. It records every call and answers from
// a script (message box buttons, beep results, the active window). ReferenceHost owns one and
// installs it with Install; Reset clears its records and script. Host thread only.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/Registry.h"

namespace refhost {

struct MessageBoxCall {
    HWND owner = nullptr;
    std::string text;     // "" for a null text
    std::string caption;  // "" for a null caption
    UINT type = 0;
};

#if defined(_WIN32)
// Windows: the module's message boxes and beeps go to the system itself and nothing routes
// them here; the class keeps its script and records for code built on both systems.
class HostUiBase {
public:
    virtual ~HostUiBase() = default;
    virtual int MessageBox(HWND owner, const char* text, const char* caption, UINT type) = 0;
    virtual HWND ActiveWindow() = 0;
    virtual BOOL Beep(UINT type) = 0;
    virtual HWND DialogItem(HWND dialog, int itemId) = 0;
    virtual BOOL Show(HWND window, int command) = 0;
};
#else
typedef platform::UiSink HostUiBase;
#endif

class HostUi : public HostUiBase {
public:
    // Answers queued for the next message boxes, in order; once used up, every box answers
    // the default answer (IDOK at first).
    void QueueMessageBoxAnswer(int answer);
    void SetDefaultMessageBoxAnswer(int answer);
    const std::vector<MessageBoxCall>& MessageBoxes() const;

    // The next `count` beeps fail (answer 0); later ones succeed.
    void FailBeeps(int count);
    const std::vector<UINT>& Beeps() const;  // the sound type of every beep asked for

    void SetActiveWindow(HWND window);  // null at first
    // ShowWindow calls as (window, command).
    const std::vector<std::pair<HWND, int>>& Shows() const;

    void Clear();  // records and script back to their first state

    int MessageBox(HWND owner, const char* text, const char* caption, UINT type) override;
    HWND ActiveWindow() override;
    BOOL Beep(UINT type) override;
    // A distinct non-null handle per (dialog, item) for a non-null dialog; null otherwise.
    HWND DialogItem(HWND dialog, int itemId) override;
    BOOL Show(HWND window, int command) override;

private:
    std::deque<int> answers_;
    int defaultAnswer_ = IDOK;
    std::vector<MessageBoxCall> boxes_;
    int failingBeeps_ = 0;
    std::vector<UINT> beeps_;
    HWND active_ = nullptr;
    std::vector<std::pair<HWND, int>> shows_;
};

}  // namespace refhost
