// Scan-data (white-light) files: the scan the acquisition module keeps after a scan written out
// with the part's texts (the module's writer is this layer's file writer), and a scan file analysed with the application's settings as if it had just been scanned,
// its height map connected and made the application's data.
#include <cstdio>
#include <cstring>
#include <string>

#include "analysis/white_light/swl_file.h"
#include "analysis/white_light/swl_process.h"
#include "analysis/flat_field.h"
#include "app/engine/app2.h"
#include "app/engine/scan_file_writer.h"
#include "app/app_cell_values.h"
#include "app/app_host.h"
#include "app/data_prompts.h"
#include "app/file_manager/file_manager.h"
#include "cells/diagnostics/environ_test_dc.h"
#include "cells/least_child_cells.h"
#include "core/errors.h"
#include "core/fs/dir_util.h"
#include "core/map/data_window.h"
#include "core/phase_connect/phase_connect.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/region/hole_fill.h"
#include "instrument/scan/scan_acquire.h"
#include "model/startup/abort_check.h"
#include "model/startup/diagnostic_options.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "runtime/char_string.h"

using app_cells::keyOf;
using app_cells::numberOf;
using app_cells::setKey;
using app_cells::setNumber;
using app_cells::setState;
using app_cells::setText;
using app_cells::stateOf;
using app_cells::textOf;

namespace {

constexpr int32_t kMsgNoScan = 832, kSwliMsgLateralCal = 679;
constexpr int32_t kFileTypeSwli = 24;
constexpr int32_t kFdaFilmsNorm = 4, kFdaFilms = 5, kFdaAntiVibration = 7, kFdaPhase1 = 20;
constexpr int16_t kFilmSurface = 301;
// The limit is exclusive: a stack of 100 frames is kept as it is, one of 101 is cut down before
// the analysis.
constexpr int kFrameStackLimit = 100;


// Null stands both for a missing file manager and for one of another class, so the cast is reached
// only after the class test. The save and load requests then end without a message.
FileManager* fileManagerOf(App* app) {
  rt::Object* fm = app->fileManager();
  return fm && fm->isKindOf(FileManager::staticClass()) ? static_cast<FileManager*>(fm) : nullptr;
}

// The answer picks the minimum-modulation cell, the characterization file check and the film
// attributes, so loadSwli and setScanAttrCells have to share this one test.
bool filmResolution(int32_t fda) { return fda == kFdaFilmsNorm || fda == kFdaFilms; }

// Copies at most N - 1 characters and adds the zero byte, so a long text is cut rather than
// refused. With an 8-byte target a 10-character text keeps 7 characters, and with most = 4 it
// keeps 4. A most beyond the array is brought back to N - 1.
template <size_t N>
void copyCut(char (&to)[N], const std::string& from, size_t most = N - 1) {
  const size_t n = std::min(from.size(), std::min(most, N - 1));
  std::memcpy(to, from.data(), n);
  to[n] = '\0';
}

// The working records of one load, released unless installed.
struct ScanWork {
  // inten takes the frames and map the phase of the analysis; connected takes the phase after
  // connection, over the window of its data. thickness and bottom stay empty unless the films mode
  // asks for them. The early returns of loadSwli rely on these owners to free what was filled so
  // far.
  AcOwner inten;
  DataOwner map, connected, thickness, bottom;
  dfAttr attr{};
};

// The check of a calibration file named in the settings: false ends the load without a message
// (the user declined to replace it, or the file to use is missing).
bool calibrationFileReady(bool generating, int32_t* generateFlag, const char* path, const char* kind,
                          bool askUser) {
  char question[600];
  // Only a calibration that is being generated can replace its file. With askUser false an
  // existing file is accepted without a question; when there is no file yet, both tests fall
  // through and the load goes on.
  if (generating && u_file_status(path)) {
    if (!askUser) return true;
    std::snprintf(question, sizeof question, " %s file %s already exists. \n Do you want to replace it? ", kind, path);
    if (data_prompts().decide(question)) return true;
    *generateFlag = 0;
    // loadSwli answers null for a declined replacement just as it does for a finished load, so the
    // abort flag is what tells the two apart.
    userAbortFlag = 1;
    return false;
  }
  // Without generation the file is an input of the analysis and has to exist. The error is shown
  // here, because the null that loadSwli then answers carries no text.
  if (!generating && !u_file_status(path)) {
    std::snprintf(question, sizeof question, " %s file %s not found. ", kind, path);
    app_host().confirmError(question);
    return false;
  }
  return true;
}

}  // namespace

