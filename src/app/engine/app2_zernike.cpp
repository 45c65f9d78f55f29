// The Zernike generation cells of the application: filled from the fit of the test-surface map,
// reset, and written to and read from Zernike files. The cells hold waves, the files phase counts.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/engine/app2.h"
#include "app/app_cell_search.h"
#include "app/file_manager/file_manager.h"
#include "core/system/timer.h"
#include "files/zernike_file.h"
#include "model/cells/param_cell.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "units/unit_table.h"
#include "runtime/char_string.h"
#include "runtime/owners.h"

namespace {

constexpr const char* kCannotGet = " This application cannot get zernikes. ";
constexpr const char* kNoResults = " There are no valid zernike results. ";
constexpr const char* kBadVector = " Invalid Super Oslo spreadsheet vector. ";
constexpr const char* kZernikeUnsupported = " Unsupported data format. ";

// Searches depth first and does not compare the starting cell itself. A child is compared before
// its own descendants, but those come before the next sibling, so with duplicate idents a deep
// match under the first child wins over the second child. Children that are not parameter cells
// are skipped with all below them.
ParamCell* findBelow(ParamCell* cell, const char* ident) {
  rt::OrdCltn* kids = cell ? cell->children() : nullptr;
  for (uint32_t i = 0; kids && i < kids->size(); ++i) {
    rt::Object* k = kids->at(int(i));
    if (!k->isKindOf(ParamCell::staticClass())) continue;
    auto* p = static_cast<ParamCell*>(k);
    if (std::strcmp(p->identSTR(), ident) == 0) return p;
    if (ParamCell* deeper = findBelow(p, ident)) return deeper;
  }
  return nullptr;
}


// A missing cell reads as 0, which callers cannot tell from a stored 0.
double zernikeNumberIn(ParamCell* c) {
  return c && c->respondsTo(rt::sel<"number">) ? c->perform(rt::sel<"number">).dbl() : 0;
}

void zernikeSetNumberIn(ParamCell* c, double v) {
  if (c && c->respondsTo(rt::sel<"number:">)) c->perform(rt::sel<"number:">, v);
}


}  // namespace

// The search is limited to the cells below P_ZERNIKE, so an equal ident elsewhere in the
// application is not picked up. Without that cell the answer is null.
ParamCell* App2::zernikeCell(const char* ident) { return findBelow(cellWithIdent("P_ZERNIKE"), ident); }

// Terms count from 0, so n = 4 finds P_COEF_4. The loops here run up to kZernikeTerms - 1.
ParamCell* App2::zernikeCoefCell(int n) {
  char ident[16];
  std::snprintf(ident, sizeof ident, "P_COEF_%d", n);
  return zernikeCell(ident);
}

// Rebuilds the record from the cells on each call and answers a pointer to the member itself. The
// next call overwrites it, so a caller that wants to keep or scale the values has to copy them, as
// zernikeFileRecords does.
void* App2::zerngenInfoPtr() {
  zerngenInfo& z = zerngen_;
  z = zerngenInfo{};
  ParamCell* terms = zernikeCell("P_TERMS");
  z.nterms = int16_t(terms && terms->respondsTo(rt::sel<"selectionKey">)
                         ? terms->perform(rt::sel<"selectionKey">).integer()
                         : 0);
  // Terms beyond the selected count are zero even if their cells still hold numbers: with 16
  // terms, 0 to 15 are read.
  for (int i = 0; i < kZernikeTerms; ++i) z.coef[i] = i < z.nterms ? zernikeNumberIn(zernikeCoefCell(i)) : 0.0;
  z.center_x = int16_t(zernikeNumberIn(zernikeCell("P_CENTER_X")));
  z.center_y = int16_t(zernikeNumberIn(zernikeCell("P_CENTER_Y")));
  const double r = zernikeNumberIn(zernikeCell("P_RADIUS"));
  // The radius is kept squared and rounded to a whole number: 10.5 gives 110.25 and is stored as
  // 110. A radius of zero or less, such as the -1 set by a reset, becomes -1 for no radius.
  z.radius2 = r > 0 ? int32_t(r * r + 0.5) : -1;
  return &z;
}

