/*
 * Turns sweep settings into a start, an end, a signed increment and a step count for frequency and
 * phase, and then computes the values of a step from those fields. dyn_sweep_plan has to succeed
 * on a record before the other functions read it, as they work from the record alone. Step i takes
 * phase number i % phaseCount and frequency number i / phaseCount. A refused plan returns before
 * the counts are set and leaves the record partly written.
 */
#include "hardware/dynamic/dynamic_sweep_plan.h"

#include <cmath>

namespace {

const char* frequency_plan(dynMovie* m, const dynSweepSettings& s) {
  m->frequencyStart = s.startFrequency, m->frequencyEnd = s.endFrequency, m->frequencyIncrement = s.frequencyIncrement;
  if (m->frequencyIncrement == 0) return " Invalid Frequency Sweep Increment. ";
  if (m->frequencyStart > m->frequencyEnd) m->frequencyIncrement = -m->frequencyIncrement;
  return nullptr;
}

const char* phase_plan(dynMovie* m, const dynSweepSettings& s) {
  m->phaseStart = s.startPhase, m->phaseEnd = s.endPhase, m->phaseIncrement = s.phaseIncrement;
  if (m->phaseIncrement == 0) return " Invalid Phase Sweep Increment. ";
  // From 90 down to 0 by 30, the increment is stored as 65506, which is -30 in 16 bits.
  if (m->phaseEnd < m->phaseStart) m->phaseIncrement = uint16_t(-m->phaseIncrement);
  return nullptr;
}

}  // namespace

const char* dyn_sweep_plan(dynMovie* m, const dynSweepSettings& s) {
  m->sweepType = s.mode;
  const char* error = nullptr;
  switch (s.mode) {
    case 1:
      error = frequency_plan(m, s);
      m->phaseStart = m->phaseEnd = s.phase, m->phaseIncrement = 0;
      break;
    case 2:
      m->frequencyStart = m->frequencyEnd = s.frequency, m->frequencyIncrement = 0;
      error = phase_plan(m, s);
      break;
    case 3:
      error = frequency_plan(m, s);
      if (!error) error = phase_plan(m, s);
      break;
    default: return " Invalid sweep mode. ";
  }
  if (error) return error;
  // Single precision throughout, as the record holds the values.
  const float span = m->frequencyEnd - m->frequencyStart;
  // The end is measured only if a whole number of increments reaches it: 100 to 250 by 60 gives
  // 2.5, cut to 2, plus 1 makes 3 steps at 100, 160 and 220.
  m->frequencyCount = m->frequencyIncrement == 0 ? 1 : int32_t(std::trunc(span / m->frequencyIncrement)) + 1;
  // Reads the stored 65506 as -30 again, so 90 down to 0 gives -90 / -30 + 1 = 4 phases.
  const int32_t step = int16_t(m->phaseIncrement);
  m->phaseCount = step == 0 ? 1 : uint16_t((int32_t(m->phaseEnd) - int32_t(m->phaseStart)) / step + 1);
  m->desiredMeasureCount = uint32_t(int64_t(m->frequencyCount) * m->phaseCount);
  return nullptr;
}

int64_t dyn_sweep_steps(const dynMovie* m) { return int64_t(m->frequencyCount) * int64_t(m->phaseCount); }

float dyn_sweep_frequency(const dynMovie* m, int64_t i) {
  if (m->frequencyIncrement == 0 || !m->phaseCount) return m->frequencyStart;
  return m->frequencyStart + float(i / m->phaseCount) * m->frequencyIncrement;
}

uint16_t dyn_sweep_phase(const dynMovie* m, int64_t i) {
  if (m->phaseIncrement == 0 || !m->phaseCount) return m->phaseStart;
  // The cast to 16 bits makes a downward sweep work: 90 + 1 * 65506 = 65596, which wraps to 60.
  return uint16_t(m->phaseStart + uint32_t(i % m->phaseCount) * m->phaseIncrement);
}