// ---- saving

App2* App2::userSaveSwli() {
  // Tested before the file dialog opens, so the user does not choose a name for a scan that is not
  // there.
  if (!ac_vk_scan_data_present()) {
    errorNum(kMsgNoScan);
    userAbortFlag = 1;
    return this;
  }
  FileManager* fm = fileManagerOf(this);
  if (!fm) return this;
  fm->setup()->confirmOverwrite(1)->notify(1)->verbose(1);
  // The file manager calls back saveSwliTo: with the chosen path; the last path saved in this way
  // is offered as the suggestion.
  fm->saveForUsing(kFileTypeSwli, this, rt::sel<"saveSwliTo:">, getLastSwliFilePath(), 1);
  return this;
}

rt::CharString* App2::saveSwliTo(const char* path) {
  // Tested again, since the selector can be performed with a path without passing through
  // userSaveSwli.
  if (!ac_vk_scan_data_present()) return app2_parts::new_text(messageText(kMsgNoScan));
  // The texts are held in locals because the writer gets bare character pointers, which must stay
  // valid until it returns.
  const std::string comment = textOf(this, "P_COMMENT"), lot = textOf(this, "P_PART_LOT_NUM"),
                    part = textOf(this, "P_PART_NAME"), serial = textOf(this, "P_PART_SER_NUM");
  if (int err = ac_vk_save_scan_data(path, comment.c_str(), lot.c_str(), part.c_str(), serial.c_str()))
    return app2_parts::new_text(errorNumToText(err));
  // Reached only after a successful write, so a failed save leaves the previously remembered path
  // as the next suggestion.
  setLastSwliFilePathSTR(path);
  return nullptr;
}

rt::CharString* App2::getLastSwliFilePath() {
  return lastSwli_.text();
}

App2* App2::setLastSwliFilePathSTR(const char* path) {
  lastSwli_.set(path);
  return this;
}

// ---- loading

App2* App2::userLoadSwli() {
  FileManager* fm = fileManagerOf(this);
  if (!fm) return this;
  fm->setup()->notify(1)->verbose(1);
  // While this is set, loadSwli asks before it replaces a calibration file. It has to be set
  // before the chooser opens, since files can be loaded before the call below returns.
  userSwliLoad_ = true;
  // The own chooser loads each file the user picks until its Done, which ends the request.
  const int32_t shown =
      fm->loadForLoadSelectorDoneSelector(kFileTypeSwli, this, rt::sel<"loadSwliFrom:">, rt::sel<"userSwliLoadDone">,
                                          nullptr, 1);
  // Without an open dialog no Done can arrive to clear the flag, so it is cleared here; otherwise
  // a later scripted load would start asking questions.
  if (!shown || !fm->currentDialog()) userSwliLoadDone();
  if (!shown) userAbortFlag = 1;
  return this;
}

App2* App2::userSwliLoadDone() {
  userSwliLoad_ = false;
  return this;
}

// Hands the path to the first child of the environment test class and passes on its answer.
// Further children of that class are not tried, and null also comes back when there is no such
// child or it does not take the selector.
rt::Object* App2::loadEnvironSwliFrom(const char* path) {
  rt::OrdCltn* list = children();
  for (uint32_t i = 0; list && i < list->size(); ++i)
    if (rt::Object* c = list->at(int(i)); c->isKindOf(EnvironTestDC::staticClass()))
      return c->respondsTo(rt::sel<"analyzeSwli:">) ? c->perform(rt::sel<"analyzeSwli:">, path).obj() : nullptr;
  return nullptr;
}

