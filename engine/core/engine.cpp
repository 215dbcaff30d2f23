#include "engine/core/engine.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "engine/core/log.h"

namespace mp {

namespace {
Engine* gCurrent = nullptr;
uint64_t gSerial = 0;
}

namespace detail {
Entity* resolveHandle(Handle h) {
  return gCurrent ? gCurrent->resolve(h) : nullptr;
}
}  // namespace detail

Engine::Engine(EngineConfig config) : config_(config), serial_(++gSerial), scheduler_(clock_) {
  if (gCurrent) Log::warn("a second engine was created; the newest one is current");
  gCurrent = this;
  // Each engine numbers its handles differently, so a handle that outlived its
  // engine does not name an object of the next one.
  baseGeneration_ = uint32_t(serial_ * 2654435761u) | 1u;
  slots_.push_back({});  // index 0 is never used, so a zero handle is always null
  updates_.reserve(256);
  fixedUpdates_.reserve(256);
  lateUpdates_.reserve(64);
}

Engine::~Engine() {
  scheduler_.stopEverything();
  // Components may still unhook themselves from systems here: systems outlive the engine.
  auto roots = roots_;
  removeTrees(roots, true);
  auto detached = detached_;
  removeTrees(detached, false);
  if (gCurrent == this) gCurrent = nullptr;
}

Engine& Engine::current() {
  assert(gCurrent && "no engine");
  return *gCurrent;
}
Engine* Engine::currentOrNull() { return gCurrent; }

// --- handles ----------------------------------------------------------------

Handle Engine::allocHandle(Entity* e) {
  uint32_t index;
  if (!freeSlots_.empty()) {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = uint32_t(slots_.size());
    slots_.push_back({nullptr, baseGeneration_});
  }
  slots_[index].ptr = e;
  return Handle{index, slots_[index].generation};
}

void Engine::freeHandle(Handle h) {
  if (h.null() || h.index >= slots_.size()) return;
  auto& s = slots_[h.index];
  if (s.generation != h.generation) return;
  s.ptr = nullptr;
  if (++s.generation == 0) s.generation = 1;  // 0 is the null handle
  freeSlots_.push_back(h.index);
}

Entity* Engine::resolve(Handle h) const {
  if (h.null() || h.index >= slots_.size()) return nullptr;
  const auto& s = slots_[h.index];
  return s.generation == h.generation ? s.ptr : nullptr;
}

// --- systems ----------------------------------------------------------------

void Engine::addSystem(System* s) {
  if (std::find(systems_.begin(), systems_.end(), s) == systems_.end()) systems_.push_back(s);
}
void Engine::removeSystem(System* s) { std::erase(systems_, s); }

// --- objects ----------------------------------------------------------------

SceneObject* Engine::newObject(std::string name, SceneObject* parent) {
  auto* o = new SceneObject();
  o->handle_ = allocHandle(o);
  o->name_ = std::move(name);
  if (parent) {
    o->parent_ = parent;
    parent->children_.push_back(o);
  }
  return o;
}

SceneObject* Engine::createDetached(std::string name, SceneObject* parent, bool isTemplate) {
  auto* o = newObject(std::move(name), parent);
  o->template_ = parent ? parent->template_ : isTemplate;
  if (!parent) detached_.push_back(o);
  return o;
}

SceneObject* Engine::createObject(std::string name, SceneObject* parent) {
  if (parent && !parent->inScene_) return createDetached(std::move(name), parent, parent->template_);
  auto* o = newObject(std::move(name), parent);
  o->inScene_ = true;
  if (!parent) roots_.push_back(o);
  o->updateActiveInHierarchy();
  if (o->activeInHierarchy_) wake(*o);
  return o;
}

void Engine::attachToScene(SceneObject* root) { attachToScene(std::span<SceneObject* const>(&root, 1)); }

void Engine::attachToScene(std::span<SceneObject* const> roots) {
  // Taken out of the staged list in one pass: one search per root is
  // quadratic in a scene of many roots. Each then joins and wakes in order.
  std::vector<SceneObject*> wanted(roots.begin(), roots.end());
  std::sort(wanted.begin(), wanted.end());
  std::vector<SceneObject*> found;
  std::erase_if(detached_, [&](SceneObject* d) {
    if (d->template_ || !std::binary_search(wanted.begin(), wanted.end(), d)) return false;
    found.push_back(d);
    return true;
  });
  std::sort(found.begin(), found.end());
  std::function<void(SceneObject&)> mark = [&](SceneObject& o) {
    o.inScene_ = true;
    for (auto* c : o.children_) mark(*c);
  };
  for (SceneObject* root : roots) {
    if (!std::binary_search(found.begin(), found.end(), root)) {
      Log::error("attachToScene: not a staged root");
      continue;
    }
    roots_.push_back(root);
    mark(*root);
    onActiveChanged(*root);
  }
}

void Engine::makeTemplate(SceneObject* root) {
  std::function<void(SceneObject&)> mark = [&](SceneObject& o) {
    o.template_ = true;
    for (auto* c : o.children_) mark(*c);
  };
  mark(*root);
}

void Engine::discardDetached(SceneObject* root) {
  if (std::find(detached_.begin(), detached_.end(), root) == detached_.end()) return;
  removeNow(root, false);
}

void Engine::dontDestroyOnLoad(SceneObject* o) {
  if (!o) return;
  SceneObject* r = o->root();
  r->survivor_ = true;
}

void Engine::registerComponent(Component& c) {
  auto* b = dynamic_cast<Behaviour*>(&c);
  if (!b) return;
  uint32_t hooks = c.type().hooks;
  if (hooks & kHookUpdate) updates_.push_back(b);
  if (hooks & kHookFixedUpdate) fixedUpdates_.push_back(b);
  if (hooks & kHookLateUpdate) lateUpdates_.push_back(b);
  if (hooks & kHookGui) guis_.push_back(b);
}

// Awake every component not yet awake and enable the live ones, down the tree.
void Engine::wake(SceneObject& o) {
  if (!o.activeInHierarchy_ || o.destroying_ || !o.inScene_) return;
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component& c = *o.components_[i];
    if (c.awoken_ || c.destroying_) continue;
    c.awoken_ = true;
    registerComponent(c);
    c.awake();
    if (!o.activeInHierarchy_) return;  // awake deactivated its own object
  }
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component& c = *o.components_[i];
    if (c.awoken_ && c.enabled_ && !c.destroying_) setLive(c, true);
    if (!o.activeInHierarchy_) return;
  }
  for (size_t i = 0; i < o.children_.size(); ++i) wake(*o.children_[i]);
}

