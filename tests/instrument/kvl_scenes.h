// What the multi-surface tests set up on the simulated wavelength-tuning instrument: the cavities
// of a window's or a plate's surfaces lit by the tuning laser, the plate's empty and full
// cavities, the scan the board plays, and a quiet measurement.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <mutex>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "applications/multi_surface/ftpsi_cav_mgr.h"
#include "kvl_instrument.h"
#include "runtime/char_string.h"
#include "sim/sim_ftpsi_stack.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

constexpr double kLight = 299792458.0;
constexpr double kCountsPerRad = 32768.0 / (2 * std::numbers::pi);

// The window's surfaces lit by the tuning laser: every pair of surfaces one cavity of the world.
inline void light_cavity(SimWorld &w, const SimFtpsiScene &s) { sim_ftpsi_light(w, s, false); }

// The unwrapped phase (counts) of the cavity between surfaces i and j at a pixel.
inline double cavity_counts(const SimFtpsiScene &s, int i, int j, int x, int y) {
  const double nu0 = kLight / s.lambda;
  return 2 * std::numbers::pi * nu0 * (sim_ftpsi_path(s, j, x, y, 0) - sim_ftpsi_path(s, i, x, y, 0)) / kLight *
         kCountsPerRad;
}

inline std::string take(rt::CharString *m) {
  std::string s = m ? m->str() : "";
  if (m)
    m->free();
  return s;
}

template <class C>
C *cell(App *app, const char *ident) {
  return dynamic_cast<C *>(app->valueCellWithIdent(ident));
}

// The board plays a scan of n buckets over the tuning range (Hz).
inline void play_buckets(KvlInstrument &k, int32_t n, double rangeHz) {
  k.board.buckets = n;
  k.board.step_hz = rangeHz / (n - 1);
  k.board.ramp_polls = kvl_polls_until_end(n, k.board.fg_offset);
}

// Sets the scan the board plays to the one the application worked out.
inline void play_scan(KvlInstrument &k, App *app) {
  auto *buckets = cell<NumPC>(app, "P_WM_ACQ_NUM_BUCKETS");
  auto *range = cell<NumPC>(app, "P_WM_ACQ_TUNE_RANGE");
  ASSERT_TRUE(buckets && range);
  play_buckets(k, int32_t(buckets->number()), range->numberInUnits(1101));
}

// Measures as a script does: quietly, without the profiler board's self test (the rig's board is
// a profiler's, whose self test refuses a tuning system). `measure` is how Measure is asked for.
inline void measure_quietly(KvlInstrument &k, const std::function<void()> &measure = {}) {
  k.mark_centre();
  App2::quietFlag = 1;
  k.si->rampIndex = -1;
  if (measure)
    measure();
  else
    k.app->measure();
  App2::quietFlag = 0;
}

// A tuned scan (acquisition mode 7) without the chirp calibration scan and, as no camera
// calibration wrote a pedestal for this camera, without the intensity correction.
inline void scan_settings(App *app) {
  auto *mode = dynamic_cast<SelPC *>(app->lookupCell("APP/P_CAPTURE/P_ACQUISITION_MODE"));
  ASSERT_NE(mode, nullptr);
  mode->selectionKey(7);
  if (auto *chirp = dynamic_cast<BoolPC *>(app->lookupCell("APP/P_CAPTURE/P_FTPSI_CLS/P_CAL_SCAN_CHIRP")))
    chirp->state(0);
  if (auto *intens = dynamic_cast<BoolPC *>(app->lookupCell("APP/P_CAPTURE/P_INTENS_CORRECTION")))
    intens->state(0);
}

// The part's thickness (metres) and refractive index, as the user types them.
inline void plate_settings(App *app, double thickness, double index) {
  auto *t = dynamic_cast<NumPC *>(app->lookupCell("APP/P_MISC/P_PART_THICKNESS"));
  auto *n = dynamic_cast<NumPC *>(app->lookupCell("APP/P_MISC/P_REFRACTIVE_INDEX"));
  ASSERT_TRUE(t && n);
  t->numberInUnits(thickness, 15);
  n->number(index);
}

