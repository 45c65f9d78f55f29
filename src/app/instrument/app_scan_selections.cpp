// The scan choices the instrument offers: the scan types of its scanner, the FDA resolutions that
// suit the scan type, the scan lengths its ramp table holds for the camera rate, objective and
// wavelength, and the PZT gain of the phase ramp. The user's choices are kept across rebuilds: the
// scan type and FDA resolution by key, the scan length by its nominal length, so that another
// camera rate or objective finds the ramp of the same length again.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_scan_selections.h"

#include "app/app_access.h"
#include "app/app_cell_values.h"
#include "app/app_features.h"
#include "app/app_instrument_link.h"
#include "app/app_own_windows.h"
#include "core/instrument_types.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "instrument/acquisition/acq_parms.h"
#include "instrument/acquisition/acq_selections.h"
#include "instrument/inst_dispatch.h"
#include "instrument/ramps/ramp_entry.h"
#include "instrument/ramps/ramp_table.h"
#include "model/startup/diagnostic_options.h"
#include "model/startup/startup_options.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

using app_cells::keyOf;
using app_cells::numberOf;
using app_cells::selectionOf;

namespace {

constexpr int32_t kScanMode = 2;          // "P_ACQUISITION_MODE" key of a scan measurement
constexpr int32_t kScanNone = 0, kScanBipolar = 1, kScanPhase = 4096;
constexpr int32_t kExtendedLength = 999;  // the "Extended" scan length
constexpr int kScanningPifoc = 1, kPhaseShifter = 2;

// Callers read the ramp table or offer scan lengths only after this has passed. It takes a null
// record, so they need no null check of their own.
bool scanning_record(const sysInfo* si) {
  return si && si->board_type != kBoardNone && si->phaseShiftKind == kScanningPifoc;
}

// The keys are those of the "Phase 1", "Phase 2" and "Phase 3" rows in setFdaResSelections. Any
// other key makes setScanLengthSelections look for bipolar ramps.
bool phase_fda(int32_t fda) { return fda == 20 || fda == 21 || fda == 22; }

// Each key is kScanBipolar plus at most one higher bit (5 = 1 + 4, 65 = 1 + 64), so a test of the
// kScanBipolar bit covers all six. A new bipolar type should keep that bit set, because
// setScanTypePC relies on it.
bool bipolar_type(int32_t key) {
  return key == 1 || key == 5 || key == 9 || key == 17 || key == 33 || key == 65;
}
// The bipolar scan types beyond 5X need the diagnostic bit.
bool scan_type_needs_bit(int32_t key) { return key == 17 || key == 33 || key == 65; }

// The number a scan-length label starts with (after its one-character mark), or -1.
long label_length(const char* label) {
  // The second test keeps the step past the mark from running over the end of an empty label.
  if (!label || !*label) return -1;
  // The mark is the 'M' or blank that setScanLengthSelections prints first, and the number after
  // it is padded to three places. "M 40 um bipolar (3 sec) " therefore gives 40.
  const char* p = label + 1;
  while (*p == ' ') ++p;
  char* end = nullptr;
  const long n = std::strtol(p, &end, 10);
  // "None" and "Extended" have no digits after their first character. strtol then leaves end at p,
  // and the answer is -1.
  return end != p ? n : -1;
}

}  // namespace

// The saved key changes only while the cell holds valid data, so an empty or invalid cell can't
// wipe out an earlier choice.
void AppScanSelections::saveScanType(App* app) {
  if (SelPC* c = selectionOf(app, "P_SCAN_TYPE"); c && c->dataValid()) savedScanType = c->selectionKey();
}

void AppScanSelections::saveFdaRes(App* app) {
  if (SelPC* c = selectionOf(app, "P_FDA_RES"); c && c->dataValid()) savedFdaRes = c->selectionKey();
}

// The cell's keys are indexes into the ramp table and mean nothing once another camera rate or
// objective selects other ramps. The rounded length is kept instead, and setScanLengthSelections
// matches ramps against it.
void AppScanSelections::saveScanLength(App* app) {
  const auto* si = static_cast<const sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  SelPC* c = selectionOf(app, "P_SCAN_LENGTH");
  if (!c || !c->dataValid() || !scanning_record(si)) return;
  const int32_t key = c->selectionKey();
  // The range test also turns away the -1 of the "None" entry, which leaves the last real length
  // in place.
  if (key >= 0 && key < si->rampCount && si->rampTable)
    savedScanLength = rr_round_scan_length(si->rampTable[key].scanLength);
  else if (key == kExtendedLength)
    savedScanLength = kExtendedLength;
}

