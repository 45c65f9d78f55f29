// The camera's exposure: a list of shutter speeds or a manual shutter time, the user's value kept
// apart for ordinary acquisitions and for sub-Nyquist scans, and the sub-Nyquist rule that the
// exposure be shorter than a frame period by the scan's undersampling factor.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/app.h"
#include "app/app_cell_values.h"
#include "core/hooks.h"
#include "core/sys_info.h"
#include "core/errors.h"
#include "instrument/frame_grabber.h"
#include "instrument/inst_dispatch.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

using namespace app_cells;

namespace {

// The undersampling factor of a sub-Nyquist scan type, 0 for the others.
int sub_nyquist_factor(int32_t key) {
  switch (key) {
    case 5: return 3;
    case 9: return 5;
    case 17: return 7;
    case 33: return 9;
    case 65: return 11;
    default: return 0;
  }
}

constexpr int kCameraTypeFixedRange = 25;

}  // namespace

SelPC* App::shutterSpeedCell() { return app_cells::selectionOf(this, "P_SHUTTER_SPEED"); }

NumPC* App::manualShutterCell() {
  ParamCell* c = valueCellWithIdent("P_MANUAL_SHUTTER");
  return c && c->isKindOf(NumPC::staticClass()) ? static_cast<NumPC*>(c) : nullptr;
}

int32_t App::subNyquistFactor() {
  return valueCellWithIdent("P_SCAN_TYPE") ? sub_nyquist_factor(keyOf(this, "P_SCAN_TYPE")) : 0;
}

double& App::shutterSlot() { return camera_.savedShutter[subNyquistFactor() ? 1 : 0]; }

App* App::saveShutterSpeed() {
  const auto* si = static_cast<const sysInfo*>(sysInfoPtr());
  if (!si) return this;
  if (inst_has_shutter_speed(si)) {
    if (SelPC* s = shutterSpeedCell(); s && s->dataValid()) shutterSlot() = s->selectionKey();
  } else if (camera_has_manual_shutter(si)) {
    if (NumPC* m = manualShutterCell(); m && m->dataValid()) shutterSlot() = m->number();
  }
  return this;
}

App* App::restoreSavedShutterSpeed() {
  const auto* si = static_cast<const sysInfo*>(sysInfoPtr());
  if (!si) return this;
  const int32_t reactions = cellUpdatesEnabled();
  cellUpdatesEnabled(0);
  const double saved = shutterSlot();
  if (inst_has_shutter_speed(si)) {
    if (SelPC* s = shutterSpeedCell(); s && s->size() > 0) {
      const bool known = saved < HUGE_VAL && s->hasKey(int32_t(saved));
      if (known) s->selectionKey(int32_t(saved));
      else s->selectionIndex(0);
    }
  } else if (NumPC* m = manualShutterCell()) {
    const bool manual = camera_has_manual_shutter(si);
    double v = manual && saved < HUGE_VAL ? saved : m->maxNumber();
    v = std::fmin(std::fmax(v, m->minNumber()), m->maxNumber());
    m->number(v);
  }
  cellUpdatesEnabled(reactions);
  return this;
}

App* App::setShutterSpeedSelections() {
  SelPC* s = shutterSpeedCell();
  if (!s) return this;
  if (shutterSlot() == HUGE_VAL) saveShutterSpeed();
  s->clear();
  const auto* si = static_cast<const sysInfo*>(sysInfoPtr());
  struct Choice {
    int32_t key;
    const char* label;
    double below;  // the rate it needs to stay under; 0 for the first
  };
  static const Choice k6[] = {{0, "OFF", 0}, {4, "1/180", 360}, {8, "1/360", 500}, {12, "1/500", 600}};
  static const Choice k8[] = {{12, "OFF", 0}, {8, "1/125", 125}, {4, "1/250", 250}, {0, "1/500", 500}};
  static const Choice k13[] = {{0, "OFF", 0},        {1, "1/125", 125},    {2, "1/250", 250},
                               {3, "1/500", 300},    {4, "1/1000", 1000},  {5, "1/2000", 2000}};
  const Choice* list = nullptr;
  size_t n = 0;
  if (si && inst_has_shutter_speed(si)) {
    if (si->cameraType == 6) list = k6, n = std::size(k6);
    else if (si->cameraType == 8) list = k8, n = std::size(k8);
    else if (si->cameraType == 13) list = k13, n = std::size(k13);
  }
  if (!list) {
    s->addKeyLabelSTR(0, "None");
  } else {
    const double rate = getCameraFrameRate();
    for (size_t i = 0; i < n; ++i)
      if (i == 0 || rate < list[i].below) s->addKeyLabelSTR(list[i].key, list[i].label);
  }
  return restoreSavedShutterSpeed();
}

