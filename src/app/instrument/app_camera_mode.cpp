// The camera-mode selection: the combinations of input mode, pixel binning and frame skipping that
// make sense for the camera type, the acquisition mode and the ramps at hand, and the choice kept
// by its label (labels carry size and rate, so a mode stays chosen while the same one is offered).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_access.h"
#include "app/app_camera.h"
#include "app/app_cell_values.h"
#include "app/app_host.h"
#include "app/app_instrument_link.h"
#include "model/cells/data_set.h"
#include "core/instrument_types.h"
#include "core/sys_info.h"
#include "instrument/frame_grabber.h"
#include "instrument/ramps/ramp_table.h"
#include "runtime/char_string.h"
#include "views/params/sel_pc.h"
#include "model/startup/abort_check.h"

namespace {

constexpr int kInputModes = 6;
constexpr int32_t kUnknownKey = 0x11;
constexpr int32_t kCameraScanMode = 2;

struct Choice {
  int32_t key;
  std::string label;
};

class Builder {
 public:
  Builder(const sysInfo& si, bool scan) : si_(si), scan_(scan) {}

  double rate(int i) const { return si_.modeRates[i]; }
  int width(int i) const { return si_.modeSizes[i][0]; }
  int height(int i) const { return si_.modeSizes[i][1]; }
  int bits(int i) const { return si_.modeParams[12 + i]; }
  bool at(int i, double hz) const { return std::fabs(rate(i) - hz) <= 1.0; }
  int last_mode() const { return si_.primaryModeCount - 1; }
  bool scan() const { return scan_; }

  static std::string label(int w, int h, double hz) {
    char text[48];
    std::snprintf(text, sizeof text, "%dx%d %.0f Hz", w, h, hz);
    return text;
  }
  // Input mode i binned by p.
  void binned(int i, int p) { add((i << 8) | (p << 4) | 1, label(width(i) / p, height(i) / p, rate(i))); }
  // Input mode i taking every f-th frame.
  void skipped(int i, int f) { add((i << 8) | 0x10 | f, label(width(i), height(i), rate(i) / f)); }
  void add(int32_t key, std::string label) { choices.push_back({key, std::move(label)}); }
  void add_binned(int i, int p, const std::string& label) { add((i << 8) | (p << 4) | 1, label); }
  // A ramp of type 0 for that camera rate and grab skip.
  bool ramp(double hz, int skip) const {
    return rr_get_ramp_index(const_cast<sysInfo*>(&si_), 0, 0, 0, -1, hz, skip) >= 0;
  }
  // Whether two input modes at this rate (up to the first mode with no rate) differ in depth.
  bool both_depths(double hz) const {
    int first = 0;
    for (int i = 0; i < kInputModes && rate(i) != 0; ++i) {
      if (!at(i, hz) || bits(i) == 0) continue;
      if (first == 0) first = bits(i);
      else if (bits(i) != first) return true;
    }
    return false;
  }
  // " Normal" for 8 bits and " High" for 10 when the rate comes in both depths; false for another
  // depth then, which gets no choice.
  bool depth_suffix(int i, double hz, std::string* suffix) const {
    suffix->clear();
    if (!both_depths(hz)) return true;
    if (bits(i) == 8) *suffix = " Normal";
    else if (bits(i) == 10) *suffix = " High";
    else return false;
    return true;
  }
  template <class F>
  void per_mode(F f) {
    for (int i = 0; i < kInputModes; ++i) f(i);
  }

  std::vector<Choice> choices;