// Turns a refusal text into the abort flag as well. A null answer leaves the flag as it is, so an
// abort already set during the load survives.
rt::CharString* App2::loadSwliFrom(const char* path) {
  rt::CharString* m = loadSwli(path);
  if (m) userAbortFlag = 1;
  return m;
}

// The path runs from the file's header through the settings cells and calibration checks to the
// analysis, the connection and the takeover of the results. Up to the takeover the results live in
// local records, so a refused file does not replace the connected data. The film maps are the
// exception: they are released first and are gone even if the load fails.
rt::CharString* App2::loadSwli(const char* path) {
  releaseFilmMaps();
  swliHeader header{};
  swliInfo info{};
  // A first reading for the header and info alone, with null for the other outputs. It lets the
  // checks below refuse a file before the costly analysis.
  if (int err = ac_swli_read_data_file(path, &header, nullptr, &info, nullptr, nullptr, nullptr, nullptr, nullptr))
    return app2_parts::new_text(errorNumToText(err));
  // A file without lateral resolution is refused only when the application says it requires the
  // calibration. One that does not answer the selector loads the file anyway.
  if (info.lateral_res == 0 && respondsTo(rt::sel<"lateralCalRequired">) &&
      perform(rt::sel<"lateralCalRequired">).integer())
    return app2_parts::new_text(messageText(kSwliMsgLateralCal));
  std::string parmFile = textOf(this, "P_LOAD_SWLI_PARM_FILE");
  // A longer name is cut, not refused: 25 characters become the first 20.
  if (parmFile.size() > 20) parmFile.resize(20);

  // The analysis's settings from the cells.
  swliLoadParms parms{};
  fdaParms& an = parms.fda;
  const int32_t fda = keyOf(this, "P_FDA_RES");
  const bool films = filmResolution(fda);
  const uint32_t diag = startupSettings.diagnosticOptions;
  an.fdaType = fda;
  an.QuorRes = keyOf(this, "P_PHASE_RES");
  an.noise_thresh = float(numberOf(this, "P_FDA_NOISE_THRESH"));
  // A negative key is passed to the analysis as 0. setScanAttrCells therefore reads the cell again
  // to show the user's own choice.
  an.norm_pre_filter = std::max(0, int(keyOf(this, "P_FDA_PREFILTER_MODE")));
  an.min_mod_pct = float(numberOf(this, films ? "P_FILMS_MIN_MOD" : "P_MIN_MOD_PCT"));
  an.saveState = diag & kDiagSaveFda ? 1 : 0;
  parms.connect = connectParmsFromCells();
  // Overrides the resolution from the connection cells, so the connection counts phase in the same
  // resolution as the analysis that made the map.
  parms.connect.phase_res = uint8_t(an.QuorRes);
  parms.connect.ref_mask = nullptr;
  swli_connection_to_fda(&parms);
  parms.disp_corr = stateOf(this, "P_FDA_DISP_CORR");
  an.fdaOptions = stateOf(this, "P_FDA_USE_ALL_BINS") & 1 ? kFdaOptAllBins : 0;
  parms.remove_fringes = uint8_t(stateOf(this, "P_REMOVE_FRINGES"));
  an.fringe_remove_mode = stateOf(this, "P_REMOVE_FRINGES_MODE");
  an.fringe_remove_cnt = keyOf(this, "P_REMOVE_FRINGES_COUNT");
  an.intensityLocationPercent = 50;
  parms.mask_ac_mat = 1;
  filmSettingsFromCells(&parms);
  an.gen_system_char = sysCharGenerating_;
  copyCut(an.system_char_file, textOf(this, "P_FILMS_SYS_CHAR_FILE_NAME"));
  an.gen_phase_correction = antiVibCalGenerating_;
  copyCut(an.phase_correction_file, textOf(this, "P_ANTI_VIBRATION_CAL_FILE_NAME"));

  // Compared only while the ratio filter is on. A minimum of 0.8 with a maximum of 0.5 is refused;
  // equal limits pass.
  if (parms.refl_ratio_filter && parms.min_refl_ratio > parms.max_refl_ratio)
    return app2_parts::new_text(" Error. Films min reflectivity ratio is greater than films max reflectivity ratio ");
  // A script replaces a calibration file without asking; the user is asked.
  if (fda == kFdaAntiVibration &&
      !calibrationFileReady(antiVibCalGenerating_, &an.gen_phase_correction, an.phase_correction_file,
                            "Anti-vibration calibration", userSwliLoad_))
    return nullptr;
  ScanWork work;
  if (films) {
    const int32_t mode = parms.films_mode;
    // Modes 3 to 5 get a thickness and a bottom map of the full camera size, for example 640 by
    // 480 from the origin. In other modes both pointers stay null.
    if (mode >= 3 && mode <= 5) {
      const windowInfo cameraWindow{0, 0, int16_t(info.camera_width), int16_t(info.camera_height)};
      for (DataOwner* film : {&work.thickness, &work.bottom})
        if (int err = film->alloc(cameraWindow, -1)) return app2_parts::new_text(errorNumToText(err));
      // The settings only borrow these records. Once adoptFilmMaps has run, the pointers lead to
      // emptied records and must not be used to reach the maps.
      an.thickMat = &work.thickness.m;
      an.bottomMat = &work.bottom.m;
    }
    if (!calibrationFileReady(sysCharGenerating_, &an.gen_system_char, an.system_char_file,
                              "System characterization", userSwliLoad_))
      return nullptr;
  }
  // A large frame stack gives its memory back before the analysis needs it.
  if (acmat* frames = acmatPtr(0); frames->matrix && frames->n_frames > kFrameStackLimit) {
    // The window is saved across the free and put back, so the single frame allocated next covers
    // the same area. From here on a failed load leaves that one frame filled with 0xFFFF in place
    // of the old stack.
    const windowInfo w = frames->window;
    dm_free_ac(frames);
    frames->window = w;
    frames->n_frames = 1;
    if (dm_alloc_ac(frames)) return nullptr;
    std::fill(frames->matrix, frames->matrix + frames->size, uint16_t(0xFFFF));
  }

  // The analysis.
  rt::Object* editor = windows().maskEditor;
  // The acquisition mask is optional: without a mask editor, or with one that does not offer it,
  // the analysis gets null.
  const mask* acqMask = editor && editor->respondsTo(rt::sel<"acquisitionMask">)
                            ? static_cast<const mask*>(editor->perform(rt::sel<"acquisitionMask">).ptr())
                            : nullptr;
  // A text written by the analysis goes before the general text of its error number, which is used
  // only when this stays empty.
  char why[512] = "";
  if (int err = ac_load_and_process_swli(path, parmFile.c_str(), &parms, acqMask, &work.inten.m, &work.map.m,
                                         &work.attr, why, sizeof why))
    return app2_parts::new_text(*why ? why : errorNumToText(err));

  // The connection of the answered map over the window of its data.
  windowInfo dataWindow{};
  // The connected map covers just the window that holds data, while the region map below is sized
  // to the whole window of the unconnected map.
  if (int err = mt_find_data_window(&work.map.m, &work.map.m.window, &dataWindow)) return app2_parts::new_text(errorNumToText(err));
  if (int err = work.connected.alloc(dataWindow)) return app2_parts::new_text(errorNumToText(err));
  regionList* list = nullptr;
  shortmat* regions = nullptr;
  regionRecords(&list, &regions);
  if (regions)
    if (int err = dm_resize_short(regions, &work.map.m.window, 1)) return finishLoad(path, nullptr, 0, err, LoadKind::kScan);
  const bool autoFill = stateOf(this, "P_AUTO_DATA_FILL", true);
  // Set after the analysis, which receives work.attr as an output and could overwrite an earlier
  // value.
  work.attr.setup_type = int16_t(keyOf(this, "P_SETUP_TYPE"));
  if (diag & kDiagMinArea) parms.connect.min_area_pixels = 1;
  // The two ways differ in more than the routine. phaseConnect answers a message number and
  // ac_connect_phase an error number, so their texts come from different lookups. Holes are filled
  // after the connection here, but before it in the other branch. A failed fill is ignored in
  // both, and the load goes on.
  if (fda == kFdaPhase1) {
    // The application's own connection, as a measurement of the family connects.
    if (int32_t msg = phaseConnect(nullptr, 0, &work.map.m, &work.connected.m, &parms.connect, list, regions))
      return app2_parts::new_text(messageText(msg));
    if (autoFill) (void)mt_fill_single_holes(&work.connected.m);
  } else {
    if (autoFill) (void)mt_fill_single_holes(&work.map.m);
    if (int err = ac_connect_phase(&work.map.m, &work.connected.m, &parms.connect, list, regions))
      return app2_parts::new_text(errorNumToText(err));
  }
  // Done only after the connection has succeeded, so a file refused earlier leaves the
  // instrument's client list alone.
  if (rt::Object* hw = instrumentLink().hardware(); hw && hw->respondsTo(rt::sel<"removeClientApp:">))
    hw->perform(rt::sel<"removeClientApp:">, static_cast<rt::Object*>(this));

  // The results become the application's.
  *dfattrPtr() = work.attr;
  // The old frames are freed before the record is overwritten, or their memory would be lost.
  // release() then hands over the new ones, so the destructor of work does not free what the
  // application now holds; the connected map below follows the same order.
  acmat* frames = acmatPtr(0);
  dm_free_ac(frames);
  *frames = work.inten.release();
  datamat* data = cnmatPtr(0);
  dm_free_data(data);
  *data = work.connected.release();
  if (films) {
    // Must follow the copy of work.attr above, which would otherwise wipe out the surface type and
    // film attributes set by these two calls.
    adoptFilmMaps(&work.thickness.m, &work.bottom.m);
    filmAttrsFromCells(dfattrPtr(), an.system_char_file);
  }
  mapValid(kFilmThickness, 0)->mapValid(kFilmBottomSurf, 0);
  // The state of a freshly analysed measurement from a file, then its conditions and cells.
  beginLoad(path);
  // Lends the two locals to flattenLoadedScan and setScanAttrCells for the length of finishLoad.
  // They are set to null right after it, because they would dangle once this method returns.
  scanParms_ = &parms;
  scanInfo_ = &info;
  rt::CharString* answer = finishLoad(path, nullptr, 0, 0, LoadKind::kScan);
  scanParms_ = nullptr;
  scanInfo_ = nullptr;
  return answer;
}

