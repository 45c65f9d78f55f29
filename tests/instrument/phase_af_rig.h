// The interferometer of the phase autofocus: the simulated part and stage of the focus searches
// with the phase-shift ramps of the 60 Hz mode, and the kernels the autofocus measures with.
#pragma once
#include <cmath>
#include <cstdlib>
#include <string>

#include "analysis/texture/profiles/edge_probe.h"
#include "autofocus_rig.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/autofocus/phase_autofocus.h"
#include "instrument/ramps/ramp_entry.h"
#include "instrument/ramps/ramp_table.h"
#include "phase/bucket_phase.h"
#include "support/script_cache.h"
#include "test_data.h"

namespace af_rig {

inline void install_kernels() {
  af_set_phase_kernels(&ac_phase_fb, &sm_strongest_fringe_slice, &mt_fb_grid_slices);
}

// The interferometer with its stage and the phase-shift ramps of its 60 Hz mode.
struct PhaseAfRig {
  GeneratedRamps ramps{"--no-config"};
  AfRig rig;
  int result = -1;
  PhaseAfRig() {
    install_kernels();
    if (rig.result) return;
    const ScriptAnswer made = run_python_cached(
        TS_MAKE_RAMPS, {script_output(ramps.dir / "ramps"), "--serial 100001 --pifoc 12345 --rate 60 --no-config"});
    EXPECT_TRUE(made.ok()) << made.text();
    sysInfo* si = rig.si;
    si->system_type = 6;  // a phase-measuring profiler: phase-shift ramps, no PIFOC
    if ((result = rr_get_ramp_info(si))) return;
    si->rampIndex = -1;
    const rampInfo* e = nullptr;
    for (int k = 0; k < si->rampCount; ++k) {
      const rampInfo& r = si->rampTable[k];
      if (rr_is_pmi_type(r.hdr.rampType) && r.hdr.nBuckets == 5 && std::fabs(r.hdr.cameraRate - si->camera_rate) < 0.5)
        e = &r;
    }
    if (!e) return;
    // The default gain steps a quarter fringe per frame.
    const double per_frame = e->hdr.sampleClkFreq * 1000.0 / e->hdr.cameraRate;
    const int s = e->hdr.trigStartAddr;
    const double counts = (double(e->points[s + int(4 * per_frame)]) - e->points[s]) / 4;
    rig.world.kappa = rig.world.wavelength / 8 / (counts * e->hdr.rampGainDflt / 4095.0);
    rig.world.phase0 = 0;
    rig.world.b = 80;
    rig.world.focus_scene.texture = 0.2;
    ramp_gain = e->hdr.rampGainDflt;
    result = 0;
  }
  ~PhaseAfRig() { rr_free_ramp_table(rig.si); }
  int16_t ramp_gain = 0;
  acParms parms() const {
    acParms p{};
    p.n_buckets = 5;
    p.ramp_gain = p.ramp_gain_dflt = ramp_gain;
    p.min_mod = 12;
    p.min_mod_count = 200;
    return p;
  }
  // The part level at roll and pitch this far from the stage's (degrees).
  void tilt_by(double roll, double pitch) {
    rig.world.focus_scene.roll_level = rig.roll() - roll;
    rig.world.focus_scene.pitch_level = rig.pitch() - pitch;
  }
  double roll_error() const { return rig.roll() - rig.world.focus_scene.roll_level; }
  double pitch_error() const { return rig.pitch() - rig.world.focus_scene.pitch_level; }
  // The lateral resolution in phase counts of 4096 a fringe (half a wavelength of height).
  double lat_res_z() const { return rig.world.pitch / (rig.world.wavelength / 2) * 4096; }
};

}  // namespace af_rig