 private:
  const sysInfo& si_;
  bool scan_;
};

bool has_second_camera_file(const sysInfo& si) { return si.cameraFiles[1] && si.cameraFiles[1][0]; }

std::vector<Choice> camera_choices(const sysInfo& si, bool scan) {
  Builder b(si, scan);
  const int nm = b.last_mode();
  const size_t before = b.choices.size();
  switch (si.cameraType) {
    case kCameraXc77ce:
      if (has_second_camera_file(si)) {
        if (!scan) {
          b.binned(0, 1), b.binned(2, 2), b.binned(1, 1);
        } else {
          b.binned(1, 2);
          if (b.ramp(50.08, 0)) b.binned(0, 1), b.binned(2, 2);
          b.binned(1, 1);
          if (b.ramp(25, 3)) b.skipped(1, 4);
        }
      } else {
        b.binned(0, 2), b.binned(0, 1);
        if (scan && b.ramp(25, 3)) b.skipped(0, 4);
      }
      break;
    case kCameraP62505: b.binned(0, 1), b.binned(0, 2); break;
    case kCameraVidicon:
      for (int u = 4; u <= 6; ++u) {
        char t[24];
        std::snprintf(t, sizeof t, "320x240 U%d", u), b.add(0x20 + u, t);
        std::snprintf(t, sizeof t, "160x120 U%d", u), b.add(0x40 + u, t);
        std::snprintf(t, sizeof t, "640x480 U%d", u), b.add(0x10 + u, t);
      }
      break;
    case kCameraEev1715a: b.add(0x21, "256x240"), b.add(0x11, "512x480"); break;
    case kCameraTm6705:
      b.per_mode([&](int i) {
        if (b.at(i, 60)) {
          b.binned(i, 1);
          if (scan) b.skipped(i, 3);
        } else if (b.at(i, 120)) {
          b.binned(i, 1), b.binned(i, 2);
        } else if (b.at(i, 130) || b.at(i, 221.6)) {
          b.binned(i, 1);
        }
      });
      break;
    case kCameraXc7500:
      if (std::fabs(si.camera_rate - 59.82) <= 1.0) {
        if (!scan) {
          b.binned(0, 1), b.binned(1, 2);
        } else {
          b.skipped(0, 2);
          if (b.ramp(59.82, 0)) b.binned(0, 1), b.binned(1, 2);
        }
      } else {
        b.binned(0, 2), b.binned(0, 4), b.binned(0, 1);
        if (scan) {
          b.skipped(0, 2);
          if (b.ramp(29.97, 3)) b.skipped(0, 4);
        }
      }
      break;
    case kCameraXc7500s:
      if (!scan) {
        b.binned(0, 1), b.binned(2, 2), b.binned(1, 1);
      } else {
        b.binned(1, 2);
        if (b.ramp(59.82, 0)) b.binned(0, 1), b.binned(2, 2);
        b.binned(1, 1), b.skipped(1, 2);
        if (b.ramp(29.97, 3)) b.skipped(1, 4);
      }
      break;
    case kCameraSmd4m15:
      b.add(0x11, "512x512 Normal");
      if (nm > 0) b.add(0x111, "1024x1024 Normal");
      if (nm > 1) b.add(0x211, "2048x2048 Normal");
      if (nm > 2) b.add(0x311, "512x512 Zoom");
      if (nm > 3) b.add(0x411, "512x2048 Zoom");
      break;
    case kCameraCustom: {
      // The custom camera's half-size flag is its calibration's flag after "custom": the
      // interlace flag on boards 1, 7, 8 and 9, the field control on boards 3 and 6.
      const int bt = si.board_type;
      const bool half = (bt == 1 || bt == 7 || bt == 8 || bt == 9) ? si.cameraCustom[kCamInterlaceFlag] != 0
                        : (bt == 3 || bt == 6)                       ? si.cameraCustom[kCamFieldCtrl] != 0
                                                                     : false;
      b.binned(0, half ? 2 : 1);
      break;
    }
    case kCameraTm6710:
      b.per_mode([&](int i) {
        if (b.at(i, 120) || b.at(i, 250) || b.at(i, 417) || (scan && b.at(i, 60))) {
          b.binned(i, 1);
        } else if (b.at(i, 238)) {
          b.binned(i, 1), b.binned(i, 2);
        }
      });
      break;
    case kCameraSim200: b.add(0x11, "480x160 60 Hz"); break;
    case kCameraBasler:
    case kCameraA311f:
    case kCameraA312f:
    case kCameraAdimec4050:
    case kCameraAdimec4150: b.binned(0, 1), b.binned(0, 2), b.binned(0, 4); break;
    case kCameraSu320:
    case kCameraDgFly6200: b.binned(0, 1), b.binned(0, 2); break;
    case kCameraImperxVga:
      b.per_mode([&](int i) {
        if (b.at(i, 110)) {
          const char* depth = b.bits(i) == 8 ? " Normal" : b.bits(i) == 10 ? " High" : nullptr;
          if (depth) {
            b.add_binned(i, 1, std::string("640x480 110 Hz") + depth);
            b.add_binned(i, 2, std::string("320x240 110 Hz") + depth);
          }
        } else if (b.at(i, 209) || b.at(i, 211) || b.at(i, 383)) {
          b.binned(i, 1);
        }
      });
      break;
    case kCameraAdimec1000:
      b.per_mode([&](int i) {
        if (b.at(i, 50) || b.at(i, 75)) b.binned(i, 1);
      });
      break;
    case kCameraTm6740:
      b.per_mode([&](int i) {
        std::string s;
        if (b.at(i, 198)) {
          if (!b.depth_suffix(i, 198, &s)) return;
          b.add_binned(i, 1, "640x480 200 Hz" + s), b.add_binned(i, 2, "320x240 200 Hz" + s);
          b.add_binned(i, 4, "160x120 200 Hz" + s);
        } else if (b.at(i, 395)) {
          if (!b.depth_suffix(i, 395, &s)) return;
          b.add_binned(i, 1, "320x240 400 Hz" + s), b.add_binned(i, 2, "160x120 400 Hz" + s);
        } else if (b.at(i, 540)) {
          b.binned(i, 1);
        }
      });
      break;
    case kCameraSca640:
    case kCameraSca640g:
      b.binned(0, 1), b.binned(0, 2), b.binned(0, 4);
      if (nm >= 1) b.binned(1, 1);
      break;
    case kCameraPia640:
      b.per_mode([&](int i) {
        std::string s;
        if (b.at(i, 380)) {
          b.add_binned(i, 1, "320x240 380 Hz"), b.add_binned(i, 2, "160x120 380 Hz");
        } else if (b.at(i, 210)) {
          if (!b.depth_suffix(i, 210, &s)) return;
          b.add_binned(i, 1, "640x480 210 Hz" + s), b.add_binned(i, 2, "320x240 210 Hz" + s);
        } else if (b.at(i, 75)) {
          b.add_binned(i, 1, "640x480 75 Hz"), b.add_binned(i, 2, "320x240 75 Hz");
        } else if (b.at(i, 515)) {
          b.add_binned(i, 1, "640x160 515 Hz");
        }
      });
      break;
    case kCameraE2v7899:
      b.binned(0, 1);
      if (nm >= 1) b.binned(1, 1);
      break;
    case kCameraPia1000:
      if (nm > 0) b.binned(1, 1);
      b.binned(0, 1), b.binned(0, 2);
      if (nm >= 2) b.binned(2, 1);
      break;
    case kCameraA504k:
      b.per_mode([&](int i) {
        for (double hz : {100, 150, 200, 300, 400, 500, 600, 700, 800, 900, 1000})
          if (b.at(i, hz)) {
            b.binned(i, 1), b.binned(i, 2);
            break;
          }
      });
      break;
    case kCameraCid2220:
    case kCameraCid2250:
    case kCameraDgFly640:
    case kCameraDgFly1024: b.binned(0, 1); break;
    default: break;
  }
  // The per-mode cameras, and the unknown ones, with nothing recognised.
  const bool per_mode = si.cameraType == kCameraTm6705 || si.cameraType == kCameraTm6710 ||
                        si.cameraType == kCameraImperxVga;
  const bool known = si.cameraType >= 1 && si.cameraType <= 32 && si.cameraType != kCameraInfraCamA;
  if ((!known || per_mode) && b.choices.size() == before) b.add(kUnknownKey, "Unknown");
  return b.choices;
}

void camera_mode_send(rt::Object* o, rt::Sel s) {
  if (o->respondsTo(s)) o->perform(s);
}

SelPC* camera_mode_cell(App* app) { return app_cells::selectionOf(app, "P_CAMERA_MODE"); }

}  // namespace