// Null means either that flattening is switched off or that it succeeded; a text means it was
// refused. It depends on the parameters and info lent by loadSwli, so it belongs inside that load.
rt::CharString* App2::flattenLoadedScan() {
  if (!stateOf(this, "P_INTENS_FIELD_FLAT")) return nullptr;
  rt::CharString* m = readIntensityFieldFlatFiles();
  acmat* frames = acmatPtr(0);
  // The check runs before any frame is changed, so flat-field files that do not fit leave the
  // frames as they were.
  if (!m) m = checkIntensityFieldFlatSWLIFileParams(frames, dfattrPtr(), scanInfo_, scanParms_);
  if (m) return m;
  if (int err = flattenFrames(frames)) return app2_parts::new_text(errorNumToText(err));
  dfAttr& a = *dfattrPtr();
  // Marked only after the frames were flattened, so the attributes do not claim a correction that
  // failed.
  a.intens_field_flat = 1;
  char name[kFieldFlatNameBytes];
  // Each name becomes a string of its own before it is copied, which is why both calls can share
  // one buffer.
  copyCut(a.intens_dark_ref_file, getFieldFlatIDRFileName(name), 41);
  copyCut(a.intens_sys_err_file, getFieldFlatISEFileName(name), 41);
  return nullptr;
}