// Coefficients go to 0, but the geometry goes to -1, since 0 would be a possible centre. The
// selected number of terms is left alone.
App2* App2::resetZernikes() {
  for (int i = 0; i < kZernikeTerms; ++i) zernikeSetNumberIn(zernikeCoefCell(i), 0);
  for (const char* ident : {"P_CENTER_X", "P_CENTER_Y", "P_RADIUS"}) zernikeSetNumberIn(zernikeCell(ident), -1);
  return this;
}

// Fills the cells from a record whose coefficients are multiplied by factor to give waves. Without
// geometry the centre and radius cells become -1, whatever the record holds.
void App2::setZernikeCells(const zerngenInfo& z, double factor, bool withGeometry) {
  // Updates stay off while the cells are written one by one and are on again before the single
  // change notice at the end, so dependents of that notice meet a complete set.
  cellUpdatesEnabled(0);
  if (ParamCell* t = zernikeCell("P_TERMS"); t && t->respondsTo(rt::sel<"selectionKey:">))
    t->perform(rt::sel<"selectionKey:">, int32_t(z.nterms));
  // Cells beyond the record's count are cleared, so no coefficients of an earlier, longer set
  // remain.
  for (int i = 0; i < kZernikeTerms; ++i) zernikeSetNumberIn(zernikeCoefCell(i), i < z.nterms ? factor * z.coef[i] : 0.0);
  zernikeSetNumberIn(zernikeCell("P_CENTER_X"), withGeometry ? z.center_x : -1);
  zernikeSetNumberIn(zernikeCell("P_CENTER_Y"), withGeometry ? z.center_y : -1);
  zernikeSetNumberIn(zernikeCell("P_RADIUS"), withGeometry ? std::sqrt(double(z.radius2)) : -1);
  cellUpdatesEnabled(1);
  changed(rt::sel<"zerngenInfoPtr">);
}

rt::CharString* App2::execGetZernikes() {
  DataCell* map = app_cells::find_data_cell(this, "D_PH_TST_MAT");
  if (!map || !map->respondsTo(rt::sel<"zerngenInfoPtr">)) return rt::make<rt::CharString>(kCannotGet);
  // The request has to come before the validity test, which is how a failed fit shows itself here.
  map->perform(rt::sel<"requestZernikeInfo">);
  if (!map->respondsTo(rt::sel<"zernikeInfoValid">) || !map->perform(rt::sel<"zernikeInfoValid">).integer())
    return rt::make<rt::CharString>(kNoResults);
  // The fit is in phase counts and the cells are in waves, so the factor converts in that
  // direction; zernikeFileRecords uses the opposite one.
  const double f = app2_parts::unit_factor(units().heightUnitsConverter(), kUnitQuors, kUnitWaves);
  // Copied by value, so filling the cells does not depend on the map's record staying unchanged.
  const zerngenInfo z = *static_cast<const zerngenInfo*>(map->perform(rt::sel<"zerngenInfoPtr">).ptr());
  setZernikeCells(z, f, true);
  return nullptr;
}

App2* App2::userGetZernikes() {
  return runReported([this] { return execGetZernikes(); });
}

namespace {

// Whether the test-surface map holds a valid Zernike fit.
bool zernike_fit_valid(App2* app) {
  DataCell* map = app_cells::find_data_cell(app, "D_PH_TST_MAT");
  return map && map->respondsTo(rt::sel<"zernikeInfoValid">) && map->perform(rt::sel<"zernikeInfoValid">).integer() != 0;
}

// A geometry cell of the fit, the fit made first when there is none; its refusal is not shown.
double fitted_zernike_cell(App2* app, const char* ident) {
  // The owner frees the refusal text unseen. After a refusal the line below still answers whatever
  // the cell holds, which can be the -1 of a reset.
  if (!zernike_fit_valid(app)) (void)rt::Owned<rt::CharString>(app->execGetZernikes());
  return zernikeNumberIn(app->zernikeCell(ident));
}

}  // namespace

// Makes the fit first if none is valid, this time through the reporting path. A null pointer is
// allowed and asks for the fit alone; otherwise the array needs room for kZernikeTerms doubles. A
// failed fit does not stop the copy, which then gives the current cell values.
App2* App2::getZernikeCoef(void* coefficients) {
  if (!zernike_fit_valid(this)) userGetZernikes();
  if (auto* out = static_cast<double*>(coefficients))
    for (int i = 0; i < kZernikeTerms; ++i) out[i] = zernikeNumberIn(zernikeCoefCell(i));
  return this;
}

