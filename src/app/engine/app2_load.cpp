// Loading data files into the engine's slots: read and checked first, so that a file refused
// leaves the application as it was; then distributed by surface type, the recorded conditions
// copied into the attribute cells, and the cells brought up to date as if just measured.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "analysis/kernels/fiducial_registration.h"
#include "analysis/white_light/fda_parms.h"
#include "analysis/texture/maps/data_attr_check.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "app/engine/app2.h"
#include "app/engine/data_sets.h"
#include "app/app_cell_search.h"
#include "app/file_manager/file_manager.h"
#include "app/script/app_script_runners.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/matrix_arith.h"
#include "core/phase_connect/phase_connect.h"
#include "core/record_alloc.h"
#include "core/system/timer.h"
#include "files/data_file/ascii_file.h"
#include "files/data_file/cvg_file.h"
#include "files/data_file/data_file.h"
#include "files/file_types.h"
#include "files/data_file/sdf_file.h"
#include "files/data_file/surface_types.h"
#include "files/data_file/xyz_file.h"
#include "model/cells/param_cell.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "results/numeric/limits_status_mgr.h"
#include "results/numeric/process_dc.h"

namespace {

constexpr int32_t kMsgCannotOpen = 232;
constexpr const char* kUnsupported = " Unsupported data format. ";
constexpr const char* kInvalidAttributes = " Invalid attribute information in data file. \n %s ";
constexpr const char* kLateralCalRequired = " Lateral calibration required. ";
constexpr const char* kInvalidParameter = " Error. Invalid Parameter. ";
constexpr const char* kOutOfLimits = " Some result is out of limits. ";


// Reads the file by its kind (by its content with the system dialogs, under a script or in a
// script's loaddata, else as binary data); 0 or a library error, or -1 (cannot open) / -2 (unsupported).
int readSets(const char* path, DataSets& s) {
  const bool byType = startupSettings.useWindowsDialogs || scriptRunning || scriptLoadingData;
  const int type = byType ? FileManager::getFileTypeForPathSTR(path) : ftype::kData;
  switch (type) {
    case -1: return -1;
    case ftype::kData: {
      int64_t offsets[App::kSlots] = {};
      const int err = df_r_mult_bin_dataset(path, App::kSlots, &s.count, offsets, s.sw, s.attr, s.ac.data(), s.cn.data());
      return err;
    }
    case ftype::kAscii: s.count = 1; return df_read_ascii_file(path, &s.sw[0], &s.attr[0], &s.ac[0], &s.cn[0]);
    case ftype::kCvg: s.count = 1; return df_read_cvg_file(path, &s.attr[0], &s.cn[0], &s.sw[0]);
    case ftype::kSdf: s.count = 1; return df_read_sdf_file(path, &s.sw[0], &s.attr[0], &s.ac[0], &s.cn[0]);
    case ftype::kXyz: s.count = 1; return df_read_xyz_file(path, &s.sw[0], &s.attr[0], &s.ac[0], &s.cn[0]);
    default: return -2;
  }
}

void moveMap(datamat& to, datamat from) {
  dm_free_data(&to);
  to = from;
}

void moveFrames(acmat& to, acmat from) {
  dm_free_ac(&to);
  to = from;
}

// Counts per fringe of a phase resolution code.

}  // namespace

int32_t App2::slotOfSurfaceType(int16_t type) { return df_surf_type_slot(dfSurfTypeTable, type); }

bool App2::isKnownSurfaceType(int16_t type) { return df_surf_type_row(dfSurfTypeTable, type) != nullptr; }

int32_t App2::slotOfIntensitySurfaceType(int16_t type) { return df_surf_type_slot(dfAcSurfTypeTable, type); }

const dfSurfTypeRow* App2::rowOfLoadedSet(dfAttr* attr, bool, bool) {
  return df_surf_type_row(dfSurfTypeTable, attr->surface_type);
}

App2* App2::freeAcMatsOnLoad() {
  for (int i = 0; i < kSlots; ++i) dm_free_ac(acmatPtr(i));
  return this;
}

