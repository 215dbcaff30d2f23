/*
 * Holds the fixed table of quality levels and the current choice. The level and the multisample
 * count are separate globals, so a change of level can take effect at once while the count waits.
 */
#include "engine/render/quality_settings.h"

#include "engine/core/log.h"

namespace mp {

namespace {
// Costs rise with the level. From "Simple" up, layer cull distances are exact as
// content sets them; the two lowest levels draw less far.
constexpr std::array<QualityLevel, QualitySettings::kLevelCount> kLevels{{
    {"Fastest", false, 0, 0.0f, 1, 0.6f, 1, false, false, false, 1},
    {"Fast", false, 0, 0.0f, 1, 0.75f, 2, false, false, false, 1},
    {"Simple", true, 1024, 70.0f, 1, 1.0f, 4, false, true, false, 2},
    {"Good", true, 2048, 80.0f, 2, 1.0f, 6, true, true, false, 4},
    {"Beautiful", true, 2048, 100.0f, 4, 1.0f, 8, true, true, true, 8},
    {"Fantastic", true, 4096, 150.0f, 8, 1.0f, 8, true, true, true, 16},
}};
int gLevel = QualitySettings::kDefaultLevel;
// Starts from the same row as gLevel, so the two agree until a call leaves the expensive part out.
int gSamples = kLevels[QualitySettings::kDefaultLevel].msaaSamples;
}  // namespace

int QualitySettings::qualityLevel() { return gLevel; }

void QualitySettings::setQualityLevel(int level, bool applyExpensiveChanges) {
  if (level < 0 || level >= kLevelCount) {
    Log::warnf("QualitySettings::setQualityLevel({}): levels are 0..{}; staying at {} (\"{}\")", level,
               kLevelCount - 1, gLevel, kLevels[size_t(gLevel)].name);
    return;
  }
  gLevel = level;
  // From the default level, setQualityLevel(5, false) makes current() "Fantastic" while
  // antiAliasing() stays at 1; setQualityLevel(5) then raises it to 8.
  if (applyExpensiveChanges) gSamples = kLevels[size_t(level)].msaaSamples;
}

const std::array<QualityLevel, QualitySettings::kLevelCount>& QualitySettings::levels() { return kLevels; }
const QualityLevel& QualitySettings::current() { return kLevels[size_t(gLevel)]; }
int QualitySettings::antiAliasing() { return gSamples; }

int QualitySettings::levelIndex(const std::string& name) {
  // The match is exact, case included: "Good" gives 3, "good" gives -1.
  for (int i = 0; i < kLevelCount; ++i)
    if (name == kLevels[size_t(i)].name) return i;
  return -1;
}

}  // namespace mp