double App2::zernikeCenterXPC() { return fitted_zernike_cell(this, "P_CENTER_X"); }
double App2::zernikeCenterYPC() { return fitted_zernike_cell(this, "P_CENTER_Y"); }
double App2::zernikeRadiusPC() { return fitted_zernike_cell(this, "P_RADIUS"); }

App2* App2::saveZernikes() {
  auto* fm = fileManager() && fileManager()->isKindOf(FileManager::staticClass())
                 ? static_cast<FileManager*>(fileManager())
                 : nullptr;
  if (!fm) return this;
  fm->setup()->confirmOverwrite(1)->notify(1)->verbose(1);
  // With the Windows dialogs the callback also receives the file type and vector letter; otherwise
  // it gets the path alone and writes the one standard format.
  const rt::Sel op = startupSettings.useWindowsDialogs ? rt::Sel(rt::sel<"saveZernikesTo:as:with:">)
                                                       : rt::Sel(rt::sel<"saveZernikesTo:">);
  fm->saveForUsing(4, this, op, getLastZernikesFilePath(), 1);
  return this;
}

App2* App2::loadZernikes() {
  auto* fm = fileManager() && fileManager()->isKindOf(FileManager::staticClass())
                 ? static_cast<FileManager*>(fileManager())
                 : nullptr;
  if (!fm) return this;
  fm->setup()->notify(1)->verbose(1);
  fm->loadForUsing(4, this, rt::sel<"loadZernikesFrom:">, nullptr, 1);
  return this;
}

// The header, window and scaled record a Zernike file is written with.
void App2::zernikeFileRecords(dfAttr* attr, windowInfo* window, zerngenInfo* z) {
  rt::Object* cvtr;
  // With data loaded the header and window are those of the measurement. Without it they are put
  // together from the setup cells, with an empty window and the time of saving, so coefficients
  // typed in by hand can be saved too.
  if (dataValid()) {
    *attr = *dfattrPtr();
    *window = cnmatPtr(0)->window;
    cvtr = units().heightUnitsConverter();
  } else {
    *attr = dfAttr{};
    attr->time_stamp = int32_t(u_time_sec());
    if (ParamCell* c = valueCellWithIdent("P_COMMENT"); c && c->respondsTo(rt::sel<"string">))
      std::snprintf(attr->comment, sizeof attr->comment, "%s", c->perform(rt::sel<"string">).str());
    attr->source = 1;
    attr->intf_scale_factor = float(zernikeNumberIn(valueCellWithIdent("P_INTF_SF")));
    attr->wavelength_in = float(zernikeNumberIn(valueCellWithIdent("P_WAVE_IN")));
    const double fNumber = zernikeNumberIn(valueCellWithIdent("P_F_NUMBER"));
    // The aperture is 1 / (2 * f-number): 2 gives 0.25. A missing or zero f-number gives 0 instead
    // of a division by zero.
    attr->num_aperture = fNumber > 0 ? float(1 / (2 * fNumber)) : 0.f;
    attr->obliquity_factor = 1;
    attr->lateral_res = float(zernikeNumberIn(valueCellWithIdent("P_CAMERA_RES")));
    ParamCell* res = valueCellWithIdent("P_PHASE_RES");
    const int32_t key = res && res->respondsTo(rt::sel<"selectionKey">) ? res->perform(rt::sel<"selectionKey">).integer() : 0;
    // Keys 0 and 1 pass through, and any other key is written as 2.
    attr->phase_res = int16_t(key == 0 ? 0 : key == 1 ? 1 : 2);
    attr->camera_width = int16_t(camera().width);
    attr->camera_height = int16_t(camera().height);
    attr->pixel_width = camera().pixelWidth;
    attr->pixel_height = camera().pixelHeight;
    attr->exit_pupil_diam = float(zernikeNumberIn(valueCellWithIdent("P_EXIT_PUPIL_DIAM")));
    *window = windowInfo{};
    cvtr = units().heightUnitsConverterI();
  }
  // Converts waves to counts on the caller's copy, so the cells keep their waves. The loop is
  // bounded by the array as well as by the record's own count.
  const double g = app2_parts::unit_factor(cvtr, kUnitWaves, kUnitQuors);
  *z = *static_cast<zerngenInfo*>(zerngenInfoPtr());
  for (int i = 0; i < z->nterms && i < kZernikeTerms; ++i) z->coef[i] *= g;
}

