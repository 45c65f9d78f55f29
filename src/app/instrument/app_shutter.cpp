// The camera's exposure: a list of shutter speeds or a manual shutter time, the user's value kept
// apart for ordinary acquisitions and for sub-Nyquist scans, and the sub-Nyquist rule that the
// exposure be shorter than a frame period by the scan's undersampling factor.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/app_camera.h"
#include "app/app_exposure.h"
#include "core/hooks.h"
#include "core/sys_info.h"
#include "core/errors.h"
#include "instrument/frame_grabber.h"
#include "instrument/inst_dispatch.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {

// The undersampling factor of a sub-Nyquist scan type, 0 for the others.
int sub_nyquist_factor(int32_t key) {
  // The keys are the scan type keys of the scan-type list, and the factor is the number in the
  // label: 5 is "3X Bipolar", 65 is "11X Bipolar". Plain bipolar (1) and phase scans give 0.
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

// A host without a scan type counts as ordinary acquisition, so the rest of the class can test for
// 0 alone.
int32_t AppExposure::subNyquistFactor() { return host_.hasScanType() ? sub_nyquist_factor(host_.scanTypeKey()) : 0; }

// The slot follows the scan type at the moment of the call. Code that saves before the scan type
// changes and restores after it therefore works on two different values, which is how each kind
// keeps its own. HUGE_VAL in a slot means nothing is saved.
double& AppExposure::slot() { return camera_.savedShutter[subNyquistFactor() ? 1 : 0]; }

// One slot serves both kinds of camera: it holds the key of a listed speed, or the number of a
// manual shutter. Invalid cells leave it unchanged.
void AppExposure::saveShutterSpeed() {
  const auto* si = host_.systemRecord();
  if (!si) return;
  if (inst_has_shutter_speed(si)) {
    if (SelPC* s = host_.shutterSpeedCell(); s && s->dataValid()) slot() = s->selectionKey();
  } else if (camera_has_manual_shutter(si)) {
    if (NumPC* m = host_.manualShutterCell(); m && m->dataValid()) slot() = m->number();
  }
}

void AppExposure::restoreSavedShutterSpeed() {
  const auto* si = host_.systemRecord();
  if (!si) return;
  // Reactions are switched off while the cell is set and then put back to their earlier state, not
  // simply switched on, so a caller that had already turned them off keeps them off. There must be
  // no return between the two calls.
  const int32_t reactions = host_.cellUpdatesEnabled();
  host_.cellUpdatesEnabled(0);
  const double saved = slot();
  if (inst_has_shutter_speed(si)) {
    if (SelPC* s = host_.shutterSpeedCell(); s && s->size() > 0) {
      // The HUGE_VAL test must come first, since converting that value to int32_t is undefined. A
      // saved key that the rebuilt list no longer offers falls back to the first entry.
      const bool known = saved < HUGE_VAL && s->hasKey(int32_t(saved));
      if (known) s->selectionKey(int32_t(saved));
      else s->selectionIndex(0);
    }
  } else if (NumPC* m = host_.manualShutterCell()) {
    const bool manual = camera_has_manual_shutter(si);
    // Without a manual shutter, or without a saved time, the cell shows the longest exposure.
    double v = manual && saved < HUGE_VAL ? saved : m->maxNumber();
    // The range may have changed since the value was saved. A saved 80 becomes 50 if the maximum
    // is now 50.
    v = std::fmin(std::fmax(v, m->minNumber()), m->maxNumber());
    m->number(v);
  }
  host_.cellUpdatesEnabled(reactions);
}

// Offers the speeds of the camera type that suit the current frame rate, then restores the user's
// choice. The first entry of each table is offered at any rate, so the list is never empty.
void AppExposure::setShutterSpeedSelections() {
  SelPC* s = host_.shutterSpeedCell();
  if (!s) return;
  // The current selection must be saved before clear() removes it, but only if this slot has no
  // value yet.
  if (slot() == HUGE_VAL) saveShutterSpeed();
  s->clear();
  const auto* si = host_.systemRecord();
  struct Choice {
    int32_t key;
    const char* label;
    double below;  // the rate it needs to stay under; 0 for the first
  };
  static const Choice k6[] = {{0, "OFF", 0}, {4, "1/180", 360}, {8, "1/360", 500}, {12, "1/500", 600}};
  // With this table and a rate of 200, "1/125" is left out because 200 is not below 125, while
  // "OFF", "1/250" and "1/500" remain. The keys run the other way from those of the table above,
  // so a key has meaning only for its own camera type.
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
  // This covers a missing system record, a camera without listed speeds, and a camera type that
  // has no table.
  if (!list) {
    s->addKeyLabelSTR(0, "None");
  } else {
    const double rate = host_.cameraFrameRate();
    for (size_t i = 0; i < n; ++i)
      if (i == 0 || rate < list[i].below) s->addKeyLabelSTR(list[i].key, list[i].label);
  }
  restoreSavedShutterSpeed();
}

void AppExposure::setManualShutterRange() {
  NumPC* m = host_.manualShutterCell();
  if (!m) return;
  if (slot() == HUGE_VAL) saveShutterSpeed();
  const auto* si = host_.systemRecord();
  // These limits stand when the device isn't asked: 1 to 100 for the fixed-range camera, 0 to 100
  // without a system record.
  double lo = si ? 1 : 0, hi = 100;
  if (si && si->cameraType != kCameraTypeFixedRange) fg_get_shutter_range(si, &lo, &hi);
  m->minNumber(lo);
  m->maxNumber(hi);
  // Comes after the new limits are set, because the restore clamps the value to them.
  restoreSavedShutterSpeed();
}

// Stores the chosen key in the system record first, since the board setup that follows is given
// that record. A failure is only printed; the cell and the record keep the new key.
void AppExposure::setShutterSpeed() {
  auto* si = host_.systemRecord();
  SelPC* s = host_.shutterSpeedCell();
  if (!si || !s || si->frameGrabberType == 0 || !inst_has_shutter_speed(si)) return;
  si->shutterSel = s->selectionKey();
  if (int err = pl_board_setup(si, 1)) tb_printf("Error setting the shutter speed: %s\n", tb_err_name(err));
}

void AppExposure::setManualShutter() {
  auto* si = host_.systemRecord();
  NumPC* m = host_.manualShutterCell();
  if (!si || !m || !m->isEnabled() || !camera_has_manual_shutter(si)) return;
  // This camera's cell holds its manual shutter time; the others' the device's shutter.
  if (si->cameraType == kCameraTypeFixedRange) (void)fg_set_manual_shutter(si, m->number());
  else (void)fg_set_shutter(si, m->number());
}

// The cell's maximum stands for the full exposure, so a 3X scan with a maximum of 15 gives 5.
// Without a sub-Nyquist scan the maximum itself is returned, and 0 without a cell.
double AppExposure::subNyquistManualShutter() {
  NumPC* m = host_.manualShutterCell();
  if (!m) return 0;
  const int f = subNyquistFactor();
  return f ? m->maxNumber() / f : m->maxNumber();
}

// Picks the listed speed whose denominator is nearest to the effective frame rate times the
// factor. If the scan isn't sub-Nyquist or no "1/" label is listed, the saved choice's label is
// used, and "OFF" as a last resort.
std::string AppExposure::subNyquistShutterLabel() {
  SelPC* s = host_.shutterSpeedCell();
  const int f = subNyquistFactor();
  // Held to at least 1, as the next line divides by it.
  const int32_t under = std::max(1, host_.cameraFrameUndersample());
  // A rate of 60 without undersampling and a 3X scan give 60 * 3 = 180, so "1/180" is an exact
  // match. The rate is cut to a whole number before it is multiplied.
  const double e = f ? double(int64_t(host_.cameraFrameRate() / under)) * f : 0;
  if (s && e > 0) {
    int best = -1;
    double gap = HUGE_VAL;
    for (int32_t i = 0; i < s->size(); ++i) {
      const char* label = s->labelAt(i);
      // "OFF" and "None" carry no speed and must not take part in the comparison.
      if (std::strncmp(label, "1/", 2) != 0) continue;
      const double n = std::atof(label + 2);
      if (n == 0) continue;
      if (std::fabs(n - e) < gap) gap = std::fabs(n - e), best = i;
    }
    if (best >= 0) return std::string(s->labelAt(best)).substr(0, 7);
  }
  const double saved = slot();
  if (s && saved < HUGE_VAL && s->hasKey(int32_t(saved))) return s->labelAt(s->indexOfKey(int32_t(saved)));
  return "OFF";
}

rt::CharString* AppExposure::subNyquistShutterSpeedSTR() {
  return rt::make<rt::CharString>(subNyquistShutterLabel());
}

// Puts the exposure the scan calls for into the cell that the camera uses. A camera with neither
// kind of shutter gets the first list entry and the full manual time.
void AppExposure::setSubNyquistShutter() {
  const auto* si = host_.systemRecord();
  if (!si || !host_.hasScanType()) return;
  SelPC* s = host_.shutterSpeedCell();
  NumPC* m = host_.manualShutterCell();
  if (inst_has_shutter_speed(si)) {
    if (s) s->selectionSTR(subNyquistShutterLabel().c_str());
  } else if (camera_has_manual_shutter(si)) {
    if (m) m->number(subNyquistManualShutter());
  } else {
    if (s && s->size() > 0) s->selectionIndex(0);
    if (m) m->number(m->maxNumber());
  }
}

// Returns null when the scan may go ahead, or the text to show the user. With diagnostics enabled
// nothing is checked, so an expert can scan with any exposure.
rt::CharString* AppExposure::checkSubNyquistSettings() {
  const auto* si = host_.systemRecord();
  if (!si || startupSettings.diagnosticsEnabled || !subNyquistFactor()) return nullptr;
  char text[160];
  if (inst_has_shutter_speed(si)) {
    SelPC* s = host_.shutterSpeedCell();
    const std::string want = subNyquistShutterLabel();
    if (!s || want == (s->selectionSTR() ? s->selectionSTR() : "")) return nullptr;
    // The wording depends on whether the wanted speed is in the list: the user is told to select
    // it, or that it isn't available.
    bool offered = false;
    for (int32_t i = 0; i < s->size(); ++i) offered = offered || want == s->labelAt(i);
    std::snprintf(text, sizeof text,
                  offered ? " Shutter Speed must be set to %s for the current sub-nyquist scan. "
                          : " The proper Shutter Speed value (%s) is not \n available for the current sub-nyquist scan. ",
                  want.c_str());
    return rt::make<rt::CharString>(text);
  }
  if (camera_has_manual_shutter(si)) {
    NumPC* m = host_.manualShutterCell();
    const double want = subNyquistManualShutter();
    // A difference of up to 1 is accepted, so a rounded entry passes: 5 is fine where 5.5 is
    // wanted.
    if (!m || std::fabs(m->number() - want) <= 1) return nullptr;
    std::snprintf(text, sizeof text, " Manual Shutter must be set to %g for the current sub-nyquist scan. ", want);
    return rt::make<rt::CharString>(text);
  }
  return nullptr;
}
