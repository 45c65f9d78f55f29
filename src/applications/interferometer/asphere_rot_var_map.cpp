/*
 * Keeps a height map the user loads from a data file, and feeds it to the peak/valley, size, rms,
 * point count and plot children built in masterModelNew. A load runs from userLoadData through the
 * application's file manager to loadDataFrom, which reads header and map, then calls process and
 * updates the children. The loaded_ flag gates process: it is set after a successful read and
 * cleared by a reset or clear. The header record supplies the camera size, the lateral resolution
 * and the phase context for the height converter. Failures travel through the global
 * userAbortFlag, and a load that ends with it set finishes in userReset.
 */
#include "applications/interferometer/asphere_rot_var_map.h"


#include "analysis/texture/statistics/areal_statistics.h"
#include "app/app.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/map/matrix_resize.h"
#include "files/data_file/data_file.h"
#include "model/file_name_text.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "plot_cells/plot_data_cells.h"
#include "results/numeric/map_results.h"
#include "results/numeric/result_groups.h"
#include "results/unit_converters/height_cvtrs.h"
#include "results/unit_converters/lateral_cvtrs.h"
#include "results/unit_converters/un_cvtr.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/close_window_of_button.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/str_pc.h"


TS_CLASS(AsphereRotVarMatDC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:", masterModelNew), TS_OP("configClass", configClass),
         TS_OP("userLoadData", userLoadData), TS_OP("userReset", userReset), TS_OP("userCloseWindow", userCloseWindow),
         TS_OP("worldCoordExtent", worldCoordExtent), TS_OP("intfScaleFactor", intfScaleFactor),
         TS_OP("wavelengthIn", wavelengthIn), TS_OP("quorPhaseRes", quorPhaseRes),
         TS_OP("obliquityFactor", obliquityFactor));

namespace {
// The internal units handed to the cells and plots: metres for the camera resolution, pixels for
// lateral sizes and counts for heights. The converters passed beside them must match.
constexpr int32_t kRvMetres = 15, kRvPixels = 101, kRvCounts = 102;
constexpr int kRvDataFileType = 2;
}  // namespace

AsphereRotVarMatDC::~AsphereRotVarMatDC() { freeHeader(); }

// The header record is the library's block, like the map it goes with.
void AsphereRotVarMatDC::freeHeader() {
  if (header_) dm_free(header_);
  // Nulling the pointer lets clear, terminate and the destructor each call this in turn without
  // freeing the block twice.
  header_ = nullptr;
}

