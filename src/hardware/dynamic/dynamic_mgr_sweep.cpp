// The dynamic sweep: one measurement of the client application at every driver frequency and
// phase delay of the plan, each optionally saved as a frame of a movie, each handed to the
// dynamic plots; the failure action decides what a failed measurement does to the sweep.
#include <cmath>
#include <cstring>

#include "analysis/wavelength_tuning/five_bucket.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "hardware/dynamic/dynamic_mgr.h"
#include "hardware/dynamic/dynamic_mgr_cells.h"
#include "hardware/dynamic/dynamic_sweep_plan.h"
#include "hardware/interf_hw.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

using namespace dyn_cells;

namespace dynamic_mgr_sweep_local {

// The client's errorNum with this value ends the sweep whatever the failure action says.
constexpr int kProcessingAborted = 916;

NumPC* num(ParamCell* c) { return static_cast<NumPC*>(c); }
SelPC* sel(ParamCell* c) { return static_cast<SelPC*>(c); }

// A missing client, or one that does not know the operation, answers 0. As an errorNum that is not
// kProcessingAborted, so such a client's failures are left to the failure action.
int32_t client_int(rt::Object* client, rt::Sel op) {
  return client && client->respondsTo(op) ? int32_t(client->perform(op).integer()) : 0;
}

// The default text also serves for a code not named here, so a new result of
// dyn_check_five_bucket_sweep needs its own case.
const char* five_bucket_message(int err) {
  switch (err) {
    case ERR_DYN_ANALYSIS_SWEEP_TYPE: return " Sweep Mode must be Frequency & Phase. ";
    case ERR_DYN_ANALYSIS_PHASE_RANGE: return " The range [Start Phase Delay, End Phase Delay] must be at least 360 degrees. ";
    default: return " 90 is not evenly divisible by Phase Delay Increment. ";
  }
}

}  // namespace dynamic_mgr_sweep_local

DynamicMgr* DynamicMgr::userStartSweep() { return underBusyCursor(&DynamicMgr::execStartSweep); }

