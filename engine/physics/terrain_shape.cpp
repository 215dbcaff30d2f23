#include "engine/physics/terrain_shape.h"

#include <algorithm>
#include <cmath>

namespace mp::detail {

namespace {
/// Slack, in cells, for rounding where a box's side lies on a grid line.
constexpr double kSlack = 1e-3;

/// The cells [first, end) along one axis that overlap [lo, hi], given in grid units.
void cellRange(double lo, double hi, int cells, int& first, int& end) {
  lo = std::clamp(lo, -1.0, double(cells) + 1);
  hi = std::clamp(hi, -1.0, double(cells) + 1);
  first = std::max(0, int(std::ceil(lo - kSlack)) - 1);
  end = std::min(cells, int(std::floor(hi + kSlack)) + 1);
}
}  // namespace

TerrainShape::TerrainShape(int width, int length, const float* heights, float minHeight, float maxHeight)
    : btHeightfieldTerrainShape(width, length, heights, minHeight, maxHeight, 1, false) {}

void TerrainShape::processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                                       const btVector3& aabbMax) const {
  if (m_upAxis != 1) {
    btHeightfieldTerrainShape::processAllTriangles(callback, aabbMin, aabbMax);
    return;
  }
  // Vertex (x, j) lies at ((x - width / 2) * scale.x, h, (j - length / 2) * scale.z).
  int startX, endX, startJ, endJ;
  cellRange(aabbMin.x() / m_localScaling.x() + m_width * 0.5, aabbMax.x() / m_localScaling.x() + m_width * 0.5,
            m_heightStickWidth - 1, startX, endX);
  cellRange(aabbMin.z() / m_localScaling.z() + m_length * 0.5, aabbMax.z() / m_localScaling.z() + m_length * 0.5,
            m_heightStickLength - 1, startJ, endJ);
  const Range up(aabbMin.y(), aabbMax.y());
  // Bullet's getVertex for float heights, without its virtual call per vertex: the same arithmetic.
  auto getVertex = [this](int x, int j, btVector3& v) {
    if (m_heightDataType != PHY_FLOAT) {
      btHeightfieldTerrainShape::getVertex(x, j, v);
      return;
    }
    btScalar h = m_heightfieldDataFloat[(j * m_heightStickWidth) + x];
    v.setValue((-m_width / btScalar(2.0)) + x, h - m_localOrigin.getY(), (-m_length / btScalar(2.0)) + j);
    v *= m_localScaling;
  };
  auto offer = [&](btVector3* v, int part, int index) {
    Range r(std::min({v[0].y(), v[1].y(), v[2].y()}), std::max({v[0].y(), v[1].y(), v[2].y()}));
    if (r.overlaps(up)) callback->processTriangle(v, part, index);
  };
  for (int j = startJ; j < endJ; ++j) {
    for (int x = startX; x < endX; ++x) {
      btVector3 v[3];
      int idx[3] = {0, 1, 2};
      if (m_flipTriangleWinding) idx[0] = 2, idx[2] = 0;
      if (m_flipQuadEdges || (m_useDiamondSubdivision && !((j + x) & 1)) || (m_useZigzagSubdivision && !(j & 1))) {
        getVertex(x, j, v[idx[0]]);
        getVertex(x, j + 1, v[idx[1]]);
        getVertex(x + 1, j + 1, v[idx[2]]);
        offer(v, 2 * x, j);
        getVertex(x, j, v[idx[0]]);
        getVertex(x + 1, j + 1, v[idx[1]]);
        getVertex(x + 1, j, v[idx[2]]);
        offer(v, 2 * x + 1, j);
      } else {
        getVertex(x, j, v[idx[0]]);
        getVertex(x, j + 1, v[idx[1]]);
        getVertex(x + 1, j, v[idx[2]]);
        offer(v, 2 * x, j);
        getVertex(x + 1, j, v[idx[0]]);
        getVertex(x, j + 1, v[idx[1]]);
        getVertex(x + 1, j + 1, v[idx[2]]);
        offer(v, 2 * x + 1, j);
      }
    }
  }
}

}  // namespace mp::detail