// Rebuilds the list from the instrument and the acquisition mode, then selects the saved type
// again, or the first entry when that type is no longer offered.
void AppScanSelections::setScanTypeSelections(App* app) {
  SelPC* cell = selectionOf(app, "P_SCAN_TYPE");
  if (!cell) return;
  // This has to come before clear(), which empties the cell that the choice is read from. It runs
  // only while nothing has been saved yet.
  if (savedScanType == kUnset) saveScanType(app);
  cell->clear();
  cell->maxLen(14);
  const auto* si = static_cast<const sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  // All of these must hold for real scan types to appear; otherwise "None" with key 0 is the sole
  // entry. That key is what makes setFdaResSelections offer nothing but "None" as well.
  const bool scans = si && inst_supports_scan(si) && si->phaseShiftKind == kScanningPifoc &&
                     keyOf(app, "P_ACQUISITION_MODE") == kScanMode;
  if (scans) {
    const bool more = (startupSettings.diagnosticOptions & kDiagFastSubNyquist) != 0;
    const struct {
      int32_t key;
      const char* label;
    } types[] = {{1, "Bipolar"},     {5, "3X Bipolar"},  {9, "5X Bipolar"}, {17, "7X Bipolar"},
                 {33, "9X Bipolar"}, {65, "11X Bipolar"}};
    for (const auto& t : types)
      if (!scan_type_needs_bit(t.key) || more) cell->addKeyLabelSTR(t.key, t.label);
    if (si->system_type != kSystemFtp) cell->addKeyLabelSTR(kScanPhase, "Phase");
  } else {
    cell->addKeyLabelSTR(kScanNone, "None");
  }
  // The selection is made with the cells' reactions held off, since it restores a choice and isn't
  // a new one by the user.
  app_access::without_cell_reactions(app, [&] { cell->hasKey(savedScanType) ? cell->selectionKey(savedScanType) : cell->selectFirst(); });
}

// Selects the saved type in a list that already exists, without rebuilding it. setScanType calls
// on this for the other applications on the same hardware.
void AppScanSelections::setScanTypePC(App* app) {
  const auto* si = static_cast<const sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  SelPC* cell = selectionOf(app, "P_SCAN_TYPE");
  if (!cell || !si || !inst_supports_scan(si) || !si->pifoc) return;
  // A saved "None" has neither bit and so isn't kept: the first entry is taken instead. The kUnset
  // test is separate because that marker's own bits could pass the mask.
  const bool keep = (savedScanType & (kScanBipolar | kScanPhase)) && savedScanType != kUnset &&
                    cell->hasKey(savedScanType);
  app_access::without_cell_reactions(app, [&] { keep ? cell->selectionKey(savedScanType) : cell->selectFirst(); });
}

// A scan type concerns every application that shares the hardware, so the lists that depend on it
// are rebuilt for all the hardware's clients and not just for the caller.
void AppScanSelections::setScanType(App* app) {
  std::vector<App*> clients;
  if (rt::Object* hw = app_access::instrumentLink(app).hardware(); hw && hw->isKindOf(InterfHw::staticClass()))
    if (rt::OrdCltn* list = static_cast<InterfHw*>(hw)->clientApps())
      for (uint32_t i = 0; i < list->size(); ++i)
        if (App* client = app_access::application(list->at(int(i)))) clients.push_back(client);
  // Without hardware, or when the application isn't among the clients, it is put in first, so its
  // own lists are rebuilt in any case.
  if (std::find(clients.begin(), clients.end(), app) == clients.end()) clients.insert(clients.begin(), app);
  for (App* a : clients) {
    // The order matters: the FDA list reads the scan type, and the scan-length list reads both.
    // The calling application is skipped here because its scan type is the one that was just
    // chosen.
    if (a != app) app_access::setScanTypePC(a);
    app_access::setFdaResSelections(a);
    app_access::setScanLengthSelections(a);
  }
}