void Engine::setLive(Component& c, bool live) {
  if (c.live_ == live) return;
  c.setLiveFlag(live);
  if (live) {
    c.onEnable();
    if (auto* b = dynamic_cast<Behaviour*>(&c); b && !b->started_ && !b->startQueued_) {
      b->startQueued_ = true;
      starts_.push_back(b);
    }
  } else {
    c.onDisable();
  }
}

// Recomputes the active flags below `o`, disables what went inactive (its
// routines end), then wakes and enables what went active.
void Engine::onActiveChanged(SceneObject& o) {
  std::function<void(SceneObject&)> flags = [&](SceneObject& x) {
    x.updateActiveInHierarchy();
    for (auto* c : x.children_) flags(*c);
  };
  flags(o);
  if (!o.inScene_) return;
  refreshLive(o);
  wake(o);
}

void Engine::refreshLive(SceneObject& o) {
  if (!o.activeInHierarchy_) {
    for (size_t i = 0; i < o.components_.size(); ++i) setLive(*o.components_[i], false);
    scheduler_.stopAllOf(o);
  }
  for (size_t i = 0; i < o.children_.size(); ++i) refreshLive(*o.children_[i]);
}

void Engine::destroy(SceneObject* o) {
  if (!o || o->destroying_) return;
  if (!o->inScene_) {
    Log::warnf("destroy: \"{}\" is a template or staged object; ignored", o->name_);
    return;
  }
  std::function<void(SceneObject&)> mark = [&](SceneObject& x) {
    x.destroying_ = true;
    x.activeInHierarchy_ = false;  // no longer found; its hooks are already skipped
    scheduler_.stopAllOf(x);
    for (auto& c : x.components_) c->markDestroying();
    for (auto* c : x.children_) mark(*c);
  };
  mark(*o);
  destroyQueue_.push_back(o);
}

