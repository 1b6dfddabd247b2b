#pragma once

#include <utility>

namespace zk {

// Runs `action` when the scope that holds the guard ends, however it ends (an
// exception passing through included): state set for the length of a scope is
// put back on every way out. The guard is neither copied nor moved, so the
// action runs exactly once. The action must not throw.
template <typename F>
class ScopeExit {
public:
    explicit ScopeExit(F action) : m_action(std::move(action)) {}
    ~ScopeExit() { m_action(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F m_action;
};

template <typename F>
ScopeExit(F) -> ScopeExit<F>;

}  // namespace zk