void AppCamera::saveMode(App* app) {
  SelPC* cell = camera_mode_cell(app);
  if (!cell || !cell->dataValid() || cell->selectionIndex() < 0) return;
  const char* label = cell->selectionLabel();
  if (!label || !*label || std::strstr(label, "None")) return;
  savedMode.reset(rt::make<rt::CharString>(label));
}

void AppCamera::setModeSelections(App* app) {
  SelPC* cell = camera_mode_cell(app);
  if (!cell) return;
  if (!savedMode) saveMode(app);
  cell->clear();
  cell->maxLen(16);
  const auto* si = static_cast<const sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  std::vector<Choice> choices;
  if (si && si->frameGrabberType != kGrabberNone)
    choices = camera_choices(*si, app_cells::keyOf(app, "P_ACQUISITION_MODE", -1) == kCameraScanMode);
  else
    choices.push_back({0, "None"});
  for (const Choice& c : choices) cell->addKeyLabelSTR(c.key, c.label.c_str());
  app_access::without_cell_reactions(app, [&] {
    if (savedMode) cell->selectionSTR(savedMode->str());
    if (!cell->dataValid() || cell->selectionIndex() < 0) cell->selectFirst();
  });
}

void AppCamera::setModePC(App* app, int32_t key) {
  SelPC* cell = camera_mode_cell(app);
  if (!cell) return;
  app_access::without_cell_reactions(app, [&] { cell->selectionKey(key); });
}

