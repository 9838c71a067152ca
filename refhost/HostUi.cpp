// The reference host's recording user-interface sink.
#include "refhost/HostUi.h"

#include <cstdint>

namespace refhost {

void HostUi::QueueMessageBoxAnswer(int answer) {
    answers_.push_back(answer);
}
void HostUi::SetDefaultMessageBoxAnswer(int answer) {
    defaultAnswer_ = answer;
}
const std::vector<MessageBoxCall>& HostUi::MessageBoxes() const {
    return boxes_;
}
void HostUi::FailBeeps(int count) {
    // Negative counts are stored as zero, so the counter that Beep counts down never starts below
    // zero.
    failingBeeps_ = count > 0 ? count : 0;
}
const std::vector<UINT>& HostUi::Beeps() const {
    return beeps_;
}
void HostUi::SetActiveWindow(HWND window) {
    active_ = window;
}
const std::vector<std::pair<HWND, int>>& HostUi::Shows() const {
    return shows_;
}

void HostUi::Clear() {
    answers_.clear();
    defaultAnswer_ = IDOK;
    boxes_.clear();
    failingBeeps_ = 0;
    beeps_.clear();
    active_ = nullptr;
    shows_.clear();
}

int HostUi::MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    // The call is recorded before an answer is chosen, so every box appears in MessageBoxes
    // whatever it answers.
    boxes_.push_back(MessageBoxCall{owner, text ? text : "", caption ? caption : "", type});
    // Queued answers are used first in, first out; returning the default uses nothing up.
    if (answers_.empty()) return defaultAnswer_;
    int answer = answers_.front();
    answers_.pop_front();
    return answer;
}

HWND HostUi::ActiveWindow() {
    return active_;
}

BOOL HostUi::Beep(UINT type) {
    beeps_.push_back(type);
    // Each beep is recorded even while it fails; FailBeeps(2) makes beeps answer 0, 0, then 1.
    if (failingBeeps_ > 0) {
        --failingBeeps_;
        return 0;
    }
    return 1;
}

HWND HostUi::DialogItem(HWND dialog, int itemId) {
    if (dialog == nullptr) return nullptr;
    // The item id is cut to 16 bits and added 0x10000 above the dialog's handle value: dialog
    // 0x20000 with item 5 gives 0x30005.
    uintptr_t handle = reinterpret_cast<uintptr_t>(dialog) + 0x10000u +
                       static_cast<uintptr_t>(static_cast<uint16_t>(itemId));
    return reinterpret_cast<HWND>(handle);
}

BOOL HostUi::Show(HWND window, int command) {
    shows_.push_back({window, command});
    // Every call is recorded, and a null window answers 0.
    return window != nullptr ? 1 : 0;
}

}  // namespace refhost