void Engine::destroy(Component* c) {
  if (!c || c->destroying_) return;
  c->markDestroying();
  if (auto* b = dynamic_cast<Behaviour*>(c)) scheduler_.stopAll(*b), scheduler_.cancelInvokes(*b);
  componentDestroyQueue_.push_back(c);
}

void Engine::removeComponentNow(Component* c, bool callHooks) {
  c->markDestroying();
  if (callHooks) {
    setLive(*c, false);
    if (c->awoken_) c->onDestroy();
  }
  std::erase(updates_, c);
  std::erase(fixedUpdates_, c);
  std::erase(lateUpdates_, c);
  std::erase(guis_, c);
  std::erase(starts_, c);
  freeHandle(c->handle_);
  auto& list = c->object_->components_;
  auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
  if (it != list.end()) list.erase(it);
}

namespace {
/// A scene file builds each tree's objects, components and their lists one
/// after another in the scene's blocks (entity_arena.h), so a root and the next
/// one bound its tree's memory. A large scene's removal would wait on memory
/// once per object; instead the next tree's stretch is fetched while this one
/// is worked on, a few lines per step, since a burst of fetches stalls as long
/// as waiting would. Only addresses are used: nothing is read through them.
class TreePrefetch {
 public:
  /// Fetches what is left of the last stretch, then starts on tree `top`, which `next` follows.
  void begin(const SceneObject* top, const SceneObject* next) {
    step(~uintptr_t(0) / kLine);
    if (!top) return;
    constexpr uintptr_t kMostBytes = 32 * 1024, kAloneBytes = 4 * kLine;
    at_ = reinterpret_cast<uintptr_t>(top) - kEntityHeaderBytes;
    const uintptr_t to = reinterpret_cast<uintptr_t>(next) - kEntityHeaderBytes;
    end_ = at_ + (next && to > at_ && to - at_ <= kMostBytes ? to - at_ : kAloneBytes);  // else its object alone
  }
  void step(uintptr_t lines) {
    for (; at_ < end_ && lines > 0; at_ += kLine, --lines) __builtin_prefetch(reinterpret_cast<const void*>(at_));
  }

 private:
  static constexpr uintptr_t kLine = 64;
  uintptr_t at_ = 0, end_ = 0;
};
}  // namespace

void Engine::removeNow(SceneObject* o, bool callHooks) { removeTrees(std::span<SceneObject* const>(&o, 1), callHooks); }

void Engine::removeTrees(std::span<SceneObject* const> tops, bool callHooks) {
  // One tree at a time, as if each were removed alone: mark it, end its
  // routines, disable the whole tree, then tell every component it is
  // destroyed, then free its handles. The hook lists, the root lists and the
  // memory are cleaned once at the end, since cleaning them per tree is
  // quadratic in a scene of many roots; until then every finder skips the
  // removed objects (they are marked destroying) and no pointer dangles.
  // The lists are the engine's, kept with their capacity: freeing a list of a
  // large scene's objects (64 KiB and more) would make the allocator merge
  // every small free block of the heap inside this frame.
  std::vector<SceneObject*> all = std::move(removeScratch_.all);
  std::vector<size_t> begins = std::move(removeScratch_.begins);
  std::vector<SceneObject*> sorted = std::move(removeScratch_.sorted);
  all.clear(), begins.clear(), sorted.clear();
  TreePrefetch ahead;
  const auto aheadOf = [&tops, &ahead](size_t t) {
    ahead.begin(t + 1 < tops.size() ? tops[t + 1] : nullptr, t + 2 < tops.size() ? tops[t + 2] : nullptr);
  };
  std::function<void(SceneObject*)> collect = [&](SceneObject* x) {
    ahead.step(8);
    all.push_back(x);
    x->destroying_ = true;
    for (auto& c : x->components_) c->markDestroying();
    for (auto* c : x->children_) collect(c);
  };
  const auto goneObject = [this](Handle h) {
    Entity* e = resolve(h);
    return e && static_cast<SceneObject*>(e)->destroying_;
  };
  for (size_t t = 0; t < tops.size(); ++t) {
    SceneObject* top = tops[t];
    aheadOf(t);
    const size_t begin = all.size();
    begins.push_back(begin);
    collect(top);
    const std::span<SceneObject*> tree(all.data() + begin, all.size() - begin);
    scheduler_.stopAllOfObjects(goneObject);
    if (callHooks) {
      for (auto* x : tree)
        for (auto& c : x->components_) setLive(*c, false), ahead.step(4);
      for (auto* x : tree)
        for (auto& c : x->components_)
          if (c->awoken_) c->onDestroy();
    }
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
      for (auto& c : (*it)->components_) freeHandle(c->handle_);
      freeHandle((*it)->handle_);
      ahead.step(4);
    }
  }
  auto gone = [](Behaviour* b) { return b->destroying_ && b->object_->destroying_; };
  std::erase_if(updates_, gone);
  std::erase_if(fixedUpdates_, gone);
  std::erase_if(lateUpdates_, gone);
  std::erase_if(guis_, gone);
  std::erase_if(starts_, gone);
  sorted.assign(tops.begin(), tops.end());
  std::sort(sorted.begin(), sorted.end());
  auto isTop = [&sorted](SceneObject* o) { return std::binary_search(sorted.begin(), sorted.end(), o); };
  for (SceneObject* top : tops)
    if (top->parent_) std::erase(top->parent_->children_, top);
  std::erase_if(roots_, isTop);
  std::erase_if(detached_, isTop);
  // A hook may have queued for destruction what was removed here.
  if (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
    sorted.assign(all.begin(), all.end());
    std::sort(sorted.begin(), sorted.end());
    auto isRemoved = [&sorted](SceneObject* o) { return std::binary_search(sorted.begin(), sorted.end(), o); };
    std::erase_if(destroyQueue_, isRemoved);
    std::erase_if(componentDestroyQueue_, [&](Component* c) { return isRemoved(c->object_); });
  }
  for (size_t t = 0; t < begins.size(); ++t) {
    aheadOf(t);
    const size_t end = t + 1 < begins.size() ? begins[t + 1] : all.size();
    for (size_t i = end; i-- > begins[t];) {
      ahead.step(16);
      all[i]->children_.clear();
      delete all[i];
    }
  }
  removeScratch_.all = std::move(all);
  removeScratch_.begins = std::move(begins);
  removeScratch_.sorted = std::move(sorted);
}