// The order of construction matters: the linear converter goes into the camera resolution cell,
// that cell into the lateral converter, and the lateral and height converters into the children.
// Returns null when the base class makes no object.
AsphereRotVarMatDC* AsphereRotVarMatDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  auto* c = static_cast<AsphereRotVarMatDC*>(MatDC::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->labelSTR("Asphere Rotationally Variant Map")->identSTR("D_ASPHERE_ROT_VAR_MAP");
  c->updateMode(1);
  c->linear_ = rt::make<LnUnCvtr>();
  c->cameraRes_ = NumPC::internalUnitsUnitsConverterNew(NumPC::staticClass(), kRvMetres, c->linear_);
  c->cameraRes_->identSTR("A_LATERAL_RES")->labelSTR("Camera Res:");
  c->cameraRes_->readOnly(1);
  c->cameraRes_->defaultPrec(4);
  c->addAttrib(c->cameraRes_);
  c->lateral_ = LateralBase::lateralResCell(LtUnCvtr::staticClass(), c->cameraRes_);
  auto* app = dynamic_cast<App*>(model);
  // The data set passes itself as the phase context, so heights are scaled by the loaded header's
  // values. The output wavelength cell still belongs to the application, and is null when the
  // model is no App.
  c->height_ = HtUnCvtr::phaseContextWavelengthOutCell(HtUnCvtr::staticClass(), c, app ? app->ownCell("P_WAVE_OUT") : nullptr);
  c->addActuator(new_button("B_LOAD_DATA", "Load Data", c, rt::sel<"userLoadData">));
  c->addActuator(new_button("B_RESET", "Reset", c, rt::sel<"userReset">));
  auto* script = rt::make<ScriptPC>();
  script->labelSTR("TessaScript")->identSTR("B_TESSASCRIPT");
  c->addActuator(script);
  c->close_ = new_button("B_CLOSE_WIN", "Close Window", c, rt::sel<"userCloseWindow">);
  c->addActuator(c->close_);
  c->dataFile_ = StrPC::newCapacity(StrPC::staticClass(), 260);
  c->dataFile_->identSTR("A_DATA_FILE")->labelSTR("Data File:");
  c->dataFile_->readOnly(1);
  c->dataFile_->defaultWidth(20);
  c->addAttrib(c->dataFile_);
  if (PvDC* pv = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
          PvDC::staticClass(), model, kRvPixels, c->lateral_, kRvCounts, c->height_)) {
    c->peakvalDC(pv);
    c->addChild(pv);
  }
  c->addChild(SizeDC::masterModelInternalUnitsUnitsConverter(nullptr, model, kRvPixels, c->lateral_));
  c->addChild(NumDC::masterModelInternalUnitsUnitsConverter(RmsDC::staticClass(), model, kRvCounts, c->height_));
  c->addChild(NumDC::masterModelInternalUnitsUnitsConverter(NpDC::staticClass(), model, 0, nullptr));
  if (FcPlotDC* fc = FcPlotDC::masterModelUnits(nullptr, model, kRvPixels, c->lateral_, kRvCounts, c->height_)) {
    fc->sliceAbility(1);
    c->addChild(fc);
  }
  c->addChild(ObPlotDC::masterModelUnits(nullptr, model, kRvPixels, c->lateral_, kRvCounts, c->height_));
  c->addChild(D3PlotDC::masterModelUnits(nullptr, model, kRvPixels, c->lateral_, kRvCounts, c->height_));
  c->addChild(D3SModelPlotDC::masterModelUnits(nullptr, model, kRvPixels, c->lateral_, kRvCounts, c->height_));
  c->addChild(SdPlotDC::masterModelUnits(nullptr, model, kRvPixels, c->lateral_, kRvCounts, c->height_));
  return c;
}

const rt::Class* AsphereRotVarMatDC::configClass() { return rt::class_named("DataVwCfg"); }

// Packs the camera width into the high 16 bits and the height into the low 16: 640 by 480 gives
// 640 * 65536 + 480 = 41943520. Without a header the answer is 0.
uint32_t AsphereRotVarMatDC::worldCoordExtent() const {
  if (!header_) return 0;
  return (uint32_t(uint16_t(header_->camera_width)) << 16) | uint16_t(header_->camera_height);
}

AsphereRotVarMatDC* AsphereRotVarMatDC::userLoadData() {
  rt::Object* mm = masterModel();
  rt::Object* fm = mm && mm->respondsTo(rt::sel<"fileManager">) ? mm->perform(rt::sel<"fileManager">).obj() : nullptr;
  if (!fm) return this;
  fm->perform(rt::sel<"setup">);
  fm->perform(rt::sel<"notify:">, 1);
  fm->perform(rt::sel<"verbose:">, 1);
  // The manager receives this object and the loadDataFrom: selector, so the chosen path comes back
  // there; nothing is loaded directly in this method.
  fm->perform(rt::sel<"load:for:using:dfltName:dirs:">, kRvDataFileType, this, rt::Sel(rt::sel<"loadDataFrom:">),
              static_cast<rt::Object*>(nullptr), 1);
  return this;
}

