#pragma once
// The placeholder video of a simulated ad: a screen-covering canvas with a
// countdown and a skip button, drawn over every other canvas and kept across
// scene changes. It counts real time, so it plays while a game is paused.

#include <functional>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "kits/adservices/ad_types.h"

namespace mp {
class Text;
}

namespace mp::ads {

class AdVideo : public Behaviour {
 public:
  /// Seconds the video runs before it reports its outcome.
  float length = 3;
  /// What the video reports when it runs to its end.
  ShowResult outcome = ShowResult::Finished;

  /// Builds the overlay in the running scene; `done` runs once, with the outcome.
  static AdVideo* play(float length, ShowResult outcome, std::function<void(ShowResult)> done);
  /// The player pressed skip.
  void Skip();

  void update() override;
  void onDestroy() override;
  static void registerType();

 private:
  void finish(ShowResult r);
  void refreshCountdown();
  std::function<void(ShowResult)> done_;
  Ref<Text> countdown_;
  float elapsed_ = 0;
  int shownSeconds_ = -1;
};

}  // namespace mp::ads