// Fills the list from a table of rows, each with its own condition. The table's order is the order
// on screen, and it also decides which entry selectFirst takes.
void AppScanSelections::setFdaResSelections(App* app) {
  SelPC* cell = selectionOf(app, "P_FDA_RES");
  if (!cell) return;
  if (savedFdaRes == kUnset) saveFdaRes(app);
  cell->clear();
  cell->maxLen(7);
  const int32_t scan = keyOf(app, "P_SCAN_TYPE");
  // With no scan type there is nothing to resolve. The saved resolution isn't touched, so it
  // returns when a scan type is chosen again.
  if (scan == kScanNone) {
    cell->addKeyLabelSTR(-1, "None");
    app_access::without_cell_reactions(app, [&] { cell->selectionKey(-1); });
    return;
  }
  const bool hardware = app_access::instrumentLink(app).hardware() != nullptr;
  // Without hardware, or with the ramp diagnostics bit, the scan type no longer limits the list,
  // and the bipolar and phase rows are offered together.
  const bool any = !hardware || (startupSettings.diagnosticOptions & kDiagRampDiagnostics) != 0;
  const bool bipolar = any || !(scan & kScanPhase), phase = any || (scan & kScanPhase);
  const bool expert = startupSettings.diagnosticsEnabled != 0;
  const appFeatures* f = app_access::appFeaturesPtr(app);
  const bool films = f && f->filmsFeature, antiVibration = f && f->antiVibrationFeature;
  const bool gauge = app_access::systemType(app) == kSystemFtp;
  // Take hardware present, no diagnostics, no extra features and a system other than kSystemFtp.
  // Scan type 1 then gives Normal, High, Low and High 2G, while 4096 gives Phase 1 and Phase 2.
  // The two "None" rows share key -2 but can't both appear, as one needs expert and the other its
  // opposite.
  const struct {
    int32_t key;
    const char* label;
    bool offered;
  } rows[] = {{0, "Normal", bipolar},
              {1, "High", bipolar},
              {-3, "Low", bipolar},
              {20, "Phase 1", phase},
              {21, "Phase 2", phase},
              {7, "Anti-Vibration", bipolar && antiVibration},
              {-4, "Smooth", bipolar && gauge},
              {3, "High 2G", bipolar},
              {5, "Films", bipolar && films},
              {22, "Phase 3", expert && phase},
              {-100, "Test 1", expert && bipolar},
              {-101, "Test 2", expert && phase},
              {-1, "Old", expert && bipolar},
              {7, "Anti-Vibration", expert && bipolar},
              {-2, "None", expert && bipolar},
              {4, "Films Norm", expert && bipolar && films},
              {-2, "None", !expert && !hardware}};
  for (const auto& r : rows)
    if (r.offered) cell->addKeyLabelSTR(r.key, r.label);
  // The films mode cell gains its "Standard" entry here. The hasKey test stops a second one from
  // being added at the next rebuild.
  if (expert && films)
    if (SelPC* mode = selectionOf(app, "P_FILMS_MODE"); mode && !mode->hasKey(0)) mode->addKeyLabelSTR(0, "Standard");
  if (cell->size() == 0) {
    cell->addKeyLabelSTR(-1, "None");
    app_access::without_cell_reactions(app, [&] { cell->selectionKey(-1); });
    return;
  }
  // Before any choice is saved, key 1 ("High") is wanted. A phase scan's list has no key 1 unless
  // the bipolar rows are offered too, so it falls back to its first entry, "Phase 1".
  const int32_t wanted = savedFdaRes == kUnset ? 1 : savedFdaRes;
  app_access::without_cell_reactions(app, [&] { cell->hasKey(wanted) ? cell->selectionKey(wanted) : cell->selectFirst(); });
}