rt::CharString* AsphereRotVarMatDC::loadDataFrom(const char* path) {
  auto* app = dynamic_cast<App*>(masterModel());
  const int32_t reportMode = app ? app->errorReportMode() : 0;
  rt::CharString* answer = nullptr;
  int err = 0;
  // An existing record is blanked in place, so no value of the previous file survives into this
  // read.
  if (header_) *header_ = dfAttr{};
  else header_ = static_cast<dfAttr*>(dm_calloc(1, sizeof(dfAttr)));
  if (!header_) err = ERR_NO_MEM;
  if (!err) {
    // Read into a map of its own: the reader starts its record afresh, and the buffer the map
    // holds must not be lost when the file turns out to be bad.
    swinfo sw{};
    datamat read{};
    dm_init_data(&read);
    err = df_read_data_file(path, &sw, header_, nullptr, &read);
    if (!err) {
      // The old buffer is released only once the new file has been read. The struct assignment
      // then hands the new buffer to the own map, so the local copy must not be freed on this
      // path.
      dm_free_data(ownMap());
      *ownMap() = read;
    } else {
      dm_free_data(&read);
    }
  }
  if (!err) {
    setLastDataFilePathSTR(path);
    // Must be set before process runs, which otherwise returns at once with the data still
    // invalid.
    loaded_ = 1;
  } else {
    answer = rt::make<rt::CharString>(messageText(errorNumToMessage(err)));
    userAbortFlag = 1;
  }
  // Copies the application's error text into the answer when a step below has aborted. It does so
  // only while bit 0 of the report mode is clear, and never replaces an answer already made.
  auto adopt_app_message = [&] {
    if (userAbortFlag == 1 && !(reportMode & 1) && app && !answer) {
      rt::CharString* m = app->errorMessage();
      answer = rt::make<rt::CharString>(m && m->str() ? m->str() : "");
    }
  };
  if (userAbortFlag != 1) {
    process();
    adopt_app_message();
  }
  if (userAbortFlag != 1) {
    checkDataNeededAll();
    childrenUpdateAll();
    adopt_app_message();
  }
  // Whichever step aborted, the data set ends with nothing loaded and its data invalid, not with a
  // half-processed map.
  if (userAbortFlag == 1) userReset();
  return answer;
}

DataCell* AsphereRotVarMatDC::process() {
  // Validity is withdrawn first, so both early returns below leave the data invalid; only the last
  // lines restore it.
  setDataValid(0);
  if (!loaded_) return this;
  // The map is trimmed before the peak/valley search because that search runs over the map's own
  // window.
  int err = mt_shrink_to_data(ownMap());
  if (!err) err = pv_peakval(ownMap(), &ownMap()->window, peakvalInfoPtr());
  if (err) {
    if (rt::Object* mm = masterModel()) mm->perform(rt::sel<"errorNum:">, errorNumToMessage(err));
    userAbortFlag = 1;
    return this;
  }
  // The resolution comes from the file's header; without a record the cell is blanked, so it
  // cannot show the figure of an earlier file.
  if (header_) cameraRes_->number(header_->lateral_res);
  else cameraRes_->reset();
  rt::CharString* last = getLastDataFilePath();
  if (last && last->str() && *last->str()) dataFile_->string(relativePathOfFile(last->str()));
  else dataFile_->reset();
  setDataValid(1);
  setDataStale(0);
  return this;
}

AsphereRotVarMatDC* AsphereRotVarMatDC::userReset() {
  // A data set whose window is not shown passes resetAll over; its own button (and a failed
  // load) still empties it.
  loaded_ = 0;
  setDataValid(0);
  resetAll();
  return this;
}

// Every way a reset reaches this data set (its button, a plain resetAll sent to it) leaves
// nothing loaded: the next request for its data processes nothing until a file is loaded again.
DataCell* AsphereRotVarMatDC::reset(int32_t flags) {
  loaded_ = 0;
  return MatDC::reset(flags);
}

AsphereRotVarMatDC* AsphereRotVarMatDC::userCloseWindow() {
  closeWindowOfButton(close_);
  return this;
}

DataCell* AsphereRotVarMatDC::clear() {
  MatDC::clear();
  // With the record gone, the phase context accessors and worldCoordExtent answer 0 until another
  // file is read.
  freeHeader();
  loaded_ = 0;
  return this;
}

void AsphereRotVarMatDC::terminate() {
  freeHeader();
  MatDC::terminate();
}
