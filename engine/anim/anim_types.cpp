/*
 * Passes registration on to Animator, which describes its own fields.
 */
#include "engine/anim/anim_types.h"

#include "engine/anim/animator.h"

namespace mp {

void registerAnimTypes() { Animator::registerType(); }

}  // namespace mp