// Moves both maps by copying the records and then emptying the sources, so exactly one side frees
// each matrix. The previous maps are released first. In a films mode without these maps the
// sources are already empty, and the ownership mark becomes 0.
void App2::adoptFilmMaps(datamat* thickness, datamat* bottom) {
  releaseFilmMaps();
  auto* mine = static_cast<datamat*>(measurement().filmThicknessPtr());
  auto* mineBottom = static_cast<datamat*>(measurement().bottomSurfacePtr());
  *mine = *thickness;
  *mineBottom = *bottom;
  *static_cast<windowInfo*>(measurement().filmThicknessWindowInfoPtr()) = thickness->window;
  *static_cast<windowInfo*>(measurement().filmBottomSurfWindowInfoPtr()) = bottom->window;
  filmMapsOwned(mine->matrix || mineBottom->matrix ? 1 : 0);
  *thickness = datamat{};
  *bottom = datamat{};
  dfattrPtr()->surface_type = kFilmSurface;
}

void App2::filmAttrsFromCells(dfAttr* attr, const char* sysCharFile) {
  dfAttr& a = *attr;
  a.surface_type = kFilmSurface;
  a.films_mode = int16_t(keyOf(this, "P_FILMS_MODE"));
  a.films_btm_top_refl_ratio_filter = int16_t(stateOf(this, "P_BOTTOM_TOP_REFLECTIVITY_RATIO_FILTER"));
  a.films_coherence_obliquity_correction = float(numberOf(this, "P_FILMS_COHERENCE_OBLIQUITY_CORRECTION"));
  a.films_index_of_refraction = float(numberOf(this, "P_FILMS_INDEX_OF_REFRACTION"));
  a.films_min_mod = float(numberOf(this, "P_FILMS_MIN_MOD"));
  a.films_min_thickness = float(numberOf(this, "P_FILMS_MIN_THICKNESS"));
  a.films_max_thickness = float(numberOf(this, "P_FILMS_MAX_THICKNESS"));
  a.films_min_refl_ratio = float(numberOf(this, "P_FILMS_MIN_REFL_RATIO"));
  a.films_max_refl_ratio = float(numberOf(this, "P_FILMS_MAX_REFL_RATIO"));
  a.merit_mode = int16_t(keyOf(this, "P_MERIT_MODE"));
  a.films_high2g_processing = int16_t(stateOf(this, "P_FILMS_HIGH2G_PROCESSING"));
  a.films_fringe_remove_pct = float(numberOf(this, "P_FILMS_FRINGE_REMOVE"));
  // At most 27 characters of the name are kept; a null name is stored as an empty text.
  copyCut(a.films_sys_char_file, sysCharFile ? sysCharFile : "", 27);
}

