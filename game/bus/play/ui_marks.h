#pragma once
// Marks the bus screens share. A button that can be the active choice carries
// a child named "chosen" (a check or an underline), shown exactly while it is
// chosen; a message panel shows a short note for the player and hides again.
// Widgets that content leaves out are skipped.

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "kits/buscar/controller_settings.h"

namespace game {

/// Shows or hides the "chosen" child of `button`.
void markChosen(mp::SceneObject* button, bool chosen);
/// Marks the button at `chosen` and unmarks the others (-1: none is chosen).
void markChosen(const std::vector<mp::Ref<mp::SceneObject>>& buttons, int chosen);
/// Sets the bus levels' on-screen control type and marks its button among
/// `buttons` (the package's order: arrows, gyro, wheel, joystick).
void chooseMobileControl(mp::buscar::MobileControllerType type, const std::vector<mp::Ref<mp::SceneObject>>& buttons);
/// Marks the button of the control type in use.
void markMobileControl(const std::vector<mp::Ref<mp::SceneObject>>& buttons);

/// Whether the "chosen" child of `button` is shown.
bool markedChosen(const mp::SceneObject* button);

/// What a button that needs a rewarded ad says when none is ready.
constexpr const char* kNoAdMessage = "No ad is ready yet. Try again in a moment.";

/// Seconds a message stays on screen.
constexpr float kMessageSeconds = 2.5f;
/// Writes `text` on the label of `panel` (its own Text or its child "Text"),
/// shows the panel and hides it `kMessageSeconds` later through a timed call
/// on `owner`, unless a newer message replaced it.
void flashMessage(mp::Behaviour& owner, const mp::Ref<mp::SceneObject>& panel, const std::string& text);

}  // namespace game
