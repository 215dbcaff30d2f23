#pragma once
// Every preference key of the game: each stored text is written here once, and
// the composite keys are built only from these (pref_keys.cpp). Parts are
// joined with no separator; indices are plain decimal. Keys are built at the
// moment of use, never cached. CommonInfo's key constants are names for the
// same texts.

#include <string>
#include <string_view>

namespace game::keys {

// Truth values. The truck scenes and the settings store 3 for yes and test
// "== 3"; the bus scenes store 1 for owned or unlocked.
constexpr int kYes = 3;
constexpr int kNo = 0;
constexpr int kBusOwned = 1;
constexpr int kOptionUnlocked = 1;

inline bool isYes(int stored) { return stored == kYes; }

// Bus-scene keys.
constexpr const char* kBusCoins = "coins";
constexpr const char* kGems = "gems";
constexpr const char* kVolume = "vol";
constexpr const char* kCurrentCar = "currentCar";

// The texts the composite bus keys are built from.
constexpr const char* kWatchAdToUnlcok = "watchAdToUnlcok";  ///< remaining-ads suffix, letters as stored
constexpr const char* kFlagChoice = "thisFlag";
constexpr const char* kSteeringChoice = "thisSteering";
constexpr const char* kStickerChoice = "thisSticker";
constexpr const char* kHornChoice = "thisHorn";
/// The mode texts inside the level progress key (and the selection record's mode).
constexpr const char* kNormalMode = "normal";
constexpr const char* kTimerMode = "timer";
/// A mode name kept with the others; no key uses it.
constexpr const char* kDesertMode = "desert";
/// The night flag inside the level progress key.
constexpr const char* kNightTrue = "True";
constexpr const char* kNightFalse = "False";

// Truck-scene keys.
constexpr const char* kTruckCoins = "Coins";
constexpr const char* kLevelId = "LevelID";
constexpr const char* kNightMode = "NightMode";
constexpr const char* kTruckId = "TruckID";
constexpr const char* kControll = "Controll";
constexpr const char* kFirstRun = "FirstRun";
constexpr const char* kSea = "Sea";
constexpr const char* kLoaded = "Loaded";

// Settings keys.
constexpr const char* kQuality = "Quality";
constexpr const char* kResolution = "Resolution";
constexpr const char* kViewDistance = "ViewDistance";
constexpr const char* kAmbientSound = "AmbientSound";
constexpr const char* kFog = "Fog";
constexpr const char* kShowFps = "ShowFPS";
constexpr const char* kBloom = "Bloom";
constexpr const char* kAmplifyColor = "AmplifyColor";
constexpr const char* kOverlay = "Overlay";

/// The bus's ownership key: its catalogue name alone.
std::string busOwned(std::string_view busName);
/// Rewarded ads still needed: bus name + "watchAdToUnlcok".
std::string remainingAds(std::string_view busName);
/// Option unlocked for a bus: option name first, then the bus name.
std::string optionUnlock(std::string_view optionName, std::string_view busName);
/// Chosen option of a bus: bus name first, then "thisFlag", "thisSteering", "thisSticker" or "thisHorn".
std::string optionChoice(std::string_view busName, std::string_view optionKind);
/// Level progress of a mode: scene name, mode text, "True"/"False", end index.
std::string levelProgress(std::string_view sceneName, std::string_view mode, bool night, int endIndex);

// The fixed words of the truck keys with an index (word + N).
constexpr const char* kLevelWord = "Level";
constexpr const char* kMinutesWord = "Minutes";
constexpr const char* kSecondsWord = "Seconds";
constexpr const char* kFirstWord = "First";
constexpr const char* kTruckWord = "Truck";
constexpr const char* kTruckColorWord = "TruckColor";
constexpr const char* kEngineWord = "Engine";
constexpr const char* kSpeedWord = "Speed";
constexpr const char* kFuelWord = "Fuel";

// Truck keys with an index.
std::string level(int n);       ///< "Level"+N: 3 = unlocked
std::string minutes(int n);     ///< "Minutes"+N: best time, whole minutes (float)
std::string seconds(int n);     ///< "Seconds"+N: best time, whole seconds 0..59 (float)
std::string first(int n);       ///< "First"+N: 3 = has a best time
std::string truck(int n);       ///< "Truck"+N: 3 = owned
std::string truckColor(int n);  ///< "TruckColor"+N: paint index 0..7
std::string engine(int n);      ///< "Engine"+N: upgrade level
std::string speed(int n);       ///< "Speed"+N: upgrade level
std::string fuel(int n);        ///< "Fuel"+N: upgrade level
/// "TruckColor" + a truck model's id text as the content writes it (expected to be its index).
std::string truckColor(std::string_view carId);

// Keys of our own, beyond the games' original ones: every one starts with
// "mp." and uses "." between parts, which no original key does, so none can
// collide with them.
constexpr const char* kBusStarsPrefix = "mp.stars.bus.";
constexpr const char* kTruckStarsPrefix = "mp.stars.truck.";
constexpr const char* kStarsNight = "night";
constexpr const char* kStarsDay = "day";
constexpr const char* kControlKeyPrefix = "mp.controls.key.";
constexpr const char* kControlPadPrefix = "mp.controls.pad.";
constexpr const char* kHintsPrefix = "mp.hints.";
/// Best stars (0..3) of a bus level: prefix, scene, mode, "night"/"day", absolute level index, "." between.
std::string busStars(std::string_view sceneName, std::string_view mode, bool night, int index);
/// Best stars (0..3) of truck level N: prefix + N.
std::string truckStars(int n);
/// The key code (engine Key) chosen for a driving action: prefix + action name.
std::string controlKey(std::string_view action);
/// The controller button (engine PadButton code) chosen for a driving action: "mp.controls.pad." + action name.
std::string controlPad(std::string_view action);
/// The controller's sticks: which steers (0 left, 1 right), which drives (0 left,
/// 1 right, 2 the triggers), and whether each is inverted (0, 1).
constexpr const char* kPadSteerStick = "mp.controls.pad.steerStick";
constexpr const char* kPadDriveStick = "mp.controls.pad.driveStick";
constexpr const char* kPadInvertSteer = "mp.controls.pad.invertSteer";
constexpr const char* kPadInvertDrive = "mp.controls.pad.invertDrive";
/// Steering axis sensitivity (float, axis units per second) and dead zone (float, 0..0.5).
constexpr const char* kControlSensitivity = "mp.controls.sensitivity";
constexpr const char* kControlDeadZone = "mp.controls.deadZone";
/// Tilt steering: the neutral reading (floats, g) and the sensitivity (float, 0.25..4).
constexpr const char* kTiltNeutralX = "mp.controls.tiltNeutralX";
constexpr const char* kTiltNeutralY = "mp.controls.tiltNeutralY";
constexpr const char* kTiltNeutralZ = "mp.controls.tiltNeutralZ";
constexpr const char* kTiltSensitivity = "mp.controls.tiltSensitivity";
/// The first-level hints of each kind of level.
constexpr const char* kHintsBusParking = "bus.parking";
constexpr const char* kHintsBusPickup = "bus.pickup";
constexpr const char* kHintsTruck = "truck";
/// 3 once the first-level hints of that kind (kHints...) have been completed: prefix + kind.
std::string hintsSeen(std::string_view kind);

}  // namespace game::keys