void Engine::removeDestroyed() {
  while (!componentDestroyQueue_.empty() || !destroyQueue_.empty()) {
    auto comps = std::move(componentDestroyQueue_);
    componentDestroyQueue_.clear();
    for (auto* c : comps)
      if (!c->object_->destroying_) removeComponentNow(c, true);
    auto objs = std::move(destroyQueue_);
    destroyQueue_.clear();
    // A child whose ancestor is also queued goes with the ancestor.
    std::vector<SceneObject*>& queued = destroySorted_;
    queued.assign(objs.begin(), objs.end());
    std::sort(queued.begin(), queued.end());
    auto isQueued = [&queued](SceneObject* p) { return std::binary_search(queued.begin(), queued.end(), p); };
    std::vector<SceneObject*> tops;
    for (auto* o : objs) {
      bool underQueued = false;
      for (auto* p = o->parent_; p && !underQueued; p = p->parent_) underQueued = isQueued(p);
      if (!underQueued) tops.push_back(o);
    }
    removeTrees(tops, true);
  }
}

void Engine::forEachObject(const std::function<void(SceneObject&)>& fn, bool includeInactive) {
  std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
    if (o.destroying_ || (!includeInactive && !o.activeInHierarchy_)) return;
    fn(o);
    for (size_t i = 0; i < o.children_.size(); ++i) walk(*o.children_[i]);
  };
  for (size_t i = 0; i < roots_.size(); ++i) walk(*roots_[i]);
}

// --- copies -----------------------------------------------------------------

SceneObject* Engine::copyTree(const SceneObject& src, SceneObject* parent, Remap& remap,
                              std::vector<std::pair<Component*, const Component*>>& comps) {
  SceneObject* o = createDetached(src.name_, parent, false);
  o->tag_ = src.tag_;
  o->layer_ = src.layer_;
  o->activeSelf_ = src.activeSelf_;
  o->localPosition_ = src.localPosition_;
  o->localRotation_ = src.localRotation_;
  o->localScale_ = src.localScale_;
  remap.map[&src] = o;
  for (auto& c : src.components_) {
    if (c->destroying_) continue;
    if (!c->type_->create) {
      Log::warnf("copy of \"{}\": component {} cannot be created by type and was left out", src.name_,
                 c->type_->name);
      continue;
    }
    Component* nc = o->attach(c->type_->create(), *c->type_);
    nc->enabled_ = c->enabled_;
    remap.map[c.get()] = nc;
    comps.emplace_back(nc, c.get());
  }
  for (auto* ch : src.children_)
    if (!ch->destroying_) copyTree(*ch, o, remap, comps);
  return o;
}