void AppCamera::setMode(App* app) {
  SelPC* cell = camera_mode_cell(app);
  auto* si = static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  if (cell && si && cell->size() > 0 && si->frameGrabberType != kGrabberNone && si->cameraType != 0) {
    const int32_t key = cell->selectionKey();
    const int e = (key >> 4) & 0xF, f = key & 0xF, i = (key >> 8) & 0xF;
    ParamCell* shutter = app_cells::value_cell(app, "P_SHUTTER_SPEED");
    const int32_t k = shutter && shutter->isKindOf(SelPC::staticClass()) ? static_cast<SelPC*>(shutter)->selectionKey()
                                                                         : si->shutterSel;
    int err = 0;
    if (e == si->acqSubsample && f - 1 == si->grab_skip && i == si->acqModeSlot) {
      // The grabber already runs this mode: only a new exposure goes out.
      if (k != si->shutterSel) camera_mode_send(app_access::object(app), rt::sel<"setShutterSpeed">);
    } else {
      si->acqSubsample = int8_t(e);
      si->grab_skip = int8_t(f - 1);
      si->acqModeSlot = int8_t(i);
      if (si->liveFollow & 1) si->liveModeSlot = int8_t(i);
      if (si->liveFollow & 2) si->liveSubsample = int8_t(e);
      si->shutterSel = k;
      if (si->cameraType == kCameraSmd4m15 && (i == 2 || i == 4)) si->liveModeSlot = 1;
      si->acqRunning = 0;
      err = pl_set_camera_mode(si, 0);
      if (!err) err = fg_set_live(si, 1);
    }
    if (err) {
      app_access::tberrNum(app, err);
      userAbortFlag = 1;
    }
  }
  app_access::object(app)->changed(rt::sel<"setCameraMode">);
}

void AppCamera::changeMode(App* app) {
  rt::Object* self = app_access::object(app);
  app_host().pushBusy();
  app_access::setPhaseContextNotify(app, 0);
  app_access::assumeControlOfInstrHardware(app);
  for (rt::Sel s : {rt::Sel(rt::sel<"setCameraMode">), rt::Sel(rt::sel<"setShutterSpeedSelections">),
                    rt::Sel(rt::sel<"setManualShutterRange">), rt::Sel(rt::sel<"setManualShutter">),
                    rt::Sel(rt::sel<"setScanLengthSelections">), rt::Sel(rt::sel<"setInstrContext">),
                    rt::Sel(rt::sel<"setRampGain">)})
    camera_mode_send(self, s);
  app_access::dataSet(app)->resetAll(0);
  self->changed(rt::sel<"newData">);
  app_access::setPhaseContextNotify(app, 1);
  app_access::resetVideoMonitor(app);
  saveMode(app);
  for (rt::Sel s : {rt::Sel(rt::sel<"resizeFbmatStream">), rt::Sel(rt::sel<"setSubNyquistShutter">)}) camera_mode_send(self, s);
  if (self->respondsTo(rt::sel<"checkSubNyquistSettings">))
    if (auto* text = self->perform(rt::sel<"checkSubNyquistSettings">).as<rt::CharString>()) {
      app_host().showErrorFor(text->str(), 2);
      text->free();
    }
  app_host().popBusy();
}