// Answers null when the sweep ran through, was declined in the warning or ended on a failed
// measurement, otherwise the text of the error. After the settings are saved there is a single way
// out, so a new early return would skip restoring the cells, the client's report mode and
// sequenceActive_.
rt::CharString* DynamicMgr::execStartSweep() {
  rt::Object* client = client_;
  // Read before the mode is set to 6, as the last steps hand this value back to the client.
  const int32_t savedMode = dynamic_mgr_sweep_local::client_int(client, rt::sel<"errorReportMode">);
  if (client && client->respondsTo(rt::sel<"errorReportMode:">)) client->perform(rt::sel<"errorReportMode:">, 6);
  unloadDynamicMovie();
  const double savedPhase = dynamic_mgr_sweep_local::num(p_[kPhaseDelay])->numberInUnits(kDegrees);
  const double savedFrequency = dynamic_mgr_sweep_local::num(p_[kDriverFrequency])->numberInUnits(kHertz);
  const int32_t failureAction = dynamic_mgr_sweep_local::sel(p_[kFailureAction])->selectionKey();

  rt::CharString* answer = nullptr;
  const char* planError = nullptr;
  int libError = 0;
  dynMovie* m = movie_;
  dynSweepSettings s{};
  s.mode = dynamic_mgr_sweep_local::sel(p_[kSweepMode])->selectionKey();
  s.startFrequency = float(dynamic_mgr_sweep_local::num(p_[kStartFrequency])->numberInUnits(kHertz));
  s.endFrequency = float(dynamic_mgr_sweep_local::num(p_[kEndFrequency])->numberInUnits(kHertz));
  s.frequencyIncrement = float(dynamic_mgr_sweep_local::num(p_[kFrequencyIncrement])->numberInUnits(kHertz));
  // Phase values lose their fraction in the cast: 22.5 degrees becomes 22.
  s.startPhase = uint16_t(dynamic_mgr_sweep_local::num(p_[kStartPhaseDelay])->numberInUnits(kDegrees));
  s.endPhase = uint16_t(dynamic_mgr_sweep_local::num(p_[kEndPhaseDelay])->numberInUnits(kDegrees));
  s.phaseIncrement = uint16_t(dynamic_mgr_sweep_local::num(p_[kPhaseDelayIncrement])->numberInUnits(kDegrees));
  s.frequency = float(savedFrequency);
  s.phase = uint16_t(savedPhase);
  planError = dyn_sweep_plan(m, s);
  bool proceed = !planError;
  if (proceed) {
    m->driverAmplitude = float(dynamic_mgr_sweep_local::num(p_[kAmplitude])->number());
    m->driverOffset = float(dynamic_mgr_sweep_local::num(p_[kOffset])->number());
    m->driverShape = dynamic_mgr_sweep_local::sel(p_[kWaveform])->selectionKey();
    m->driverCustomNumber = int32_t(dynamic_mgr_sweep_local::num(p_[kCustomWaveform])->number());
    // Sweeps of one variable start without this question. A sweep of both that fails the check
    // goes on if the user agrees; with no decideWarning hook installed it does not start.
    if (m->sweepType == 3) {
      if (int e = dyn_check_five_bucket_sweep(m)) {
        rt::CharString* q = rt::CharString::sprintf(
            " The dynamic analysis plots cannot be updated: \n%s\n\n Do you want to continue with the measurement "
            "sweep? ",
            dynamic_mgr_sweep_local::five_bucket_message(e));
        proceed = interf_hw_ui.decideWarning && interf_hw_ui.decideWarning(q->str());
        q->free();
      }
    }
  }
  const bool movie = static_cast<BoolPC*>(p_[kMovie])->state() != 0;
  const int64_t steps = proceed ? dyn_sweep_steps(m) : 0;
  char base[32] = "", dir[96] = "";
  if (proceed && movie && steps > 0) {
    // Fills base and dir, which saveDynamicMovieFrame needs for each frame. The entries are
    // allocated only once this has succeeded, so answer and libError are not both set.
    answer = prepareDynamicMovie(base, dir);
    if (answer) proceed = false;
    else if ((libError = dyn_alloc_movie_entries(m))) proceed = false;
  }
  if (proceed) {
    updateDependentsSweepInfo();
    sequenceActive_ = 1;
    updateDependentsDynamicEnabled(1);
    currentSweepMeas_ = 1;
    sweepMeasCount_ = steps > 0 ? int32_t(steps) : 0;
    // Number of decimal digits in the count, for the frame names: 250 has a logarithm of about
    // 2.4, floored to 2, plus 1 gives 3. The logarithm of 0 is avoided by the test before it.
    const int digits = sweepMeasCount_ > 0 ? int(std::floor(std::log10(double(sweepMeasCount_)))) + 1 : 1;
    for (int64_t i = 0; i < sweepMeasCount_; ++i) {
      const float frequency = dyn_sweep_frequency(m, i);
      const uint16_t phase = dyn_sweep_phase(m, i);
      // The phase varies fastest, so the frequency is set just at the start of a run of phases:
      // with 4 phases at i = 0, 4, 8. A phaseCount of 0 cannot reach this division, because the
      // step count would be 0 too.
      if (i % m->phaseCount == 0) setDriverFrequencyTo(frequency);
      setPhaseDelayTo(phase);
      bool skipped = false, ended = false;
      // One pass per attempt. Action 0 skips a failed step, 1 retries twice and then skips it, 2
      // retries twice and then ends the sweep, and other values end it at once. With action 2,
      // failures raise retries to 1 and 2, and the third falls through to the abort.
      for (int retries = 0;;) {
        // Cleared before the measurement because the flag is how a failure is recognised
        // afterwards; a leftover value would count as a new one.
        userAbortFlag = 0;
        if (client && client->respondsTo(rt::sel<"execMeasure">)) client->perform(rt::sel<"execMeasure">);
        if (!userAbortFlag) break;
        if (dynamic_mgr_sweep_local::client_int(client, rt::sel<"errorNum">) == dynamic_mgr_sweep_local::kProcessingAborted) {
          ended = true;
          break;
        }
        if (failureAction == 0) {
          tb_printf("Sweep measurement failed, continuing\n");
          userAbortFlag = 0;
          skipped = true;
          break;
        }
        if ((failureAction == 1 || failureAction == 2) && retries < 2) {
          ++retries;
          userAbortFlag = 0;
          tb_printf("Sweep measurement failed, retry #%d\n", retries);
          continue;
        }
        if (failureAction == 1) {
          tb_printf("Sweep measurement failed %d times, continuing\n", 3);
          userAbortFlag = 0;
          skipped = true;
          break;
        }
        if (failureAction == 2) tb_printf("Sweep measurement failed %d times\n", 3);
        tb_printf("Aborting sweep measurement\n");
        ended = true;
        break;
      }
      if (ended) break;
      // A skipped step saves no frame but still counts below, so frame numbers stay equal to i + 1
      // and may have gaps. A failed save leaves the loop before the dependents hear of the step.
      if (movie && !skipped && (answer = saveDynamicMovieFrame(base, dir, currentSweepMeas_, digits, frequency, phase)))
        break;
      updateDependents(uint32_t(currentSweepMeas_ - 1));
      ++currentSweepMeas_;
    }
  }
  // Reached after refused plans and aborted sweeps as well. The values go back in the units they
  // were read in.
  dynamic_mgr_sweep_local::num(p_[kPhaseDelay])->numberInUnits(savedPhase, kDegrees);
  dynamic_mgr_sweep_local::num(p_[kDriverFrequency])->numberInUnits(savedFrequency, kHertz);
  sequenceActive_ = 0;
  updateDependentsDynamicEnabled(0);
  if (client && client->respondsTo(rt::sel<"errorReportMode:">)) client->perform(rt::sel<"errorReportMode:">, savedMode);
  // At most one of the three is set, since a plan error stops the movie preparation and a failed
  // preparation stops the loop.
  if (answer) return answer;
  if (libError) return rt::CharString::sprintf("%s", messageText(errorNumToMessage(libError)));
  if (planError) return rt::CharString::sprintf("%s", planError);
  return nullptr;
}
