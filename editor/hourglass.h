#pragma once
// The hourglass cursor as a nesting counter: the first request shows it, the last release
// restores the cursor that was there before. Every request and release lets pending window
// messages run, so the window repaints while it works.

#include <functional>

namespace zim {

class THourglass {
public:
    static void Request();
    static void Release();
    // Requests not yet released.
    static int Depth();
    // Runs at every release (the main window clears its hint line there).
    static void SetOnRelease(std::function<void()> onRelease);
};

// Requests the hourglass for the lifetime of the object, released also when the work fails.
class THourglassGuard {
public:
    THourglassGuard() { THourglass::Request(); }
    ~THourglassGuard() { THourglass::Release(); }
    THourglassGuard(const THourglassGuard&) = delete;
    THourglassGuard& operator=(const THourglassGuard&) = delete;
};

}  // namespace zim
