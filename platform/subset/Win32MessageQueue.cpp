/*
 * Serves messages from the front of a deque and keeps the quit apart as a flag and a code, so it
 * is built only when the deque is empty.
 */
#include "platform/subset/Win32MessageQueue.h"

#include "platform/subset/KeyCharacters.h"

// A second call before the quit is taken replaces the exit code; one quit still comes out.
void Win32MessageQueue::PostQuit(int exitCode) {
    quitPending_ = true;
    quitCode_ = exitCode;
}

bool Win32MessageQueue::Peek(MSG& message, bool remove) {
    if (!messages_.empty()) {
        message = messages_.front();
        if (remove) {
            messages_.pop_front();
        }
        return true;
    }
    if (quitPending_) {
        message = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(quitCode_), 0, 0, POINT{0, 0}};
        // Without removal the flag stays set, and the next Peek gives the quit again.
        if (remove) {
            quitPending_ = false;
        }
        return true;
    }
    return false;
}

bool Win32MessageQueue::Translate(const MSG& message) {
    if (message.message != WM_KEYDOWN) {
        return false;
    }
    const char character = CharacterForVirtualKey(message.wParam);
    if (character == 0) {
        return false;
    }
    // Take the key press off the queue before translating, or its WM_CHAR lands ahead of it.
    messages_.push_front(
        MSG{message.hwnd, WM_CHAR, static_cast<WPARAM>(character), message.lParam, message.time, message.pt});
    return true;
}

std::vector<MSG> Win32MessageQueue::Pending() const {
    std::vector<MSG> pending(messages_.begin(), messages_.end());
    if (quitPending_) {
        pending.push_back(MSG{nullptr, WM_QUIT, static_cast<WPARAM>(quitCode_), 0, 0, POINT{0, 0}});
    }
    return pending;
}