// The value of a camera pixel in each of the stored frames; none when it lies outside them.
inline std::vector<float> frames_at(const fbmat &fb, int x, int y) {
  const int px = x - fb.stored.x, py = y - fb.stored.y;
  if (px < 0 || py < 0 || px >= fb.stored.width || py >= fb.stored.height)
    return {};
  const size_t plane = size_t(fb.stored.width) * size_t(fb.stored.height);
  const size_t i = size_t(py) * size_t(fb.stored.width) + size_t(px);
  std::vector<float> out;
  for (int b = 0; b < fb.n_buckets; ++b) {
    const char *frame = fb.blocks ? static_cast<const char *>(fb.blocks[b])
                                  : static_cast<const char *>(fb.matrix) + size_t(b) * plane * size_t(fb.elem_size);
    out.push_back(fb.elem_size == 1 ? float(reinterpret_cast<const uint8_t *>(frame)[i])
                                    : float(reinterpret_cast<const uint16_t *>(frame)[i]));
  }
  return out;
}

// The four surfaces of a plate of a thickness and index between the reference and a return flat,
// at the gaps the application's geometry gives, flat until the caller shapes them.
inline SimFtpsiScene plate_scene(KvlInstrument &k, App *app, double thickness, double index) {
  SimFtpsiScene s;
  s.width = k.si->acqWidth, s.height = k.si->acqHeight;
  s.n_surfaces = 4;
  s.lambda = k.rig.world.wavelength;
  s.gap[0] = cell<NumPC>(app, "P_GEOM_DIST_ONE")->numberInUnits(15), s.gap[1] = thickness;
  s.gap[2] = cell<NumPC>(app, "P_GEOM_DIST_TWO")->numberInUnits(15);
  s.index_n = s.group_n = index;
  return s;
}

// A window set up as a user does in the parallel-window application (its thickness and index,
// four surfaces, the geometry calculated) and the scene of its surfaces at the gaps worked out.
inline void window_scene(KvlInstrument &k, double thickness, double index, SimFtpsiScene *s) {
  App *app = k.app;
  ASSERT_NO_FATAL_FAILURE(scan_settings(app));
  k.app->cavMgr()->setCavitySetupType(3);
  ASSERT_NO_FATAL_FAILURE(plate_settings(app, thickness, index));
  ASSERT_EQ(k.app->calculateCavityGeometry(), 0) << k.cap.text();
  ASSERT_TRUE(cell<NumPC>(app, "P_GEOM_DIST_ONE") && cell<NumPC>(app, "P_GEOM_DIST_TWO"));
  *s = plate_scene(k, app, thickness, index);
}

// The empty cavity of a full one: the return flat alone behind the reference, across the whole
// field, with the plate's room air between them.
inline SimFtpsiScene empty_of(const SimFtpsiScene &full) {
  SimFtpsiScene empty = full;
  empty.n_surfaces = 2;
  empty.plate = {0, 0, 0, 0};
  empty.gap[0] = full.gap[0] + full.gap[1] + full.gap[2];
  for (int k = 0; k < 4; ++k)
    empty.h[1][k] = full.h[3][k], empty.h[2][k] = empty.h[3][k] = 0;
  empty.dn = 0;
  return empty;
}

// A plate of index n, T thick, whose index varies by dn (1 - r^2) over the field, between the
// reference and a return flat: the full cavity of four surfaces at the gaps the application's
// geometry gives, and the empty cavity of the reference and the return flat alone.
struct KvlPlate {
  SimFtpsiScene full, empty;
};
inline KvlPlate kvl_plate(KvlInstrument &k, App *app, double thickness, double index, double dn) {
  KvlPlate p;
  SimFtpsiScene &full = p.full;
  full = plate_scene(k, app, thickness, index);
  full.dn = dn;
  const double edge = 0.25 * (double(full.width) * full.width + double(full.height) * full.height);
  full.h[0][3] = 5e-9 / edge;   // the reference
  full.h[1][1] = 0.3e-9, full.h[1][3] = 30e-9 / edge;
  full.h[2][2] = -0.2e-9, full.h[2][3] = -20e-9 / edge;
  full.h[3][3] = 10e-9 / edge;  // the return flat
  p.empty = empty_of(full);
  return p;
}