// Walks the ramp table and offers each ramp that suits the camera, direction, scan type and
// objective, with its table index as the key. The entry closest to the saved length is then
// selected. It reads the scan type and FDA resolution cells, so those must be up to date first.
void AppScanSelections::setScanLengthSelections(App* app) {
  SelPC* cell = selectionOf(app, "P_SCAN_LENGTH");
  if (!cell) return;
  // Must run before clear(), because the length is found through the key that is still selected.
  if (savedScanLength == kUnset) saveScanLength(app);
  cell->clear();
  cell->maxLen(29);
  auto* si = static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  int32_t chosen = kUnset;
  bool extended = false;
  if (scanning_record(si) && keyOf(app, "P_ACQUISITION_MODE") == kScanMode) {
    const double rate = app_access::getCameraFrameRate(app);
    // Ramps record the frames skipped, while the camera gives the undersampling factor. A factor
    // of 1 therefore matches a grabSkip of 0.
    const int32_t skip = app_access::getCameraFrameUndersample(app) - 1;
    const int32_t fda = keyOf(app, "P_FDA_RES");
    const int32_t scan = keyOf(app, "P_SCAN_TYPE");
    const int32_t direction = keyOf(app, "P_SCAN_DIRECTION");
    rt::Object* cal = app_access::windows(app).calibrator;
    // A magnification of 0 stands for no calibrator, or one that can't tell. Objective-specific
    // bipolar ramps are then not looked for.
    const double mag = cal && cal->respondsTo(rt::sel<"nominalMag">) ? cal->perform(rt::sel<"nominalMag">).dbl() : 0;
    const bool more = (startupSettings.diagnosticOptions & kDiagFastSubNyquist) != 0;
    rt::Object* hw = app_access::instrumentLink(app).hardware();
    const bool focusMoves = hw && hw->isKindOf(InterfHw::staticClass()) && static_cast<InterfHw*>(hw)->motionCtrlFocus() == 0;
    // "Extended" isn't a ramp from the table, so it has conditions of its own. The scan types
    // beyond 5X need the same diagnostic bit here as in the scan type list.
    extended = focusMoves && si->system_type != kSystemFtp &&
               (scan == 1 || scan == 5 || scan == 9 || (scan_type_needs_bit(scan) && more));
    const bool phaseMode = phase_fda(fda);
    // Wavelength 1 is the fallback. The cell's text replaces it only when it parses and names
    // exactly one wavelength; a choice of several leaves 1.
    int wavelength = 1;
    if (phaseMode) {
      int8_t sel[4], count = 0, autoDetect = 0;
      const std::string text = app_cells::textOf(app, "P_WAVELEN_SELECT");
      if (parseWavelengthSelect(text.c_str(), false, sel, &count, &autoDetect) && count == 1) wavelength = sel[0];
    }
    // An objMag of 0 marks a ramp that isn't tied to an objective, so it never counts as near.
    // Otherwise a difference of up to 0.2 is accepted: 10.1 suits a 10 objective, 10.5 doesn't.
    const auto near_mag = [&](const rampInfo& r) { return r.hdr.objMag != 0 && std::fabs(r.hdr.objMag - mag) <= 0.2; };
    // These conditions are common to bipolar and phase ramps. The rate may differ by less than 1,
    // as the measured rate need not equal the one stored with the ramp.
    const auto fits = [&](const rampInfo& r) {
      return r.fileName[0] && !r.hide && rr_is_scan_type(r.hdr.rampType) && r.hdr.polar == 'b' &&
             rr_ramp_direction(si, rr_crossing_sense(r.hdr)) == direction && std::fabs(r.hdr.cameraRate - rate) < 1 &&
             r.hdr.grabSkip == skip;
    };
    // This first pass finds out whether the objective has bipolar ramps of its own. If so, the
    // second pass offers only those; if not, only the ramps with objMag 0. The two kinds are never
    // mixed in one list.
    bool objectiveRamps = false;
    for (int32_t i = 0; !phaseMode && mag > 0 && si->rampTable && i < si->rampCount; ++i) {
      const rampInfo& r = si->rampTable[i];
      if (fits(r) && r.hdr.rampType == 0 && near_mag(r)) objectiveRamps = true;
    }
    // The starting value has to be larger than any difference in length, or no ramp could become
    // the best one.
    int32_t best = kUnset;
    for (int32_t i = 0; si->rampTable && i < si->rampCount; ++i) {
      const rampInfo& r = si->rampTable[i];
      if (!fits(r)) continue;
      // The mark always takes up one character, blank or not, because label_length skips exactly
      // one before it reads the number.
      const char mark = r.hdr.reserved180[0] ? 'M' : ' ';
      const int length = rr_round_scan_length(r.scanLength);
      // Short ramps show at least one second: 400 ms rounds to 0 and is raised to 1, while 2600 ms
      // shows as 3.
      const int seconds = std::max(1, int(std::lround(r.durationMs / 1000.0)));
      char label[64];
      if (phaseMode) {
        if (r.hdr.rampType != 17 || std::fabs(r.hdr.objMag - mag) > 0.2) continue;
        // A wavelenSelect of 0 suits any wavelength; other values must equal the one in use.
        if (r.hdr.wavelenSelect != 0 && r.hdr.wavelenSelect != wavelength) continue;
        std::snprintf(label, sizeof label, "%c%3d um phase F%d (%d sec) ", mark, length, wavelength, seconds);
      } else {
        if (r.hdr.rampType != 0 || r.hdr.nBuckets < 64) continue;
        if (objectiveRamps ? !near_mag(r) : r.hdr.objMag != 0) continue;
        if (!bipolar_type(scan)) continue;
        double perFrame = 0;
        (void)rr_scan_type_fringes_per_frame(scan, &perFrame);
        // Compared with a small tolerance because both are floating-point values. This is what
        // separates the ramps of one bipolar type from those of another.
        if (std::fabs(r.hdr.fringesPerFrame - perFrame) > 0.001) continue;
        if (scan == kScanBipolar)
          std::snprintf(label, sizeof label, "%c%3d um bipolar (%d sec) ", mark, length, seconds);
        else
          std::snprintf(label, sizeof label, "%c%3d um %1dX bipolar (%d sec) ", mark, length, int(perFrame * 4), seconds);
      }
      cell->addKeyLabelSTR(i, label);
      // Picks the shortest ramp that is not shorter than the saved length. With 40 saved and ramps
      // of 20, 65 and 100, the 20 is passed over, 65 wins with a difference of 25, and 100 loses
      // with 60. Among equal lengths the first in the table stays, because the comparison is
      // strict.
      if (savedScanLength != kUnset && length >= savedScanLength && length - savedScanLength < best) {
        best = length - savedScanLength;
        chosen = i;
      }
    }
  }
  if (extended) cell->addKeyLabelSTR(kExtendedLength, "Extended");
  if (cell->size() == 0) cell->addKeyLabelSTR(-1, "None");
  // "Extended" has no ramp behind it, so it is restored by key, and only if this rebuild offered
  // it and no ramp was chosen.
  if (chosen == kUnset && savedScanLength == kExtendedLength && cell->hasKey(kExtendedLength)) chosen = kExtendedLength;
  app_access::without_cell_reactions(app, [&] {
    if (chosen != kUnset) cell->selectionKey(chosen);
    // The first entry is the fallback when no ramp matched, and also when the chosen key didn't
    // leave the cell with valid data. The list is never empty here, since "None" was added if
    // nothing else was.
    if (!cell->dataValid() || chosen == kUnset) cell->selectionIndex(0);
  });
}

