/*
 * Plays a list of timed events into a running engine. Each feed() call first advances the gesture
 * steps queued by earlier calls, then runs the events that are due, which become input events,
 * pointer gestures or calls of registered operations. Events must be sorted by time, since feed()
 * stops at the first one not yet due. The first failure is kept and no further event runs after
 * it. validate() finds wrong names beforehand, while anything that depends on live objects shows
 * up only when the event runs.
 */
#include "app/replay_player.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <string_view>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/text.h"
#include "engine/input/input_state.h"
#include "engine/ui/selectable.h"

namespace mp::app {

namespace {

// A target split into its parts; index stays -1 when the text has no [i].
struct FieldTarget {
  std::string type, field;
  int index = -1;
  std::string error;  ///< set when the shape is Type.field[i] but the index is not usable
};

// Compares ASCII ranges directly, so the answer does not depend on the locale.
bool identifier(std::string_view s) {
  auto head = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (s.empty() || !head(s[0])) return false;
  return std::all_of(s.begin() + 1, s.end(), [&](char c) { return head(c) || (c >= '0' && c <= '9'); });
}

// "Type.field" or "Type.field[3]"; anything else is a scene path. A plain
// scan: targets come from files and may be of any length.
std::optional<FieldTarget> asFieldTarget(std::string_view t) {
  // "Menu.rows[3]" gives type "Menu", field "rows" and index 3. With "a.b.c" the rest is "b.c",
  // which is no identifier, so the text is left to be read as a scene path.
  auto dot = t.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  std::string_view type = t.substr(0, dot), rest = t.substr(dot + 1), index;
  if (auto open = rest.find('['); open != std::string_view::npos) {
    if (rest.back() != ']') return std::nullopt;
    // Drops both brackets: in "rows[3]" open is 4 and the size is 7, so 7 - 4 - 2 = 1 character is
    // taken. The check for a closing bracket above keeps this from going below zero.
    index = rest.substr(open + 1, rest.size() - open - 2);
    rest = rest.substr(0, open);
    if (index.empty() || !std::all_of(index.begin(), index.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
  }
  if (!identifier(type) || !identifier(rest)) return std::nullopt;
  FieldTarget f{std::string(type), std::string(rest), -1, ""};
  if (!index.empty()) {
    // Only digits get this far, so overflow is the one way to fail. It is kept as an error because
    // the shape is clearly a field target, and a scene path lookup would give a misleading
    // message.
    auto r = std::from_chars(index.data(), index.data() + index.size(), f.index);
    if (r.ec != std::errc())
      f.error = fmt::format("index {} of {}.{} is too large", shownText(index), f.type, f.field);
  }
  return f;
}

ArgKind kindOf(const ReplayArg& a) {
  switch (a.kind) {
    case ReplayArg::Int: return ArgKind::Int;
    case ReplayArg::Float: return ArgKind::Float;
    case ReplayArg::String: return ArgKind::String;
    case ReplayArg::Target: return ArgKind::Object;
    case ReplayArg::None: break;
  }
  return ArgKind::None;
}

Component* firstLive(Engine& e, const TypeInfo& t) {
  // A hit of this first search wins over anything that only the second one finds.
  if (auto* c = e.findComponentOfType(t, false)) return c;
  return e.findComponentOfType(t, true);
}

}  // namespace

SceneObject* ReplayPlayer::resolveTarget(Engine& e, const std::string& target, std::string& why) {
  // A dotted text counts as a field target only if its type is registered. Otherwise it falls
  // through to the path lookup, so object names may contain dots.
  if (auto f = asFieldTarget(target); f && TypeRegistry::global().find(f->type)) {
    const TypeInfo* t = TypeRegistry::global().find(f->type);
    if (!f->error.empty()) {
      why = f->error;
      return nullptr;
    }
    const FieldInfo* field = t->field(f->field);
    if (!field) {
      why = fmt::format("{} has no field {}", f->type, f->field);
      return nullptr;
    }
    Component* c = firstLive(e, *t);
    if (!c) {
      why = fmt::format("no live {} in scene \"{}\"", f->type, e.activeSceneName());
      return nullptr;
    }
    SceneObject* o = field->objectAt(*c, f->index);
    if (!o) why = fmt::format("{} holds no object{}", target, f->index >= 0 ? " at that index" : "");
    return o;
  }
  auto slash = target.find('/');
  // Without a slash find gives npos, and substr then takes the whole target as the root's name.
  std::string first = target.substr(0, slash);
  // Roots may share a name: when the rest of the path is not found under one, the search goes on
  // to the next.
  for (auto* r : e.roots()) {
    if (r->name() != first || r->destroying()) continue;
    SceneObject* o = slash == std::string::npos ? r : r->find(std::string_view(target).substr(slash + 1));
    if (o) return o;
  }
  why = fmt::format("no object \"{}\" in scene \"{}\"", shownText(target), e.activeSceneName());
  return nullptr;
}

std::optional<std::string> ReplayPlayer::validate() const {
  auto& reg = TypeRegistry::global();
  for (auto& ev : events_) {
    auto where = fmt::format("{}:{}: ", file_, ev.line);
    if (ev.verb == ReplayEvent::Call) {
      auto dot = ev.target.find('.');
      std::string type = ev.target.substr(0, dot), op = ev.target.substr(dot + 1);
      const TypeInfo* t = reg.find(type);
      if (!t) return where + fmt::format("unknown type \"{}\"", shownText(type));
      // Asks by name alone, before resolve() also weighs the argument kind, so an unknown
      // operation and a wrong argument get different messages. The t->op(op)->arg below relies on
      // this check.
      if (!t->op(op)) return where + fmt::format("{} has no operation \"{}\"", type, shownText(op));
      const OpInfo* o = t->resolve(op, kindOf(ev.arg));
      if (!o && ev.arg.kind == ReplayArg::None)
        return where + fmt::format("{} takes {}", ev.target, argKindName(t->op(op)->arg));
      if (!o) return where + fmt::format("{} does not take {}", ev.target, argKindName(kindOf(ev.arg)));
      if (o->arg == ArgKind::None && ev.arg.kind != ReplayArg::None)
        return where + fmt::format("{} takes no argument", ev.target);
      if (o->arg != ArgKind::None && ev.arg.kind == ReplayArg::None)
        return where + fmt::format("{} takes {}", ev.target, argKindName(o->arg));
    }
    const std::string* target = nullptr;
    if (ev.verb == ReplayEvent::Click || ev.verb == ReplayEvent::Press || ev.verb == ReplayEvent::Release ||
        ev.verb == ReplayEvent::Drag)
      target = &ev.target;
    if (ev.verb == ReplayEvent::Call && ev.arg.kind == ReplayArg::Target) target = &ev.arg.text;
    if (target)
      if (auto f = asFieldTarget(*target)) {
        // An unregistered type is no error here, because resolveTarget will read such a text as a
        // scene path.
        const TypeInfo* t = reg.find(f->type);
        if (t && !f->error.empty()) return where + f->error;
        if (t && !t->field(f->field)) return where + fmt::format("{} has no field \"{}\"", f->type, shownText(f->field));
      }
  }
  return std::nullopt;
}

std::vector<int> ReplayPlayer::linesAfter(double seconds) const {
  // Uses the same 1e-9 tolerance as feed(), so an event that was due at `seconds` is not listed.
  // Seed events are left out because they do nothing when run.
  std::vector<int> out;
  for (auto& ev : events_)
    if (ev.time > seconds + 1e-9 && ev.verb != ReplayEvent::Seed) out.push_back(ev.line);
  return out;
}

void ReplayPlayer::fail(const ReplayEvent& ev, const std::string& what) {
  // Keeps the first error; a later one does not replace it.
  if (!error_) error_ = fmt::format("{}:{}: {}", file_, ev.line, what);
}

// Only warns: the caller sends the pointer event all the same. Without a hitAt function nothing is
// checked.
void ReplayPlayer::warnIfMissed(const ReplayEvent& ev, SceneObject& target, Vec2 at) const {
  if (!pointer_.hitAt) return;
  SceneObject* hit = pointer_.hitAt(at);
  // The press goes to what is on top there; it reaches the target only from the target or inside it.
  if (!hit || !hit->isChildOf(target)) {
    Log::warnf("replay {}:{}: \"{}\" is covered by {}; the pointer does nothing to it", file_, ev.line,
               shownText(ev.target), hit ? fmt::format("\"{}\"", shownText(hit->path())) : std::string("nothing"));
    return;
  }
  // Walks from the object hit up to the target and no further, so a disabled Selectable on a child
  // or on the target itself warns, but one above the target does not.
  for (SceneObject* o = hit; o; o = o == &target ? nullptr : o->parent())
    if (auto* s = o->getComponent<Selectable>(); s && !s->isInteractable()) {
      Log::warnf("replay {}:{}: \"{}\" is not interactable yet; the pointer does nothing to it", file_, ev.line,
                 shownText(ev.target));
      return;
    }
}

void ReplayPlayer::feed(Engine& e, InputState& in, double frameClock) {
  // Later steps of gestures begun in earlier frames.
  for (auto& l : later_) {
    // Runs before the new events below, so a step queued with 1 frame waits for the next feed()
    // call instead of running in the same one.
    if (l.frames > 0 && --l.frames == 0) l.step(in);
  }
  // Steps that have run stand at 0. They are erased after the loop, so its iteration stays valid.
  std::erase_if(later_, [](const Later& l) { return l.frames == 0; });
  while (!error_ && next_ < events_.size() && events_[next_].time <= frameClock + 1e-9) run(e, in, events_[next_++]);
}

void ReplayPlayer::run(Engine& e, InputState& in, const ReplayEvent& ev) {
  std::string why;
  switch (ev.verb) {
    case ReplayEvent::KeyE: in.keyEvent(ev.key, ev.down); return;
    case ReplayEvent::Tilt: in.setAcceleration(ev.v); return;
    case ReplayEvent::PadButtonE: in.padButtonEvent(ev.button, ev.down); return;
    case ReplayEvent::PadAxisE: in.padAxisEvent(ev.padAxis, ev.v.x); return;
    case ReplayEvent::Seed: return;  // applied before the run starts
    case ReplayEvent::Call: {
      auto dot = ev.target.find('.');
      const TypeInfo* t = TypeRegistry::global().find(ev.target.substr(0, dot));
      std::string op = ev.target.substr(dot + 1);
      // validate() has checked the type's name, but whether the scene holds such a component is
      // known only now.
      Component* c = t ? firstLive(e, *t) : nullptr;
      if (!c) return fail(ev, fmt::format("no live {} in scene \"{}\"", ev.target.substr(0, dot), e.activeSceneName()));
      Arg arg;
      switch (ev.arg.kind) {
        case ReplayArg::None: break;
        case ReplayArg::Int: arg = ev.arg.i; break;
        case ReplayArg::Float: arg = ev.arg.f; break;
        case ReplayArg::String: arg = ev.arg.text; break;
        case ReplayArg::Target: {
          SceneObject* o = resolveTarget(e, ev.arg.text, why);
          if (!o) return fail(ev, why);
          arg = Ref<SceneObject>(o);
          break;
        }
      }
      // resolve() picks the operation by the kind of the actual argument; convertArg then brings
      // the value to the kind that operation declares.
      const OpInfo* info = c->type().resolve(op, argKindOf(arg));
      Arg converted;
      if (!info || !convertArg(arg, info->arg, converted))
        return fail(ev, fmt::format("{} does not take {}", ev.target, argKindName(argKindOf(arg))));
      info->call(*c, converted);
      return;
    }
    case ReplayEvent::Click:
    case ReplayEvent::Press:
    case ReplayEvent::Release:
    case ReplayEvent::Drag: {
      SceneObject* o = resolveTarget(e, ev.target, why);
      if (!o) return fail(ev, why);
      if (!o->activeInHierarchy()) return fail(ev, fmt::format("\"{}\" is not active", shownText(ev.target)));
      if (!pointer_.centreOf) return fail(ev, "this build has no user interface to click on");
      auto centre = pointer_.centreOf(*o);
      if (!centre) return fail(ev, fmt::format("\"{}\" is not on screen", shownText(ev.target)));
      // A release is not checked, as it goes to where the press went down and not to the current
      // centre.
      if (ev.verb != ReplayEvent::Release) warnIfMissed(ev, *o, *centre);
      // Held presses are matched by the target text as written, so a release must spell its target
      // just as the press did.
      auto held = std::find_if(held_.begin(), held_.end(), [&](auto& h) { return h.first == ev.target; });
      // Gestures span frames, as a finger does: down now, up (and moves) in later frames.
      if (ev.verb == ReplayEvent::Click) {
        int id = nextPointerId_++;
        Vec2 at = *centre;
        in.pointerEvent(id, at, true);
        // Captures by value, since the step runs in a later feed() call, when these locals are
        // gone.
        later_.push_back({1, [id, at](InputState& s) { s.pointerEvent(id, at, false); }});
      } else if (ev.verb == ReplayEvent::Press) {
        if (held != held_.end()) return fail(ev, fmt::format("\"{}\" is already pressed", ev.target));
        // A fresh id for each gesture keeps overlapping gestures apart.
        int id = nextPointerId_++;
        in.pointerEvent(id, *centre, true);
        held_.push_back({ev.target, {id, *centre}});
      } else if (ev.verb == ReplayEvent::Release) {
        if (held == held_.end()) return fail(ev, fmt::format("\"{}\" was not pressed", ev.target));
        // Lifts at the stored position, even if the widget has moved since the press.
        in.pointerEvent(held->second.id, held->second.pos, false);
        held_.erase(held);
      } else {
        // A drag: down at the centre, moved by (dx, dy), up; as one gesture.
        int id = nextPointerId_++;
        Vec2 from = *centre, to = *centre + Vec2(ev.v.x, ev.v.y);
        in.pointerEvent(id, from, true);
        // From (100, 50) with a drag of (40, 0), the pointer moves to (120, 50) on the next feed()
        // call and to (140, 50) on the second, and lifts there on the third.
        later_.push_back({1, [id, from, to](InputState& s) { s.pointerMove(id, (from + to) * 0.5f); }});
        later_.push_back({2, [id, to](InputState& s) { s.pointerMove(id, to); }});
        later_.push_back({3, [id, to](InputState& s) { s.pointerEvent(id, to, false); }});
      }
      return;
    }
  }
}

}  // namespace mp::app