rt::CharString* App2::saveZernikesTo(const char* path) {
  dfAttr attr{};
  windowInfo window{};
  zerngenInfo z{};
  zernikeFileRecords(&attr, &window, &z);
  swinfo sw = softwareRecord();
  if (int err = df_write_zfr_file(path, &attr, &z, &sw, &window)) {
    // A file that was not written is never offered as the last one; the caller hears why.
    userAbortFlag = 1;
    return rt::make<rt::CharString>(errorNumToText(err));
  }
  setLastZernikesFilePathSTR(path);
  return nullptr;
}

rt::CharString* App2::saveZernikesToAsWith(const char* path, int32_t type, int32_t letter) {
  dfAttr attr{};
  windowInfo window{};
  zerngenInfo z{};
  zernikeFileRecords(&attr, &window, &z);
  swinfo sw = softwareRecord();
  const char* message = nullptr;
  int err = 0;
  // Only the low byte of the type is compared. Type 4 ignores the letter, while type 19 needs one:
  // -1 counts as an unsupported format.
  if (uint8_t(type) == 4) {
    err = df_write_zfr_file(path, &attr, &z, &sw, &window);
  } else if (uint8_t(type) == 19 && int8_t(letter) != -1) {
    // The letter is taken in either case: 'B' is written as 'b', while 'g' lies outside a to f and
    // u to z and is refused before a file is written.
    const char v = char(std::tolower(uint8_t(letter)));
    if ((v >= 'a' && v <= 'f') || (v >= 'u' && v <= 'z'))
      err = df_write_zrs_file(path, &attr, &z, &window, v);
    else
      message = kBadVector;
  } else {
    message = kZernikeUnsupported;
  }
  // A refusal found above keeps its own text; the error number is looked up only when a writer was
  // actually called and failed.
  if (!message && err) message = messageText(errorNumToMessage(err));
  if (message) {
    userAbortFlag = 1;
    return rt::make<rt::CharString>(message);
  }
  setLastZernikesFilePathSTR(path);
  return nullptr;
}

rt::CharString* App2::loadZernikesFrom(const char* path) {
  dfAttr attr{};
  zerngenInfo z{};
  swinfo sw{};
  windowInfo window{};
  if (int err = df_read_zfr_file(path, &attr, &z, &sw, &window)) {
    userAbortFlag = 1;
    return rt::make<rt::CharString>(errorNumToText(err));
  }
  // Released only after the file was read, so an unreadable file leaves the film maps in place.
  releaseFilmMaps();
  const double c = App2::countsPerFringe(attr.phase_res);
  const double w = dataValid() ? double(dfattrPtr()->wavelength_in) : zernikeNumberIn(valueCellWithIdent("P_WAVE_IN"));
  // Turns the file's counts into waves of the current wavelength w, using the scale and obliquity
  // stored in the file. With scale 0.5, obliquity 1, equal wavelengths and 4096 counts per fringe,
  // the factor is 1/8192, so 8192 counts become 1 wave.
  const double h = double(attr.intf_scale_factor) * attr.obliquity_factor * attr.wavelength_in / (c * w);
  // The centre and radius read from the file are not taken over: false sets those cells to -1.
  setZernikeCells(z, h, false);
  return nullptr;
}

swinfo App2::softwareRecord() {
  swinfo sw{};
  sw.type = 1;
  // The version is read on first need; once the branch is filled in, later calls use the stored
  // values.
  if (!programVersion.branch) readProgramVersion();
  sw.vers.maj = programVersion.major;
  sw.vers.min = programVersion.minor;
  sw.vers.bug = programVersion.bug;
  std::snprintf(sw.date, sizeof sw.date, "%s", "Fri Jul 08 09:21:41 2011");
  return sw;
}

App2* App2::setLastZernikesFilePathSTR(const char* path) {
  lastZernikes_.set(path);
  return this;
}

rt::CharString* App2::getLastZernikesFilePath() {
  return lastZernikes_.text();
}