// Shows the settings the analysis really used, which is why it reads the lent parameters and does
// nothing outside a scan load. Film cells and the anti-vibration cell are filled only for their
// own analysis types, so other types leave them unchanged.
void App2::setScanAttrCells() {
  if (!scanParms_) return;
  const swliLoadParms& p = *scanParms_;
  const fdaParms& f = p.fda;
  setKey(this, "A_FDA_PREFILTER_MODE", keyOf(this, "P_FDA_PREFILTER_MODE"));
  setState(this, "A_REMOVE_FRINGES_MODE", f.fringe_remove_mode != 0);
  setKey(this, "A_REMOVE_FRINGES_COUNT", f.fringe_remove_cnt);
  setState(this, "A_FDA_DISP_CORR", p.disp_corr != 0);
  setState(this, "A_FDA_USE_ALL_BINS", (f.fdaOptions & kFdaOptAllBins) != 0);
  setNumber(this, "A_FDA_SAT_PTS", f.satCount);
  if (filmResolution(f.fdaType)) {
    setKey(this, "A_FILMS_MODE", p.films_mode);
    setKey(this, "A_MERIT_MODE", f.meritMethod);
    setText(this, "A_FILMS_SYS_CHAR_FILE_NAME", f.system_char_file);
    setNumber(this, "A_FILMS_COHERENCE_OBLIQUITY_CORRECTION", f.obliquityCorrection);
    setNumber(this, "A_FILMS_INDEX_OF_REFRACTION", f.refractionIndex);
    setNumber(this, "A_FILMS_MIN_MOD", f.min_mod_pct);
    setState(this, "A_BOTTOM_TOP_REFLECTIVITY_RATIO_FILTER", p.refl_ratio_filter != 0);
    // The attribute carries the parameter's ident: only its path tells it apart.
    if (rt::Object* high2g = lookupCell("APP/A_FILMS_MNU/P_FILMS_HIGH2G_PROCESSING");
        high2g && high2g->respondsTo(rt::sel<"state:">))
      high2g->perform(rt::sel<"state:">, int32_t(stateOf(this, "P_FILMS_HIGH2G_PROCESSING")));
    setNumber(this, "A_FILMS_FRINGE_REMOVE", p.film_fringe_remove_pct);
    setNumber(this, "A_FILMS_MIN_REFL_RATIO", p.min_refl_ratio);
    setNumber(this, "A_FILMS_MAX_REFL_RATIO", p.max_refl_ratio);
    setNumber(this, "A_FILMS_MIN_THICKNESS", numberOf(this, "P_FILMS_MIN_THICKNESS"));
    setNumber(this, "A_FILMS_MAX_THICKNESS", numberOf(this, "P_FILMS_MAX_THICKNESS"));
  } else if (f.fdaType == kFdaAntiVibration) {
    setText(this, "A_FILMS_ANTI_VIBRATION_CAL_FILE_NAME", f.phase_correction_file);
  }
}