App2* App2::freeCnMatsOnLoad() {
  // Film maps that share a slot's storage let go of it first.
  releaseFilmMaps();
  for (int i = 0; i < kSlots; ++i) dm_free_data(cnmatPtr(i));
  return this;
}

int32_t App2::supportsMultiData() {
  appFeatures* f = appFeaturesPtr();
  // The film analysis keeps its thickness and bottom surface in slots of their own.
  return f ? f->filmsFeature : 0;
}

rt::CharString* App2::loadDataMultiFromOption(const char* path, int32_t) {
  DataSets sets;
  const int err = readSets(path, sets);
  if (err == -1) return app2_parts::new_text(messageText(kMsgCannotOpen));
  if (err == -2) return app2_parts::new_text(kUnsupported);
  if (err) return app2_parts::new_text(errorNumToText(err));
  char reason[256] = "";
  if (check_data_attrs_multi(sets.attr, sets.ac.data(), sets.cn.data(), 0, sets.count, nullptr, reason)) {
    char msg[512];
    std::snprintf(msg, sizeof msg, kInvalidAttributes, reason);
    return app2_parts::new_text(msg);
  }
  if (sets.count > 0 && sets.attr[0].lateral_res == 0 && respondsTo(rt::sel<"lateralCalRequired">) &&
      perform(rt::sel<"lateralCalRequired">).integer())
    return app2_parts::new_text(kLateralCalRequired);

  // The file is good: from here the application's old data are given up.
  // (The acquisition settings record belongs to the measurement engine's acquisition, which
  // clears it when it is built; the base holds none.)
  if (rt::Object* hw = instrumentLink().hardware(); hw && hw->respondsTo(rt::sel<"removeClientApp:">))
    hw->perform(rt::sel<"removeClientApp:">, static_cast<rt::Object*>(this));
  freeAcMatsOnLoad();
  freeCnMatsOnLoad();
  if (doesntSupportMultiData()) {
    if (sets.count > 0) {
      moveMap(*cnmatPtr(0), sets.cn.release(0));
      moveFrames(*acmatPtr(0), sets.ac.release(0));
      *dfattrPtr() = sets.attr[0];
    }
    return nullptr;
  }
  auto* attrs = static_cast<dfAttr**>(measurement().getDfAttrPtrArrayAddr());
  for (int i = 0; i < sets.count; ++i) {
    const dfSurfTypeRow* row = rowOfLoadedSet(&sets.attr[i], sets.cn[i].matrix != nullptr, sets.ac[i].matrix != nullptr);
    const int32_t slot = row ? row->slot : -1;
    if (!row) {
      tb_printf("Unknown surfaceType %d\n", int(sets.attr[i].surface_type));
    } else if (slot < 0 || slot >= kSlots) {
      tb_printf("Invalid arrayIndex %d\n", int(slot));
    } else {
      if (sets.cn[i].matrix) moveMap(*cnmatPtr(slot), sets.cn.release(i));
      if (sets.ac[i].matrix) moveFrames(*acmatPtr(slot), sets.ac.release(i));
      *attrs[slot] = sets.attr[i];
      continue;
    }
    freeAcMatsOnLoad();
    freeCnMatsOnLoad();
    for (int k = 0; k < kSlots; ++k) {
      setCnMatValidIndex(0, k);
      measurement().setAcMatValidIndex(0, k);
    }
    return app2_parts::new_text(kInvalidParameter);
  }
  return nullptr;
}

