#pragma once
// Widget events: bindings from content (a behaviour's operation with an optional
// fixed argument) and listeners added from code (removable by id).

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/arg.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace mp {

/// A content binding: an operation of a component, or (target empty, object set)
/// the object's own "SetActive", which shows or hides it.
struct EventBinding {
  Ref<Component> target;
  std::string op;
  Arg arg;              ///< the fixed argument
  bool fixedArg = false;  ///< false: pass the event's own value (toggle, slider)
  Ref<SceneObject> object;
  ArgKind opArg = ArgKind::None;  ///< which overload of `op`
};

namespace detail {
void invokeBinding(const EventBinding& b, const Arg& eventValue);
template <class A> Arg toArg(const A& a) {
  if constexpr (std::is_same_v<A, double>) return Arg(float(a));
  else return Arg(a);
}
}  // namespace detail

/// Event<> for clicks, Event<bool> for toggles, Event<float> for sliders.
template <class... A>
class Event {
  static_assert(sizeof...(A) <= 1, "an event carries at most one value");

 public:
  using Listener = std::function<void(A...)>;

  int addListener(Listener l) {
    int id = nextId_++;
    listeners_.emplace_back(id, std::move(l));
    return id;
  }
  void removeListener(int id) {
    std::erase_if(listeners_, [id](auto& p) { return p.first == id; });
  }
  void removeAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }

  void invoke(A... a) {
    Arg value;
    if constexpr (sizeof...(A) == 1) value = (detail::toArg(a), ...);
    auto bindings = bindings_;
    for (auto& b : bindings) detail::invokeBinding(b, value);
    auto listeners = listeners_;  // a listener may remove itself or others
    for (auto& [id, l] : listeners) {
      bool still = std::any_of(listeners_.begin(), listeners_.end(), [&, id = id](auto& p) { return p.first == id; });
      if (still) l(a...);
    }
  }

  std::vector<EventBinding>& bindings() { return bindings_; }
  const std::vector<EventBinding>& bindings() const { return bindings_; }

 private:
  std::vector<EventBinding> bindings_;
  std::vector<std::pair<int, Listener>> listeners_;
  int nextId_ = 1;
};

}  // namespace mp
