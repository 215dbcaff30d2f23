#pragma once
// Generates the bus menu's content: its pictures (widget shapes, glyphs,
// flags, stickers, steering wheels, banners), materials, horn sounds and the
// "MainManu" scene, laid out from a short description in code. The output is
// committed under content/; tests check that it matches what this writes.

#include <string>

#include "tools/common/output.h"
#include "tools/uigen/paint.h"

namespace uigen {

/// Path under content/ -> file bytes.
using Files = tools::Files;

void addArt(Files& out);
void addScene(Files& out);
/// Everything, in a stable order.
Files generate();

}  // namespace uigen
