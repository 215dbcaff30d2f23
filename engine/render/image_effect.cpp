#include "engine/render/image_effect.h"

#include <epoxy/gl.h>

namespace mp {

void ImageEffect::drawFullscreenTriangle() { glDrawArrays(GL_TRIANGLES, 0, 3); }

}  // namespace mp