App* App::setManualShutterRange() {
  NumPC* m = manualShutterCell();
  if (!m) return this;
  if (shutterSlot() == HUGE_VAL) saveShutterSpeed();
  const auto* si = static_cast<const sysInfo*>(sysInfoPtr());
  double lo = si ? 1 : 0, hi = 100;
  if (si && si->cameraType != kCameraTypeFixedRange) fg_get_shutter_range(si, &lo, &hi);
  m->minNumber(lo);
  m->maxNumber(hi);
  return restoreSavedShutterSpeed();
}

App* App::setShutterSpeed() {
  auto* si = static_cast<sysInfo*>(sysInfoPtr());
  SelPC* s = shutterSpeedCell();
  if (!si || !s || si->frameGrabberType == 0 || !inst_has_shutter_speed(si)) return this;
  si->shutterSel = s->selectionKey();
  if (int err = pl_board_setup(si, 1)) tb_printf("Error setting the shutter speed: %s\n", tb_err_name(err));
  return this;
}

App* App::setManualShutter() {
  auto* si = static_cast<sysInfo*>(sysInfoPtr());
  NumPC* m = manualShutterCell();
  if (!si || !m || !m->isEnabled() || !camera_has_manual_shutter(si)) return this;
  (void)pl_set_shutter(si, m->number());
  return this;
}

double App::getSubNyquistManualShutter() {
  NumPC* m = manualShutterCell();
  if (!m) return 0;
  const int f = subNyquistFactor();
  return f ? m->maxNumber() / f : m->maxNumber();
}

std::string App::subNyquistShutterLabel() {
  SelPC* s = shutterSpeedCell();
  const int f = subNyquistFactor();
  const int32_t under = std::max(1, getCameraFrameUndersample());
  const double e = f ? double(int64_t(getCameraFrameRate() / under)) * f : 0;
  if (s && e > 0) {
    int best = -1;
    double gap = HUGE_VAL;
    for (int32_t i = 0; i < s->size(); ++i) {
      const char* label = s->labelAt(i);
      if (std::strncmp(label, "1/", 2) != 0) continue;
      const double n = std::atof(label + 2);
      if (n == 0) continue;
      if (std::fabs(n - e) < gap) gap = std::fabs(n - e), best = i;
    }
    if (best >= 0) return std::string(s->labelAt(best)).substr(0, 7);
  }
  const double saved = shutterSlot();
  if (s && saved < HUGE_VAL && s->hasKey(int32_t(saved))) return s->labelAt(s->indexOfKey(int32_t(saved)));
  return "OFF";
}

rt::CharString* App::getSubNyquistShutterSpeedSTR() {
  return rt::make<rt::CharString>(subNyquistShutterLabel().c_str());
}

App* App::setSubNyquistShutter() {
  const auto* si = static_cast<const sysInfo*>(sysInfoPtr());
  if (!si || !valueCellWithIdent("P_SCAN_TYPE")) return this;
  SelPC* s = shutterSpeedCell();
  NumPC* m = manualShutterCell();
  if (inst_has_shutter_speed(si)) {
    if (s) s->selectionSTR(subNyquistShutterLabel().c_str());
  } else if (camera_has_manual_shutter(si)) {
    if (m) m->number(getSubNyquistManualShutter());
  } else {
    if (s && s->size() > 0) s->selectionIndex(0);
    if (m) m->number(m->maxNumber());
  }
  return this;
}

rt::CharString* App::checkSubNyquistSettings() {
  const auto* si = static_cast<const sysInfo*>(sysInfoPtr());
  if (!si || startupSettings.diagnosticsEnabled || !subNyquistFactor()) return nullptr;
  char text[160];
  if (inst_has_shutter_speed(si)) {
    SelPC* s = shutterSpeedCell();
    const std::string want = subNyquistShutterLabel();
    if (!s || want == (s->selectionSTR() ? s->selectionSTR() : "")) return nullptr;
    bool offered = false;
    for (int32_t i = 0; i < s->size(); ++i) offered = offered || want == s->labelAt(i);
    std::snprintf(text, sizeof text,
                  offered ? " Shutter Speed must be set to %s for the current sub-nyquist scan. "
                          : " The proper Shutter Speed value (%s) is not \n available for the current sub-nyquist scan. ",
                  want.c_str());
    return rt::make<rt::CharString>(text);
  }
  if (camera_has_manual_shutter(si)) {
    NumPC* m = manualShutterCell();
    const double want = getSubNyquistManualShutter();
    if (!m || std::fabs(m->number() - want) <= 1) return nullptr;
    std::snprintf(text, sizeof text, " Manual Shutter must be set to %g for the current sub-nyquist scan. ", want);
    return rt::make<rt::CharString>(text);
  }
  return nullptr;
}
