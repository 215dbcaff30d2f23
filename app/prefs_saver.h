#pragma once
// Keeps the player's progress saved through the life of the app, and says so
// on screen when it cannot be.
//
// PrefsSaver (a System, last in the frame order):
//   frameEnd      commits the store when the frame changed something
//   focusChanged  on focus loss saves at once (PrefStore::saveNow): a phone may
//                 kill a background app without a signal
//   background()  the same, for the platform's application events (the runner
//                 calls it for SDL's will/did-enter-background, terminating, low memory)
//   shutdown      one more attempt to save everything; changesLost() then says
//                 whether anything is left unsaved (the run exits kExitProgressLost)
//
// SaveNotice (a System before the renderer): while the store cannot save
// (read-only or full disk, a store from a newer version, no usable file), a line
// at the top of every scene tells the player, through the immediate label pass.

#include <string_view>

#include "engine/core/system.h"
#include "engine/prefs/pref_store.h"

namespace mp::app {

class PrefsSaver : public System {
 public:
  explicit PrefsSaver(PrefStore& store) : store_(store) {}
  void frameEnd(Engine&) override;
  void focusChanged(Engine&, bool focused) override;
  void shutdown(Engine&) override;
  /// The platform sends the app to the background (or is about to end it): save now.
  void background();
  /// True once shutdown found changes that could not be written.
  [[nodiscard]] bool changesLost() const { return lost_; }

 private:
  PrefStore& store_;
  bool lost_ = false;
};

class SaveNotice : public System {
 public:
  explicit SaveNotice(const PrefStore& store) : store_(store) {}
  void render(Engine&) override;
  /// What the player reads while saving is in `state`; empty when saving works.
  [[nodiscard]] static std::string_view text(PrefSaving state);

 private:
  const PrefStore& store_;
};

}  // namespace mp::app