// Steps shared by both loads once the file is in the slots; null when the load goes on.
rt::CharString* App2::beginLoad(const char*) {
  dm_free_data(static_cast<datamat*>(measurement().modMatPtr()));
  dm_free_data(static_cast<datamat*>(measurement().stdDevMatPtr()));
  mapValid(kModMap, 0)->mapValid(kStdDevMap, 0);
  setAttrCameraParams();
  cameraContext(1);
  liveData(0);
  for (int i = 0; i < kSlots; ++i) {
    setCnMatValidIndex(0, i);
    measurement().setAcMatValidIndex(0, i);
  }
  for (rt::Object* o : {windows().calibrator, windows().maskEditor})
    if (o && o->respondsTo(rt::sel<"newContext">)) o->perform(rt::sel<"newContext">);
  setPhaseContextNotify(0);
  reset(kResetKeepAttributes);
  resetAttributes();
  // Without data in slot 0, its header describes the first slot that has some.
  if (!cnmatPtr(0)->matrix && !acmatPtr(0)->matrix) {
    auto* attrs = static_cast<dfAttr**>(measurement().getDfAttrPtrArrayAddr());
    for (int i = 1; i < kSlots; ++i)
      if (cnmatPtr(i)->matrix || acmatPtr(i)->matrix) {
        *dfattrPtr() = *attrs[i];
        break;
      }
  }
  return nullptr;
}

namespace {

// The key of a selection cell, -1 without the cell.
int32_t load_key_of(App* app, const char* ident) {
  ParamCell* c = app->cellWithIdent(ident);
  return c && c->respondsTo(rt::sel<"selectionKey">) ? int32_t(c->perform(rt::sel<"selectionKey">).integer()) : -1;
}

bool answersYes(App* app, rt::Sel question) {
  return app->respondsTo(question) && app->perform(question).integer() != 0;
}

}  // namespace

int32_t App2::reprocessSnapFringe() {
  constexpr int32_t kOn = 1;
  if (load_key_of(this, "P_EFI_RUN_ONLOAD") != kOn) return 0;
  acmat* frames = acmatPtr(0);
  datamat* map = cnmatPtr(0);
  datamat scratch{};
  int32_t messageNum = 0;
  const int32_t done = processEFI(nullptr, &frames->window, frames, &scratch, map, nullptr, nullptr, &messageNum);
  dm_free_data(&scratch);
  if (done < 0) {
    // A file without its frame cannot be made into the map again: the map it holds stays.
    tb_printf("No Snapfringe processing in %s: the file's map is kept\n", name());
    return 0;
  }
  if (done == 0 && map->matrix) std::fill(map->matrix, map->matrix + map->size, kNoData);
  return messageNum;
}

void App2::regionRecords(regionList** list, shortmat** regions) {
  *list = answersYes(this, rt::sel<"regionListRequired">) && respondsTo(rt::sel<"regionListPtr">)
              ? static_cast<regionList*>(perform(rt::sel<"regionListPtr">).ptr())
              : nullptr;
  *regions = answersYes(this, rt::sel<"regionMapRequired">) && respondsTo(rt::sel<"regionMapPtr">)
                 ? static_cast<shortmat*>(perform(rt::sel<"regionMapPtr">).ptr())
                 : nullptr;
}

int App2::findRegions(regionList* list, shortmat* regions, int32_t order) {
  datamat* map = cnmatPtr(0);
  if (regions)
    if (int err = dm_resize_short(regions, &map->window, 1)) return err;
  if (!list && !regions) return 0;
  return cn_find_regions_min7(map, uint8_t(order), list, regions);
}

int32_t App2::findLoadedRegions(int32_t* messageNum, bool find) {
  datamat* map = cnmatPtr(0);
  if (!map->matrix) return 0;
  regionList* list = nullptr;
  shortmat* regions = nullptr;
  regionRecords(&list, &regions);
  if (find)
    if (int err = findRegions(list, regions, dfattrPtr()->connect_order)) return err;
  if (list && (*messageNum = regionListMessage()) != 0) return 0;
  return pv_peakval(map, &map->window, static_cast<peakvalInfo*>(peakvalInfoPtr()));
}

