#pragma once
// Generates the bus menu's content: its pictures (widget shapes, glyphs,
// flags, stickers, steering wheels, banners), materials, horn sounds and the
// "MainManu" scene, laid out from a short description in code. The output is
// committed under content/; tests check that it matches what this writes.

#include <map>
#include <string>

#include "tools/uigen/paint.h"

namespace uigen {

/// Path under content/ -> file bytes.
using Files = std::map<std::string, std::string>;

void addArt(Files& out);
void addScene(Files& out);
/// Everything, in a stable order.
Files generate();

}  // namespace uigen
