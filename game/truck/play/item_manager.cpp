/*
 * Runs a truck level's bookkeeping on top of the engine's per-frame update and two routines.
 * LevelStart sets the clock's zero point, loads the stored coins and starts FuelValue, then stays
 * in a loop that saves the score. FuelValue drains the fuel until the level is finished or the
 * tank falls below zero, where fuelOut ends the run. Both endings go through `state`, which leaves
 * Running once and decides whether score and fuel still change. Best times and stars are kept in
 * Prefs under keys built from the current level id.
 */
#include "game/truck/play/item_manager.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/content/scene_manager.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/saturating.h"
#include "engine/core/time.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/shared/play/control_bindings.h"
#include "game/shared/play/ghost_run.h"
#include "game/shared/play/level_stars.h"
#include "game/shared/play/pref_keys.h"
#include "kits/drive/vehicle_control.h"

namespace game {

using namespace mp;

void ItemManager::registerType() {
  TypeRegistry::global()
      .add<ItemManager>("ItemManager")
      .field("TotalScore", &ItemManager::TotalScore)
      .field("ScoreText", &ItemManager::ScoreText)
      .field("FinishMenuText", &ItemManager::FinishMenuText)
      .field("FuelSlider", &ItemManager::FuelSlider)
      .field("FuelText", &ItemManager::FuelText)
      .field("TotalFuel", &ItemManager::TotalFuel)
      .field("FualInterval", &ItemManager::FualInterval)
      .field("Alarm", &ItemManager::Alarm)
      .field("finishMenu", &ItemManager::finishMenu)
      .field("timerText", &ItemManager::timerText)
      .field("starsText", &ItemManager::starsText)
      .field("bestTime", &ItemManager::bestTime)
      .field("currentTime", &ItemManager::currentTime)
      .runtime("startTime", &ItemManager::startTime)
      .runtime("textTime", &ItemManager::textTime)
      .runtime("guiTime", &ItemManager::guiTime)
      .runtime("minutes", &ItemManager::minutes)
      .runtime("seconds", &ItemManager::seconds)
      .op("AddScore", &ItemManager::AddScore)
      .op("SaveBestTime", &ItemManager::SaveBestTime);
}

std::string ItemManager::clockText(float m, float s) { return fmt::format("{:02}:{:02}", int(m), int(s)); }

std::string ItemManager::timeText(float m, float s) {
  // Rounded down before the comparison with 10, so 3 and 9.7 give "03:09".
  int whole = int(std::floor(s));
  return fmt::format("{}{}:{}{}", m < 10 ? "0" : "", int(m), whole < 10 ? "0" : "", whole);
}

void ItemManager::start() { startRoutine(LevelStart()); }

Routine ItemManager::LevelStart() {
  startTime = Time::time();
  ControlBindings::load().apply();
  watchTruck();
  // The level starts from the stored balance, so AddScore adds to it and every save can write the
  // whole total back.
  TotalScore = Prefs::getInt(keys::kTruckCoins, 0);
  if (Text* t = ScoreText.get()) t->text = std::to_string(TotalScore);
  if (Slider* s = FuelSlider.get()) s->setValue(float(TotalFuel));
  startRoutine(FuelValue());
  while (true) {
    // Coins gained since the last round are not stored yet; the finish line and fuelOut therefore
    // write the total themselves.
    co_await WaitSeconds(kSaveInterval);
    Prefs::setInt(keys::kTruckCoins, TotalScore);
  }
}

void ItemManager::AddScore(int value) {
  // Out of fuel the run is over: what the panel shows is what is stored.
  if (state == LevelState::OutOfFuel) return;
  // Stops at the int limit instead of wrapping round to a negative balance.
  TotalScore = mp::saturatingAdd(TotalScore, value);
  if (Text* t = ScoreText.get()) t->text = std::to_string(TotalScore);
}

void ItemManager::TimeUP() {
  guiTime = Time::time() - startTime;
  // Splits the elapsed time into whole minutes and the whole seconds left over: 125.7 s gives 2
  // and 5. SaveBestTime compares these whole numbers, not guiTime.
  float m = std::floor(guiTime / 60), s = std::floor(std::fmod(guiTime, 60.0f));
  // The text changes once a second: it is written only then.
  if (m != minutes || s != seconds || textTime.empty()) textTime = clockText(m, s);
  minutes = m;
  seconds = s;
  if (Text* t = timerText.get(); t && t->text != textTime) t->text = textTime;
}

Routine ItemManager::FuelValue() {
  while (true) {
    co_await WaitSeconds(FualInterval);
    // Tested after the wait, so a finish during the interval costs no further unit.
    if (state == LevelState::Finished) co_return;
    TotalFuel -= 1;
    if (Slider* s = FuelSlider.get()) {
      s->setValue(float(TotalFuel));
      if (Text* t = FuelText.get()) t->text = fmt::format("{}", s->value);
    } else if (Text* t = FuelText.get()) {
      t->text = std::to_string(TotalFuel);
    }
    // Zero still counts as running: from 100 units the 101st drain reaches -1 and ends the run,
    // about 30 s at 0.3 s per unit.
    if (TotalFuel < 0) {
      fuelOut();
      co_return;
    }
  }
}

void ItemManager::fuelOut() {
  // Set first, so AddScore refuses further points and the total shown and stored below stays
  // final.
  state = LevelState::OutOfFuel;
  if (SceneObject* panel = finishMenu.get()) panel->setActive(true);
  if (Text* t = FinishMenuText.get()) t->text = std::to_string(TotalScore);
  Prefs::setInt(keys::kTruckCoins, TotalScore);
  if (SceneObject* truck = engine().findWithTag("Player"))
    if (auto* drive = truck->getComponent<VehicleControl>()) drive->setControlEnabled(false);
  Time::setTimeScale(kFuelOutTimeScale);
}

void ItemManager::markFinished() {
  // Only a running level can finish; a run already lost stays OutOfFuel.
  if (state == LevelState::Running) state = LevelState::Finished;
}

void ItemManager::update() {
  watchTruck();
  TimeUP();
}

// Called at the start and again every frame, because the truck may not be in the scene yet. A
// filled hits_ marks the work as done, so the counter and ghost are set up once, and a level that
// has ended no longer looks for a truck.
void ItemManager::watchTruck() {
  if (hits_ || state != LevelState::Running) return;
  SceneObject* truck = engine().findWithTag("Player");
  if (!truck) return;
  hits_ = &hitCounterOn(*truck);
  startGhost(*truck);
}

void ItemManager::startGhost(SceneObject& truck) {
  const int n = Prefs::getInt(keys::kLevelId, 0);
  // The active scene's name is part of the key, so two scenes under the same level id get
  // different keys.
  ghost_ = game::startGhost(object(), truck, keys::truckStars(n) + "." + mp::Scenes::activeName(), n);
}

void ItemManager::AwardStars() {
  const StarAward a = awardStars(engine(), Time::time() - startTime, hits_.get(),
                                 keys::truckStars(Prefs::getInt(keys::kLevelId, 0)));
  starsEarned = a.earned;
  starsBest = a.best;
  // Told of the finish before the return below, so a run without stars still reaches the ghost.
  if (GhostRun* g = ghost_.get()) g->won(Time::time() - startTime);
  if (a.earned == 0) return;
  if (Text* t = starsText.get()) t->text = fmt::format("STARS {}   BEST {}", game::starsText(a.earned), game::starsText(a.best));
}

// Works on the minutes and seconds of the last TimeUP call. The clock goes on after the finish, so
// call this at the finish, before later updates move them on.
void ItemManager::SaveBestTime() {
  int n = Prefs::getInt(keys::kLevelId, 0);
  // Without a stored time there is nothing to compare with, so the first finish is written as it
  // is.
  if (!keys::isYes(Prefs::getInt(keys::first(n), 0))) {
    Prefs::setFloat(keys::minutes(n), minutes);
    Prefs::setFloat(keys::seconds(n), seconds);
    Prefs::setInt(keys::first(n), keys::kYes);
    return;
  }
  // With 2:10 stored, a run of 2:05 changes only the seconds here, while 1:50 fails this test and
  // replaces both parts below. An equal or slower time changes nothing.
  if (Prefs::getFloat(keys::minutes(n)) == minutes && Prefs::getFloat(keys::seconds(n)) > seconds)
    Prefs::setFloat(keys::seconds(n), seconds);
  if (Prefs::getFloat(keys::minutes(n)) > minutes) {
    Prefs::setFloat(keys::minutes(n), minutes);
    Prefs::setFloat(keys::seconds(n), seconds);
  }
}

std::string ItemManager::ReadBestTime() const {
  int n = Prefs::getInt(keys::kLevelId, 0);
  return timeText(Prefs::getFloat(keys::minutes(n)), Prefs::getFloat(keys::seconds(n)));
}

std::string ItemManager::ReadCurrentTIme() const { return timeText(minutes, seconds); }

}  // namespace game