// Turns a blank-separated list such as "40 100" into the keys of the scan-length entries with
// those numbers. Returns null on success and a message at the first token that matches no entry.
// Empty text is accepted and gives a count of 0.
rt::CharString* AppScanSelections::parseAutoSeqScanLengths(App* app, void* keyArray, void* countOut) {
  auto* keys = static_cast<int32_t*>(keyArray);
  auto* count = static_cast<int32_t*>(countOut);
  int32_t found = 0;
  SelPC* lengths = selectionOf(app, "P_SCAN_LENGTH");
  const std::string text = app_cells::textOf(app, "P_AUTO_SEQ_SCAN_LENGTHS");
  size_t at = 0;
  rt::CharString* refusal = nullptr;
  while (at < text.size()) {
    const size_t start = text.find_first_not_of(' ', at);
    if (start == std::string::npos) break;
    const size_t end = text.find(' ', start);
    const std::string token = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    at = end == std::string::npos ? text.size() : end;
    char* stop = nullptr;
    const double n = std::strtod(token.c_str(), &stop);
    int32_t key = kUnset;
    // The whole token must be a number, so "40um" is refused while "40.0" finds the 40 entry. The
    // first matching label wins. Requiring a label number of at least 0 keeps a typed "-1" from
    // matching "None" or "Extended", for which label_length returns -1.
    if (stop && *stop == '\0' && lengths)
      for (int32_t i = 0; i < lengths->size() && key == kUnset; ++i)
        if (label_length(lengths->labelAt(i)) >= 0 && double(label_length(lengths->labelAt(i))) == n)
          key = lengths->keyAt(i);
    if (key == kUnset) {
      refusal = rt::make<rt::CharString>(" Invalid auto seq scan length. ");
      break;
    }
    if (keys) keys[found] = key;
    ++found;
  }
  // The count is written after a refusal too, and then tells how many tokens were matched before
  // the bad one. Both output pointers may be null.
  if (count) *count = found;
  return refusal;
}

