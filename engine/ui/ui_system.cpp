/*
 * Queues pointer input, turns it into handler calls on components, and flattens all root canvases
 * into one sorted list of graphics. Drawing walks that list forwards and hit-testing walks it
 * backwards, so what is painted last is hit first. A pointer's state lives in pointers_ from its
 * down to its up. The handlers noted at the down are kept as Refs and resolved again for later
 * events, because a callback may disable or destroy them in between.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/gui.h"
#include "engine/ui/rect_mask_2d.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_paint.h"

namespace mp {

namespace {

// Built on first use, so it exists before any constructor needs it. With systems A then B,
// destroying B makes instance() return A again.
std::vector<UiSystem*>& systems() {
  static std::vector<UiSystem*> v;
  return v;
}

bool live(const Component& c) {
  if (auto* b = dynamic_cast<const Behaviour*>(&c)) return b->isActiveAndEnabled();
  return c.isActiveAndEnabled();
}

// The first live component from `o` up through its parents that takes `kind`.
Component* handlerFor(SceneObject* o, PointerEventKind kind) {
  for (; o; o = o->parent()) {
    // An object that is switched off is passed over, but the climb goes on to its parents.
    if (o->destroying() || !o->activeInHierarchy()) continue;
    for (auto& c : o->components()) {
      auto* h = dynamic_cast<PointerHandler*>(c.get());
      if (h && live(*c) && h->handlesPointer(kind)) return c.get();
    }
  }
  return nullptr;
}

PointerHandler* asHandler(const Ref<Component>& r) {
  Component* c = r.get();
  return c && live(*c) ? dynamic_cast<PointerHandler*>(c) : nullptr;
}

}  // namespace

UiSystem::UiSystem(Renderer* renderer) : renderer_(renderer) {
  systems().push_back(this);
  if (renderer_) renderer_->addOverlay(this);
}

UiSystem::~UiSystem() {
  std::erase(systems(), this);
  if (renderer_) renderer_->removeOverlay(this);
}

UiSystem* UiSystem::instance() { return systems().empty() ? nullptr : systems().back(); }

void UiSystem::pointer(int id, Vec2 p, bool isDown) { queue_.push_back({id, p, isDown ? 1 : 0}); }
void UiSystem::pointerMove(int id, Vec2 p) { queue_.push_back({id, p, 2}); }

// Sees dispatched events only: a down still in the queue does not count until processEvents runs.
bool UiSystem::pointerHeld(int id) const {
  auto it = pointers_.find(id);
  return it != pointers_.end() && it->second.down;
}

void UiSystem::processEvents() {
  if (queue_.empty()) return;
  if (!Engine::currentOrNull()) {
    queue_.clear();
    return;
  }
  Canvas::forceUpdateCanvases();
  // The queue is moved out first, so events that a handler queues wait for the next call and
  // cannot upset this loop.
  auto q = std::move(queue_);
  queue_.clear();
  for (auto& e : q) {
    if (e.kind == 1) down(e.id, e.pos);
    else if (e.kind == 0) up(e.id, e.pos);
    else move(e.id, e.pos);
  }
}

void UiSystem::releaseAll() {
  queue_.clear();
  // Iterates over a copy because up() erases its entry from pointers_.
  auto ids = pointers_;
  for (auto& [id, s] : ids)
    if (s.down && Engine::currentOrNull()) up(id, s.pos);
  pointers_.clear();
}

PointerEventData UiSystem::data(int id, const PointerState& s, Vec2 pos, Vec2 delta) const {
  PointerEventData d;
  d.pointerId = id;
  d.position = pos;
  d.delta = delta;
  d.pressPosition = s.pressPos;
  return d;
}

void UiSystem::down(int id, Vec2 pos) {
  PointerState& s = pointers_[id];
  if (s.down) {  // a second down without an up: treat as a move
    move(id, pos);
    return;
  }
  SceneObject* hit = objectAt(pos);
  s = PointerState{};
  s.down = true;
  s.pos = s.pressPos = pos;
  s.eligibleForClick = true;
  // All three handlers are fixed at the down, so later moves and the up reach them even when the
  // pointer has left. For a button inside a draggable list, press and click are the button and
  // drag is the list.
  s.press = handlerFor(hit, PointerEventKind::Down);
  s.click = handlerFor(hit, PointerEventKind::Click);
  s.drag = handlerFor(hit, PointerEventKind::Drag);
  if (!s.drag) s.drag = handlerFor(hit, PointerEventKind::BeginDrag);
  // s is not touched after this call, so the handler may clear pointer state.
  if (PointerHandler* h = asHandler(s.press)) h->onPointerDown(data(id, s, pos, Vec2(0)));
}

void UiSystem::move(int id, Vec2 pos) {
  auto it = pointers_.find(id);
  // Only down() creates entries, so a hovering pointer's moves end here.
  if (it == pointers_.end()) return;
  PointerState& s = it->second;
  Vec2 delta = pos - s.pos;
  s.pos = pos;
  if (!s.down) return;
  PointerHandler* dh = asHandler(s.drag);
  if (!dh) return;
  if (!s.dragging) {
    // Distance counts from the press, not from the last move: pressed at (100,100), a move to
    // (106,100) is 6 away and waits, then (106,108) is exactly 10 away and starts the drag, with a
    // delta of (0,8).
    bool past = glm::length(pos - s.pressPos) >= kDragThreshold;
    if (!past && dh->useDragThreshold()) return;
    s.dragging = true;
    // A drag taken by another object than the pressed one cancels the press.
    Component* pressC = s.press.get();
    Component* dragC = s.drag.get();
    // The pressed object gets its up now; resetting press keeps up() from sending a second one.
    // When both handlers sit on one object, press and click stay as they are.
    if (pressC && dragC && &pressC->object() != &dragC->object()) {
      if (PointerHandler* ph = asHandler(s.press)) ph->onPointerUp(data(id, s, pos, delta));
      s.press.reset();
      s.eligibleForClick = false;
    } else if (!pressC && s.click && (!dragC || &s.click->object() != &dragC->object())) {
      // Nothing was pressed, but a click handler on another object than the drag's still loses its
      // click.
      s.eligibleForClick = false;
    }
    dh->onBeginDrag(data(id, s, pos, delta));
    dh = asHandler(s.drag);  // begin-drag may have switched it off
    if (!dh) return;
  }
  dh->onDrag(data(id, s, pos, delta));
}

void UiSystem::up(int id, Vec2 pos) {
  auto it = pointers_.find(id);
  if (it == pointers_.end() || !it->second.down) return;
  // A release at a new position counts as a move first, so a down at (0,0) and an up at (50,0)
  // with no move between them still begin a drag.
  if (pos != it->second.pos) move(id, pos);
  PointerState s = it->second;  // handlers may queue or clear pointer state
  // Erased before the callbacks, so inside them pointerHeld(id) is false and releaseAll() does not
  // send this pointer a second up.
  pointers_.erase(id);
  Vec2 delta(0);
  if (PointerHandler* h = asHandler(s.press)) h->onPointerUp(data(id, s, pos, delta));
  if (s.eligibleForClick && s.click) {
    // The handler is looked up again at the release point and compared as a component, so press
    // and release may hit different children of one button.
    Component* now = handlerFor(objectAt(pos), PointerEventKind::Click);
    if (now && now == s.click.get())
      if (PointerHandler* h = asHandler(s.click)) h->onPointerClick(data(id, s, pos, delta));
  }
  if (s.dragging)
    if (PointerHandler* h = asHandler(s.drag)) h->onEndDrag(data(id, s, pos, delta));
}

void UiSystem::collect(std::vector<Item>& items, std::vector<Canvas*>& roots) {
  items.clear();
  Canvas::rootCanvasesInOrder(roots);
  int seq = 0;
  for (size_t ri = 0; ri < roots.size(); ++ri) {
    Canvas* root = roots[ri];
    root->updateLayout();
    // sort, clipped and clip are passed by value, so what an object changes applies to itself and
    // its descendants but not to its siblings.
    auto walk = [&](auto&& self, SceneObject& o, int sort, bool clipped, Rect clip) -> void {
      if (!o.activeInHierarchy() || o.destroying()) return;
      if (auto* c = o.getComponent<Canvas>(); c && c != root && c->isActiveAndEnabled() && c->overrideSorting)
        sort = c->sortingOrder;
      if (auto* m = o.getComponent<RectMask2D>(); m && m->isActiveAndEnabled())
        if (auto* rt = o.getComponent<RectTransform>()) {
          Rect r = rt->screenRect();
          // Nested masks intersect: spans 0..100 and 50..150 leave 50..100. This runs before the
          // object's own graphics are added, so a mask clips those too.
          clip = clipped ? clip.intersect(r) : r;
          clipped = true;
        }
      for (auto& comp : o.components())
        if (auto* g = dynamic_cast<Graphic*>(comp.get()); g && g->isActiveAndEnabled() && g->rectTransform())
          items.push_back({g, sort, int(ri), seq++, clipped, clip});
      // Children come after their parent's graphics and get higher seq numbers, so at equal sort
      // they draw on top.
      for (SceneObject* ch : o.children()) self(self, *ch, sort, clipped, clip);
    };
    walk(walk, root->object(), root->sortingOrder, false, Rect());
  }
  // seq is unique, so this is a total order: no stable sort (and its buffer) needed.
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    // Sorting order outranks the root: a nested canvas with order 5 in the first root draws above
    // a second root with order 3.
    if (a.sort != b.sort) return a.sort < b.sort;
    if (a.root != b.root) return a.root < b.root;
    return a.seq < b.seq;
  });
}

std::vector<Graphic*> UiSystem::raycastAll(Vec2 screen) {
  std::vector<Graphic*> out;
  if (!Engine::currentOrNull()) return out;
  // Local lists, not drawItems_, so a hit-test made while drawCanvases is looping cannot clear the
  // list under it.
  std::vector<Item> items;
  std::vector<Canvas*> roots;
  collect(items, roots);
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    Graphic* g = it->graphic;
    // Such a graphic lets the pointer through to whatever lies below it.
    if (!g->raycastTarget) continue;
    if (it->clipped && !it->clip.contains(screen)) continue;
    if (g->rectTransform()->containsScreenPoint(screen)) out.push_back(g);
  }
  return out;
}

SceneObject* UiSystem::objectAt(Vec2 screen) {
  auto hits = raycastAll(screen);
  return hits.empty() ? nullptr : &hits.front()->object();
}

void UiSystem::drawCanvases(SpriteBatch& batch) {
  // The items hold raw pointers, so the list is rebuilt on each call and only its storage is
  // reused.
  collect(drawItems_, roots_);
  for (auto& it : drawItems_) {
    detail::UiPaint paint{batch};
    paint.clipped = it.clipped;
    paint.clip[0] = it.clip.x;
    paint.clip[1] = it.clip.y;
    paint.clip[2] = it.clip.width;
    paint.clip[3] = it.clip.height;
    it.graphic->draw(paint);
  }
}

void UiSystem::drawLabels(SpriteBatch& batch) {
  Font* font = Font::defaultFont().get();
  if (!font) return;
  // Needed to flip labels: on a screen 600 high, a label with y 10 and height 20 gets its bottom
  // edge at 570.
  float h = float(Screen::height());
  detail::UiPaint paint{batch};
  for (const GuiLabel& l : Gui::labels()) {
    // Label rectangles are top-down; the batch is bottom-up.
    Rect box(l.rect.x, h - l.rect.y - l.rect.height, l.rect.width, l.rect.height);
    // A font size of zero or less means 13; the clamp then applies to either.
    float size = float(std::clamp(l.style.fontSize > 0 ? l.style.fontSize : 13, Font::kMinSize, Font::kMaxSize));
    // Every label overwrites the same scratch layout, so its quads are painted before the next
    // label is laid out.
    TextLayout& t = labelLayout_;
    font->layout(t, l.text, size, box, l.style.alignment, l.style.wordWrap);
    if (!t.atlas) continue;
    for (auto& g : t.glyphs) {
      // Bottom-left, bottom-right, top-right, top-left: the counter-clockwise order paintQuad
      // expects.
      Vec2 c[4] = {g.rect.min(), {g.rect.x + g.rect.width, g.rect.y}, g.rect.max(), {g.rect.x, g.rect.y + g.rect.height}};
      detail::paintQuad(paint, t.atlas, c, g.uv, l.style.color);
    }
  }
}

// out is left untouched when this returns false.
bool screenRectOf(const SceneObject& object, Rect& out) {
  auto* rt = object.getComponent<RectTransform>();
  if (!rt || !rt->rootCanvas()) return false;
  out = rt->screenRect();
  return true;
}

}  // namespace mp
