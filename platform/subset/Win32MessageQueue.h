// The thread message queue of a Win32 implementation of ours (the Linux layer's and the fake's), with
// Windows' rules: messages come out in the order they were put in; a character that TranslateMessage makes
// of a key press comes out next, ahead of everything queued before; the quit that PostQuitMessage asks for
// comes out only once nothing else is waiting, once.
#pragma once

#include "platform/subset/Win32Subset.h"

#include <deque>
#include <vector>

class Win32MessageQueue {
public:
    void Post(const MSG& message) { messages_.push_back(message); }
    void PostQuit(int exitCode);

    // The next message, as PeekMessageA gives it (removed when remove is true); false when none waits.
    bool Peek(MSG& message, bool remove);

    // TranslateMessage: a key press with a character puts WM_CHAR first in the queue.
    bool Translate(const MSG& message);

    // Whether a message other than the quit waits.
    bool HasPosted() const { return !messages_.empty(); }
    // What Peek would still give, the pending quit last.
    std::vector<MSG> Pending() const;

private:
    std::deque<MSG> messages_;
    bool quitPending_ = false;
    int quitCode_ = 0;
};