rt::CharString* App2::finishLoad(const char* path, rt::CharString* message, int32_t messageNum, int32_t libErr,
                                 LoadKind kind) {
  const bool subtracting = kind == LoadKind::kSubtract, scan = kind == LoadKind::kScan;
  // A failure before the header's conditions are taken goes straight to the completion; the
  // message number of the Snapfringe processing lets the load go on and is answered at its end.
  bool stopped = message || libErr;
  if (!stopped) {
    const dfAttr& a = *dfattrPtr();
    setTimeStamp(double(a.time_stamp));
    lateralRes(a.lateral_res > 0 && std::isfinite(a.lateral_res) ? a.lateral_res : 0);
    removeFringes(a.rem_fringes);
    // The loaded data answer for their own conditions, not for the last measurement's: the
    // analysis and scripts ask the application for these.
    AcqContext& cx = acqContext_;
    cx.intfScaleFactor = a.intf_scale_factor;
    setWavelengthInMemberVar(a.wavelength_in);
    cx.numericAperture = a.num_aperture;
    cx.exitPupilDiam = a.exit_pupil_diam;
    cx.refractiveIndex = a.refractive_index;
    cx.obliquity = a.obliquity_factor;
    cx.lateralRes = lateralRes();
    cx.partThickness = a.part_thickness;
    cx.setupType = a.setup_type;  // a scan's is the settings', written into its record
    cx.phaseResKey = cx.phaseResIndex = a.phase_res == 0 ? 0 : a.phase_res == 1 ? 1 : 2;
    if (ParamCell* id = cellWithIdent("P_MEASUREMENT_ID"); id && id->respondsTo(rt::sel<"number">))
      measurementId_ = int32_t(id->perform(rt::sel<"number">).dbl());
    int32_t regionNum = 0;
    // A scan's connection found its regions already.
    libErr = findLoadedRegions(&regionNum, !scan);
    if (regionNum) messageNum = regionNum;
    stopped = libErr || regionNum;
  }
  if (!stopped) {
    auto* attrs = static_cast<dfAttr**>(measurement().getDfAttrPtrArrayAddr());
    for (int i = 0; i < kSlots; ++i) {
      setCnMatValidIndex(cnmatPtr(i)->matrix ? 1 : 0, i);
      measurement().setAcMatValidIndex(acmatPtr(i)->matrix ? 1 : 0, i);
      // A film's thickness and bottom surface are shown from the slots they were loaded into.
      if (subtracting || scan) continue;
      constexpr int16_t kFilmThicknessSurface = 302, kFilmBottomSurface = 303;
      const int16_t surface = attrs[i]->surface_type;
      if (surface != kFilmThicknessSurface && surface != kFilmBottomSurface) continue;
      const bool thickness = surface == kFilmThicknessSurface;
      auto* film = static_cast<datamat*>(thickness ? measurement().filmThicknessPtr() : measurement().bottomSurfacePtr());
      *film = *cnmatPtr(i);
      *static_cast<windowInfo*>(thickness ? measurement().filmThicknessWindowInfoPtr() : measurement().filmBottomSurfWindowInfoPtr()) =
          cnmatPtr(i)->window;
    }
    mapValid(kFilmThickness, static_cast<datamat*>(measurement().filmThicknessPtr())->matrix ? 1 : 0);
    mapValid(kFilmBottomSurf, static_cast<datamat*>(measurement().bottomSurfacePtr())->matrix ? 1 : 0);
    // The loaded maps are the application's data now: nothing about them is out of date.
    setDataStale(0);
    const double loadedAt = u_time_sec();
    resetAttributes();
    setCell("A_CAMERA_SIZE_X", rt::sel<"number:">, camera().width);
    setCell("A_CAMERA_SIZE_Y", rt::sel<"number:">, camera().height);
    setCell("A_MEASUREMENT_ID", rt::sel<"number:">, measurementId_);
    setCell("A_TIME", rt::sel<"time:">, double(dfattrPtr()->time_stamp));
    if (kind == LoadKind::kData) setCell("A_EFI_RUN_ONLOAD", rt::sel<"selectionKey:">, load_key_of(this, "P_EFI_RUN_ONLOAD"));
    if (scan) setScanAttrCells();
    setAttrCellsFromDfAttr(dfattrPtr());
    // Heights are converted with the file's conditions from now on: the phase contexts follow the
    // attribute cells that hold them.
    bindDataPhaseContext(true);
    copyAttrFidsToEditor(dfattrPtr());
    // A gauge shows the dispersion table the scan's analysis used in its diagnostic cells.
    if (scan && scanParms_ && respondsTo(rt::sel<"setDiagnosticAttrsFromFda:">))
      perform(rt::sel<"setDiagnosticAttrsFromFda:">, rt::Value::record(const_cast<fdaParms*>(&scanParms_->fda), 0));
    if (rt::Object* dyn = dynamicMgr(); dyn && dyn->respondsTo(rt::sel<"setAttrCellsFromLoad">))
      dyn->perform(rt::sel<"setAttrCellsFromLoad">);
    if (scan)
      setLastSwliFilePathSTR(path);
    else
      setLastDataFilePathSTR(path);
    setTimeStamp(loadedAt);
    if (scan && !message) message = flattenLoadedScan();
  }
  // Completion: a failure found after the read has its own words, never an empty message.
  if (!message && messageNum) message = app2_parts::new_text(messageText(messageNum));
  if (!message && libErr) message = app2_parts::new_text(errorNumToText(libErr));
  if (message) userAbortFlag = 1;
  if (userAbortFlag) resetAttributes();
  setPhaseContextNotify(1);
  if (!userAbortFlag) {
    updateAfterLoadOrGenerate();
    if (userAbortFlag && !(errorReportMode() & 1) && !message) {
      const char* why = errorMessageSTR();
      if (why && *why) message = app2_parts::new_text(why);
    }
  }
  if (userAbortFlag) {
    rt::OrdCltn* list = children();
    for (uint32_t i = 0; list && i < list->size(); ++i)
      if (rt::Object* c = list->at(int(i)); c->isKindOf(DataCell::staticClass())) static_cast<DataCell*>(c)->resetAll(1);
  }
  if (!userAbortFlag && !message) {
    ParamCell* limitsError = cellWithIdent("P_LIMITS_ERROR");
    auto* m = limitsStatusMgr() && limitsStatusMgr()->isKindOf(LimitsStatusMgr::staticClass())
                  ? static_cast<LimitsStatusMgr*>(limitsStatusMgr())
                  : nullptr;
    if (limitsError && limitsError->respondsTo(rt::sel<"state">) && limitsError->perform(rt::sel<"state">).integer() &&
        m && m->outOfLimits())
      message = app2_parts::new_text(kOutOfLimits);
  }
  if (!scan && startupSettings.useWindowsDialogs && !userAbortFlag && !message && !avgLoadInProgress()) {
    if (auto* p = static_cast<ProcessDC*>(processDC()); p && p->autoStore() == 2) p->accumulate();
    loadingData(1);
    doReports();
    loadingData(0);
  }
  if (message) userAbortFlag = 1;
  return message;
}

