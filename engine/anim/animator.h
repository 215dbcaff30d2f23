#pragma once
// Plays named states on its object. The first state (or `defaultState`) plays
// from the start; Play switches to another by name. A state's motion runs in
// update, on scaled time.

#include <string>
#include <vector>

#include "engine/anim/animator_state.h"
#include "engine/core/behaviour.h"

namespace mp {

class Animator final : public Behaviour {
 public:
  static void registerType();

  /// Switches to the named state; an unknown name warns and keeps the current one.
  void Play(const std::string& name);
  /// Name of the playing state; empty when there are no states.
  const std::string& currentState() const;
  bool hasState(const std::string& name) const;
  const std::vector<AnimatorState>& states() const { return states_; }
  /// Replaces the states (code-built animators); keeps the current one if it still exists.
  void setStates(std::vector<AnimatorState> states);

  void awake() override;
  void update() override;

 private:
  const AnimatorState* find(const std::string& name) const;
  void enter(const AnimatorState& s);
  void ensureState() const;
  void walk(const AnimatorState& s, float dt);

  std::vector<AnimatorState> states_;
  std::string defaultState_;
  mutable std::string current_;  ///< runtime: the playing state
  float bobPhase_ = 0;   ///< radians
  float bobOffset_ = 0;  ///< metres currently added to the object's height
};

}  // namespace mp
