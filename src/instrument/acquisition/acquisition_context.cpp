/*
 * Fills the record that the steps of one acquisition share, working out a sampling step when the
 * caller gives none.
 */
#include "instrument/acquisition/acquisition_context.h"

#include <cmath>

int32_t ac_sampling_step(int32_t sample_step, const windowInfo& window) {
  if (sample_step > 0) return sample_step;
  // A 640 x 480 window gives sqrt(76.8) = 8.76, cut to 8; under 4000 pixels the cut gives 0,
  // raised to 1.
  const int32_t s = int32_t(std::sqrt(double(window.width) * double(window.height) / 4000.0));
  return s < 1 ? 1 : s;
}

void ac_init_context(acContext* c, sysInfo* si, fbmat* fb, acmat* frames, int32_t avg_count, rampInfo* ramp,
                     uint32_t light_level, int32_t sample_step, const windowInfo& window, awmResults* awm_results) {
  *c = acContext{};
  c->si = si;
  c->fb = fb;
  c->frames = avg_count > 0 ? frames : nullptr;
  c->ramp = ramp;
  c->light_level = light_level;
  c->sample_step = ac_sampling_step(sample_step, window);
  c->awm_results = awm_results;
}