SceneObject* Engine::copyDetached(const SceneObject& original) {
  Remap remap;
  std::vector<std::pair<Component*, const Component*>> comps;
  SceneObject* copy = copyTree(original, nullptr, remap, comps);
  for (auto& [dst, src] : comps)
    for (const TypeInfo* t = &src->type(); t; t = t->base)
      for (auto& f : t->fields) f.copy(*dst, *src, remap);
  return copy;
}

void Engine::attachCopy(SceneObject* copy, SceneObject* parent) {
  std::erase(detached_, copy);
  if (parent && parent->inScene_) {
    copy->parent_ = parent;
    parent->children_.push_back(copy);
  } else {
    roots_.push_back(copy);
  }
  std::function<void(SceneObject&)> mark = [&](SceneObject& o) {
    o.inScene_ = true;
    o.markPoseChanged();
    for (auto* c : o.children_) mark(*c);
  };
  mark(*copy);
}

SceneObject* Engine::instantiate(const SceneObject& original, SceneObject* parent) {
  SceneObject* copy = copyDetached(original);
  attachCopy(copy, parent);
  if (!parent && original.parent_ && !original.template_) {
    // a live child copied to the root keeps its world pose
    copy->localPosition_ = original.position();
    copy->localRotation_ = original.rotation();
    copy->markPoseChanged();
  }
  onActiveChanged(*copy);
  return copy;
}

SceneObject* Engine::instantiate(const SceneObject& original, Vec3 position, Quat rotation, SceneObject* parent) {
  // Placed before waking, so awake and onEnable see the final pose.
  SceneObject* copy = copyDetached(original);
  attachCopy(copy, parent);
  copy->setWorldPose(position, rotation);
  onActiveChanged(*copy);
  return copy;
}

// --- finding ----------------------------------------------------------------

SceneObject* Engine::findWithTag(std::string_view tag) {
  SceneObject* found = nullptr;
  forEachObject([&](SceneObject& o) { if (!found && o.tag_ == tag) found = &o; }, false);
  return found;
}

std::vector<SceneObject*> Engine::findAllWithTag(std::string_view tag) {
  std::vector<SceneObject*> out;
  forEachObject([&](SceneObject& o) { if (o.tag_ == tag) out.push_back(&o); }, false);
  return out;
}

SceneObject* Engine::find(std::string_view nameOrPath) {
  if (nameOrPath.find('/') != std::string_view::npos) {
    auto slash = nameOrPath.find('/');
    auto first = nameOrPath.substr(0, slash);
    for (auto* r : roots_)
      if (r->name_ == first && r->activeInHierarchy_ && !r->destroying_)
        if (auto* o = r->find(nameOrPath.substr(slash + 1)); o && o->activeInHierarchy_) return o;
    return nullptr;
  }
  SceneObject* found = nullptr;
  forEachObject([&](SceneObject& o) { if (!found && o.name_ == nameOrPath) found = &o; }, false);
  return found;
}

Component* Engine::findComponentOfType(const TypeInfo& t, bool includeInactive) {
  Component* found = nullptr;
  forEachObject([&](SceneObject& o) {
    if (found) return;
    for (auto& c : o.components_)
      if (!c->destroying_ && t.matches && t.matches(*c)) { found = c.get(); return; }
  }, includeInactive);
  return found;
}

// --- scenes -----------------------------------------------------------------

void Engine::requestSceneSwitch(std::string name, std::function<bool(Engine&)> build) {
  pendingName_ = std::move(name);
  pendingBuild_ = std::move(build);
}

void Engine::applySceneSwitch() {
  if (!pendingBuild_) return;
  auto build = std::move(pendingBuild_);
  pendingBuild_ = nullptr;
  for (auto* s : systems_) s->sceneUnloading(*this);
  removeDestroyed();
  std::vector<SceneObject*> leaving = std::move(leavingScratch_);
  leaving.clear();
  for (auto* r : roots_)
    if (!r->survivor_) leaving.push_back(r);
  removeTrees(leaving, true);
  leavingScratch_ = std::move(leaving);
  sceneName_ = pendingName_;
  if (!build(*this)) Log::errorf("scene \"{}\" did not build", sceneName_);
  for (auto* s : systems_) s->sceneLoaded(*this);
}

