#include "engine/ui/gui.h"

#include "engine/core/engine.h"

namespace mp {

namespace {
struct Pass {
  long frame = -1;
  const Engine* engine = nullptr;
  std::vector<GuiLabel> labels;
};
Pass& pass() {
  static Pass p;
  return p;
}
// Labels belong to one frame: a label from a new frame (or engine) starts a new list.
void roll() {
  Pass& p = pass();
  const Engine* e = Engine::currentOrNull();
  long f = e ? e->clock().frameCount : -1;
  if (p.frame != f || p.engine != e) {
    p.labels.clear();
    p.frame = f;
    p.engine = e;
  }
}
}  // namespace

void Gui::label(const Rect& rect, std::string text, const GuiStyle& style) {
  roll();
  pass().labels.push_back({rect, std::move(text), style});
}

const std::vector<GuiLabel>& Gui::labels() {
  roll();
  return pass().labels;
}

void Gui::clear() { pass().labels.clear(); }

}  // namespace mp
