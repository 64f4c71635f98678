#pragma once
// The finally of a try block: the clean-up runs when the scope ends, by return or by an
// exception, and is written once instead of once in a catch that throws again and once after it.

#include <utility>

namespace zim {

template <class OnExit>
class ScopeGuard {
public:
    explicit ScopeGuard(OnExit onExit) : onExit_(std::move(onExit)) {}
    ~ScopeGuard() { onExit_(); }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

private:
    OnExit onExit_;
};

}  // namespace zim