void AppScanSelections::setRampGainRange(App* app) {
  const auto* si = static_cast<const sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  ParamCell* c = app_cells::value_cell(app, "P_RAMP_GAIN");
  // The type is checked before the cast because the cell is looked up by name as a general
  // ParamCell.
  if (!c || !c->isKindOf(NumPC::staticClass())) return;
  auto* gain = static_cast<NumPC*>(c);
  gain->minNumber(0);
  // The upper limit depends on the system type: 65535 for a WM system, 4095 for the rest.
  gain->maxNumber(sys_type_is_wm_system(si) ? 65535 : 4095);
}

void AppScanSelections::setRampGain(App* app) {
  auto* si = static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  // Cleared first, so a system without a phase shifter, or without a matching ramp, puts 0 in the
  // gain cell and not the value of an earlier ramp.
  rampGainDefault = 0;
  if (si && si->board_type != kBoardNone && si->phaseShiftKind == kPhaseShifter) {
    const double rate = app_access::getCameraFrameRate(app);
    const int32_t skip = app_access::getCameraFrameUndersample(app) - 1;
    // The bucket count follows from the camera and the phase resolution, and the ramp is then
    // looked up by that count. A change to any of these inputs can therefore lead to another
    // default gain.
    const int buckets = selectNumBuckets(si, rate, skip, keyOf(app, "P_PHASE_RES"), app_access::rampMux(app));
    const int index = rr_get_ramp_index(si, 1, buckets, 0, app_access::rampMux(app), rate, skip);
    // The index is checked against the table before use, as the lookup may find no ramp.
    if (index >= 0 && index < si->rampCount && si->rampTable)
      rampGainDefault = si->rampTable[index].hdr.rampGainDflt * numberOf(app, "P_RAMP_SCALE", 1);
  }
  app_access::without_cell_reactions(app, [&] { app_cells::setNumber(app, "P_RAMP_GAIN", rampGainDefault); });
}

// Works out the gain from the interferometer's path length. Returns 0 on success or a message
// number for the caller to report. Systems that aren't WM also return 0, with the gain cell left
// as it was.
int32_t AppScanSelections::setPztGain(App* app) {
  constexpr int32_t kMsgNoInstrument = 781, kMsgNoPztGain = 1198;
  const auto* si = static_cast<const sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  if (!si) return kMsgNoInstrument;
  if (!sys_type_is_wm_system(si)) return 0;
  const double path = numberOf(app, "P_INTF_PATH_LENGTH", 0);
  // Written as !(path > 0), the test also catches values that compare false with everything. A
  // zero wmSysGain is refused because it is a divisor below.
  if (!std::isfinite(path) || !(path > 0) || path >= 1e300 || !(si->wmSysGain != 0)) return kMsgNoPztGain;
  // 299792458 is the speed of light in metres per second. With a path of 1 and a wmSysGain of 0.5,
  // the formula gives 262.318 / 0.5 = 524.6, which is cut to 524.
  const double gain = std::trunc(1.75 * 299792458.0 / (2 * path) / 1000000.0 / si->wmSysGain);
  // The gain must fit the WM range set by setRampGainRange, so 65535 is the largest accepted. The
  // negated comparison refuses a NaN as well.
  if (!(gain < 65536) || gain < 0) return kMsgNoPztGain;
  app_access::without_cell_reactions(app, [&] { app_cells::setNumber(app, "P_RAMP_GAIN", gain); });
  return 0;
}
