// A state machine: undefined until a handler is defined, then disarmed,
// armed, or held while its handler runs; a press counts only when armed or
// held, and the handler starts only from armed.
#include "console/esc_trap.h"

#include <utility>

namespace cadencer {

void EscTrap::define(std::function<void()> handler) {
    handler_ = std::move(handler);
    state_ = EscTrapState::Disarmed;
    pressed_ = false;
}

void EscTrap::arm() {
    if (state_ == EscTrapState::Disarmed) state_ = EscTrapState::Armed;
}

void EscTrap::disarm() {
    if (state_ == EscTrapState::Undefined) return;
    state_ = EscTrapState::Disarmed;
    pressed_ = false;
}

bool EscTrap::take() {
    if (state_ != EscTrapState::Armed && state_ != EscTrapState::Held) return false;
    pressed_ = true;
    return true;
}

void EscTrap::deliver() {
    // Cleared before the handler runs, so that a press taken during it is kept for the next
    // delivery.
    pressed_ = false;
    state_ = EscTrapState::Held;
    handler_();
    // A press remembered while held is acted upon at the next boundary.
    if (state_ == EscTrapState::Held) state_ = EscTrapState::Armed;
}

}  // namespace cadencer