// --- main-thread queue ------------------------------------------------------

void Engine::post(std::function<void()> fn) {
  std::lock_guard lock(postMutex_);
  posted_.push_back(std::move(fn));
}

void Engine::runMainThreadQueue() {
  {
    std::lock_guard lock(postMutex_);
    if (posted_.empty()) return;
    std::swap(posted_, postedScratch_);
  }
  for (auto& f : postedScratch_) f();
  postedScratch_.clear();
}

// --- the frame --------------------------------------------------------------

template <class F>
void Engine::dispatch(std::vector<Behaviour*>& list, F&& f) {
  // Index loop: hooks may add behaviours (they join at the end) or destroy them
  // (they are skipped until removed at the end of the frame). One flag per
  // call, and the call kept in line: the common case is a behaviour that runs.
  for (size_t i = 0; i < list.size(); ++i) {
    Behaviour* b = list[i];
    if (b->hookReady_) [[likely]] f(b);
  }
}

void Engine::runStarts() {
  if (starts_.empty()) return;
  startScratch_.clear();
  std::swap(starts_, startScratch_);
  for (auto* b : startScratch_) {
    b->startQueued_ = false;
    if (b->destroying_ || b->started_ || !b->live_) continue;  // queued again when it goes live
    b->markStarted();
    if (b->type().hooks & kHookStart) b->start();
  }
  startScratch_.clear();
}

void Engine::physicsSteps() {
  // No backlog can build up: a frame adds at most kMaximumDeltaTime of game
  // time, and less than one step is left over, so a frame runs at most 17 steps.
  const double step = Clock::kFixedDeltaTime;
  while (clock_.fixedTime + step <= clock_.time + 1e-7) {
    clock_.fixedTime += step;
    clock_.inFixedStep = true;
    dispatch(fixedUpdates_, [](Behaviour* b) { b->fixedUpdate(); });
    scheduler_.resumePhysicsStep();
    for (auto* s : systems_) s->physicsStep(*this, float(step));
    clock_.inFixedStep = false;
  }
}

void Engine::runGuiPass() {
  guiPassRan_ = true;
  dispatch(guis_, [](Behaviour* b) { b->onGui(); });
}

void Engine::frame(double realDt) {
  applySceneSwitch();
  clock_.frameCount++;
  scheduler_.beginFrame();
  clock_.unscaledDeltaTime = float(realDt);
  clock_.realtime += realDt;
  clock_.deltaTime = std::min(float(realDt) * clock_.timeScale, Clock::kMaximumDeltaTime);
  clock_.time += clock_.deltaTime;

  for (auto* s : systems_) s->pollInput(*this);
  runMainThreadQueue();
  runStarts();
  physicsSteps();
  dispatch(updates_, [](Behaviour* b) { b->update(); });
  scheduler_.resumeDue();
  dispatch(lateUpdates_, [](Behaviour* b) { b->lateUpdate(); });
  guiPassRan_ = false;
  for (auto* s : systems_) s->render(*this);
  if (!guiPassRan_) runGuiPass();  // no renderer drew labels: the logic still runs
  scheduler_.resumeEndOfFrame();
  for (auto* s : systems_) s->frameEnd(*this);
  removeDestroyed();
}

void Engine::notifyFocus(bool focused) {
  std::vector<Ref<Behaviour>> all;
  forEachObject([&](SceneObject& o) {
    for (auto& c : o.components_)
      if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->live_) all.emplace_back(b);
  }, false);
  for (auto& r : all)
    if (auto* b = r.get(); b && b->live_) b->onApplicationFocus(focused);
  for (auto* s : systems_) s->focusChanged(*this, focused);
}

void Engine::shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  std::vector<Ref<Behaviour>> all;
  forEachObject([&](SceneObject& o) {
    for (auto& c : o.components_)
      if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->live_) all.emplace_back(b);
  }, false);
  for (auto& r : all)
    if (auto* b = r.get(); b && b->live_) b->onApplicationQuit();
  for (auto* s : systems_) s->shutdown(*this);
}

}  // namespace mp
