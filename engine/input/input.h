#pragma once
// Input for behaviours: static reads of the current input system's state, and
// the system that applies fed events at the start of each frame.

#include <functional>
#include <string_view>
#include <vector>

#include "engine/core/system.h"
#include "engine/input/input_state.h"

namespace mp {

/// Applies input at step 2 of the frame: first every feeder (replays, live
/// devices) is asked for events up to the frame clock, then the state advances.
class InputSystem : public System {
 public:
  using Feeder = std::function<void(InputState&, double frameClock)>;
  InputSystem();
  ~InputSystem() override;
  InputState& state() { return state_; }
  void addFeeder(Feeder f) { feeders_.push_back(std::move(f)); }
  void pollInput(Engine& e) override;

 private:
  InputState state_;
  std::vector<Feeder> feeders_;
};

class Input {
 public:
  static bool getKey(Key k);
  static bool getKeyDown(Key k);
  static bool getKeyUp(Key k);
  static float getAxis(std::string_view name);
  static float getAxisRaw(std::string_view name);
  static Vec3 acceleration();
  static bool pointerHeld();
  static bool pointerDown();
  static bool pointerUp();
  static Vec2 pointerPosition();
  static const std::vector<Touch>& touches();
  /// The state read by the statics (the newest InputSystem), or nullptr.
  static InputState* state();
};

}  // namespace mp
