// The Esc trap's states and its press flag.
#pragma once

#include <functional>

namespace cadencer {

enum class EscTrapState { Undefined, Disarmed, Armed, Held };

class EscTrap {
public:
    EscTrapState state() const { return state_; }
    bool pressed() const { return pressed_; }

    void define(std::function<void()> handler);
    void arm();
    void disarm();
    // A press of the trap key: taken (true) when the trap is armed or held.
    bool take();
    // Whether the step boundary should start the handler now.
    bool due() const { return state_ == EscTrapState::Armed && pressed_; }
    // Runs the handler in the held state; if it returns, the trap is armed again.
    void deliver();

private:
    EscTrapState state_ = EscTrapState::Undefined;
    bool pressed_ = false;
    std::function<void()> handler_;
};

}  // namespace cadencer