int app_write_scan_file(const char* path, const uint8_t* sw, const swliScanHeader* hdr, const fbmat* frames,
                        const datamat* pfn, const shortmat* contrast, const mask* msk, const shortmat* region) {
  // The software record arrives as plain bytes. The assertion stops the build if the two sizes
  // drift apart, and the copy avoids reading a record through a pointer that may not be aligned
  // for it.
  static_assert(sizeof(swinfo) == kSwInfoBytes);
  swinfo id{};
  std::memcpy(&id, sw, sizeof id);
  // Starts zeroed, so a field that is not copied below reaches the file as 0.
  swliInfo info{};
  info.source = hdr->source;
  info.sys_type = hdr->sys_type, info.sys_board = hdr->sys_board, info.sys_serial = hdr->sys_serial;
  info.inst_id = hdr->inst_id;
  info.time_stamp = int32_t(hdr->time_stamp);
  info.camera_width = hdr->camera_width, info.camera_height = hdr->camera_height;
  info.pixel_width = hdr->pixel_width, info.pixel_height = hdr->pixel_height, info.lateral_res = hdr->lateral_res;
  info.obj_mag = hdr->obj_mag;
  // The four texts are read up to their zero byte and cut to the size of the target, so the source
  // must be terminated.
  copyCut(info.lot_num, hdr->lot_num);
  copyCut(info.part_num, hdr->part_num);
  copyCut(info.part_ser_num, hdr->part_ser_num);
  copyCut(info.comment, hdr->comment);
  info.wavelength_mean = hdr->wavelength_mean, info.wavelength_band = hdr->wavelength_band;
  info.intf_scale_factor = hdr->intf_scale_factor;
  info.sign = hdr->sign;
  info.scan_length = hdr->scan_length;
  info.motor_scan = hdr->motor_scan, info.n_frames = hdr->n_frames;
  info.fringes_per_frame = hdr->fringes_per_frame, info.pifoc_gain = hdr->pifoc_gain;
  info.ramp_scan_cal = hdr->ramp_scan_cal, info.sys_scan_cal = hdr->sys_scan_cal;
  info.slow_ramp_scaler = hdr->slow_ramp_scaler, info.light_level_pct = hdr->light_level_pct;
  info.num_disper = hdr->num_disper;
  return ac_swli_write_data_file(path, &id, &info, frames, pfn, contrast, msk, region);
}