rt::CharString* App2::loadDataFrom(const char* path) {
  clearAcqParms();
  if (rt::CharString* m = loadDataMultiFromOption(path, 0)) {
    userAbortFlag = 1;
    return m;
  }
  beginLoad(path);
  const int32_t snapFringeNum = reprocessSnapFringe();
  return finishLoad(path, nullptr, snapFringeNum, 0, LoadKind::kData);
}

rt::CharString* App2::loadDataFromSubtractDataSubtractAttr(const char* path, datamat* ref, dfAttr* refAttr) {
  clearAcqParms();
  if (rt::CharString* m = loadDataMultiFromOption(path, 0)) {
    userAbortFlag = 1;
    return m;
  }
  beginLoad(path);
  char msg[512] = "";
  auto fail = [&](const char* t) { return finishLoad(path, app2_parts::new_text(t), 0, 0, LoadKind::kSubtract); };
  int n = 0;
  bool similarity = true;
  if (ParamCell* align = cellWithIdent("P_ALIGNMENT");
      align && align->respondsTo(rt::sel<"selectionKey">) && align->perform(rt::sel<"selectionKey">).integer() == 1) {
    copyEditorFidsToAttr(dfattrPtr());
    ParamCell* scaling = cellWithIdent("P_ALIGNMENT_SCALING");
    similarity = !(scaling && scaling->respondsTo(rt::sel<"selectionKey">) &&
                   scaling->perform(rt::sel<"selectionKey">).integer() == 2);
    n = dfattrPtr()->n_fiducials_a;
    if (!similarity && n < 3) return fail(" Three or more fiducials required. ");
    if (n < 2) return fail(" Two or more fiducials required. ");
  }
  char reason[256] = "";
  if (!refAttr || check_data_attrs(refAttr, nullptr, ref, 1, reason)) {
    std::snprintf(msg, sizeof msg, kInvalidAttributes, reason);
    return fail(msg);
  }
  if (!ref || !ref->matrix) return fail(" Data file does not contain phase data. ");
  if (refAttr->camera_width != camera().width || refAttr->camera_height != camera().height)
    return fail(" Data file camera size is mismatched. ");
  datamat work{};
  fidXform xf{};
  int err = 0;
  if (n > 0) {
    if (refAttr->n_fiducials_a != n)
      return fail(" The number of fiducials defined does not match \n the number of fiducials in the data file. ");
    double cx[7], cy[7], rx[7], ry[7];
    const dfAttr& cur = *dfattrPtr();
    for (int i = 0; i < n && i < 7; ++i) {
      cx[i] = cur.fiducials_a[2 * i];
      cy[i] = cur.fiducials_a[2 * i + 1];
      rx[i] = refAttr->fiducials_a[2 * i];
      ry[i] = refAttr->fiducials_a[2 * i + 1];
    }
    work.window = cnmatPtr(0)->window;
    if ((err = dm_alloc_data(&work)) == 0) {
      xf.n_pairs = n;
      err = mt_register_by_fiducials(cx, cy, rx, ry, similarity ? 1 : 0, &xf, ref, &work);
    }
  } else {
    work.window = ref->window;
    if ((err = dm_alloc_data(&work)) == 0) std::memcpy(work.matrix, ref->matrix, size_t(ref->size) * sizeof(int32_t));
  }
  if (!err) {
    const dfAttr& cur = *dfattrPtr();
    // References recorded at another resolution or wavelength are brought to the file's counts.
    const double factor = App2::countsPerFringe(cur.phase_res) * refAttr->intf_scale_factor * refAttr->obliquity_factor *
                          refAttr->wavelength_in /
                          (App2::countsPerFringe(refAttr->phase_res) * cur.intf_scale_factor * cur.obliquity_factor *
                           cur.wavelength_in);
    if (std::fabs(factor - 1) > 1e-6) err = mt_multiply(&work, factor, App2::kDataLo, App2::kDataHi);
    if (!err) err = mt_subtract_in_place(cnmatPtr(0), &work, App2::kDataLo, App2::kDataHi);
  }
  dm_free_data(&work);
  if (n > 0 && !err)
    setCell("A_ALIGNMENT_ERR", rt::sel<"number:">, xf.rms_resid);
  else if (rt::Object* e = cellWithIdent("A_ALIGNMENT_ERR"))
    e->perform(rt::sel<"reset">);
  return finishLoad(path, nullptr, 0, err, LoadKind::kSubtract);
}

ParamCell* App::valueCellWithIdent(const char* ident) {
  ParamCell* c = cellWithIdent(ident);
  rt::OrdCltn* kids = c ? c->children() : nullptr;
  for (uint32_t i = 0; kids && i < kids->size(); ++i) {
    rt::Object* k = kids->at(int(i));
    if (k->isKindOf(ParamCell::staticClass()) && std::strcmp(static_cast<ParamCell*>(k)->identSTR(), ident) == 0)
      return static_cast<ParamCell*>(k);
  }
  return c;
}

void App2::setCell(const char* ident, rt::Sel op, double value) {
  rt::Object* c = valueCellWithIdent(ident);
  if (!c) c = attributeWithIdent(ident);  // a result cell of the attribute menus
  if (!c || !c->respondsTo(op)) return;
  if (op == rt::sel<"number:"> || op == rt::sel<"time:">)
    c->perform(op, value);
  else
    c->perform(op, int32_t(value));
}

void App2::setCellText(const char* ident, const char* t) {
  ParamCell* c = valueCellWithIdent(ident);
  if (c && c->respondsTo(rt::sel<"string:">)) c->perform(rt::sel<"string:">, t);
}
