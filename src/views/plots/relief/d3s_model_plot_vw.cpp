/*
 * Shows a matrix of heights as a lit 3-D surface, drawn by a VTK-based library in a native window.
 * Settings are asked by selector from paramObject_, which can be the stored configuration or
 * another object answering the same selectors, such as the panel. draw() refreshes the units,
 * creates the plot if there is none and calls setPlotData, which samples, clamps, colours and
 * labels the data; render() then applies camera and lights. Changes are first noted in the pending
 * flags and in the axes and scalar bar states, so work that cannot be done now waits for a later
 * draw or render. A null plot_ stands for no library plot.
 */
#include "views/plots/relief/d3s_model_plot_vw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/record_alloc.h"
#include "core/records.h"
#include "core/system/timer.h"
#include "core/text/number_format.h"
#include "plot_cells/plot_data_cells.h"
#include "plots/vq/vq_library.h"
#include "runtime/ask.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layers/child_window_border_layer.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/platform/gp_capture.h"
#include "toolkit/platform/gp_region.h"
#include "views/plots/fc_plot_vw_internal.h"
#include "views/std_ms_win_vw.h"
#include "views/plots/relief/map_limit_levels.h"
#include "views/plots/relief/plot_lib_calls.h"

// The description string runs in step with the field list: seven doubles for the camera, three
// arrays of seven for the lights, four doubles for the material, and so on down to the six
// reserved integers. A field added, moved or retyped in one has to change in the other too.
TS_CLASS(D3SModelPlotVwCfg, MatPlotVwCfg,
         TS_MAT_PLOT_VW_CFG_DESC "ddddddd[7d][7d][7d]ddddcidicciiiiii[7d][7d][7d][7i]i{c{id}{id}}[6i]",
         rt::Archivable::yes,
         TS_FIELDS(xRotation_, yRotation_, zRotation_, xFocalPoint_, yFocalPoint_, zFocalPoint_, rollPosition_,
                   lightAzimuth_, lightElevation_, lightIntensity_, ambient_, diffuse_, specular_, specularPower_,
                   plotType_, colorSetIndex_, verticalMag_, stepSize_, axesMode_, limitMode_, scalesShown_, autoSize_,
                   colorFit_, autoLight_, compassOn_, followCamera_, lightRed_, lightGreen_, lightBlue_, switchOnOff_,
                   surfaceNorm_, zFsVals_, reserved_),
         TS_OP("xRotation", xRotation), TS_OP("xRotation:", xRotation), TS_OP("yRotation", yRotation),
         TS_OP("yRotation:", yRotation), TS_OP("zRotation", zRotation), TS_OP("zRotation:", zRotation),
         TS_OP("xFocalPoint", xFocalPoint), TS_OP("xFocalPoint:", xFocalPoint), TS_OP("yFocalPoint", yFocalPoint),
         TS_OP("yFocalPoint:", yFocalPoint), TS_OP("zFocalPoint", zFocalPoint), TS_OP("zFocalPoint:", zFocalPoint),
         TS_OP("rollPosition", rollPosition), TS_OP("rollPosition:", rollPosition), TS_OP("ambient", ambient),
         TS_OP("ambient:", ambient), TS_OP("diffuse", diffuse), TS_OP("diffuse:", diffuse), TS_OP("specular", specular),
         TS_OP("specular:", specular), TS_OP("specularPower", specularPower), TS_OP("specularPower:", specularPower),
         TS_OP("plotType", plotType), TS_OP("plotType:", plotType), TS_OP("colorSetIndex", colorSetIndex),
         TS_OP("colorSetIndex:", colorSetIndex), TS_OP("verticalMag", verticalMag), TS_OP("verticalMag:", verticalMag),
         TS_OP("stepSize", stepSize), TS_OP("stepSize:", stepSize), TS_OP("axesMode", axesMode),
         TS_OP("axesMode:", axesMode), TS_OP("limitMode", limitMode), TS_OP("limitMode:", limitMode),
         TS_OP("scalesShown", scalesShown), TS_OP("scalesShown:", scalesShown), TS_OP("autoSize", autoSize),
         TS_OP("autoSize:", autoSize), TS_OP("colorFit", colorFit), TS_OP("colorFit:", colorFit),
         TS_OP("autoLight", autoLight), TS_OP("autoLight:", autoLight), TS_OP("compassOn", compassOn),
         TS_OP("compassOn:", compassOn), TS_OP("followCamera", followCamera), TS_OP("followCamera:", followCamera),
         TS_OP("lightAzimuth", lightAzimuthAddr), TS_OP("lightAzimuth:", lightAzimuthFrom),
         TS_OP("lightElevation", lightElevationAddr), TS_OP("lightElevation:", lightElevationFrom),
         TS_OP("lightIntensity", lightIntensityAddr), TS_OP("lightIntensity:", lightIntensityFrom),
         TS_OP("lightRed", lightRedAddr), TS_OP("lightRed:", lightRedFrom), TS_OP("lightGreen", lightGreenAddr),
         TS_OP("lightGreen:", lightGreenFrom), TS_OP("lightBlue", lightBlueAddr), TS_OP("lightBlue:", lightBlueFrom),
         TS_OP("switchOnOff", switchOnOffAddr), TS_OP("switchOnOff:", switchOnOffFrom),
         TS_OP("surfaceNorm", surfaceNorm), TS_OP("surfaceNorm:", surfaceNorm), TS_OP("zFsVals", zFsValsAddr),
         TS_OP("zFsVals:", zFsValsFrom), TS_OP("datamatPtr", datamatPtr), TS_OP("matPvDC", matPvDC));
TS_CLASS(D3SModelCntrlPnlCfg, StdVwCfg, TS_STD_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS());
TS_CLASS(MSWinPlotVw, PlotVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("isMsWinMessage", isMsWinMessage), TS_OP("processWndMsg:", processWndMsg),
         TS_OP("printMSWindow:atx:aty:", printMSWindowAtxAty));
TS_CLASS(D3SModelPlotVw, MSWinPlotVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("displayMSWindow", displayMSWindow), TS_OP("isClientMessage", isClientMessage),
         TS_OP("MsWinDC", MsWinDC), TS_OP("MsWinReleaseDC:", MsWinReleaseDC), TS_OP("modelAvail", modelAvail),
         TS_OP("ViewXPosition", ViewXPosition), TS_OP("ViewYPosition", ViewYPosition),
         TS_OP("ViewZPosition", ViewZPosition), TS_OP("FocalXPosition", FocalXPosition),
         TS_OP("FocalYPosition", FocalYPosition), TS_OP("FocalZPosition", FocalZPosition),
         TS_OP("RollPosition", RollPosition), TS_OP("render", render));

using fcplot::named;
using fcplot::trunc_int;

namespace {
// Samples from this value up to INT32_MAX, eight codes in all, count as having no value.
// setPlotData leaves them out when it clamps to the manual limits.
constexpr int32_t kModelNoValue = 0x7FFFFFF8;

// The z full-scale record of the parameter object.
const fsValsInfo* zFsOf(rt::Object* p) {
  // Null when the object is missing or does not answer the selector. Callers treat that like a
  // record with neither limit set.
  return static_cast<const fsValsInfo*>(p && p->respondsTo(rt::sel<"zFsVals">) ? p->perform(rt::sel<"zFsVals">).ptr()
                                                                                : nullptr);
}

// A format for the values in a 9-character field with the decimals, plain when none fits.
void fieldFormat(const double* v, int32_t n, int16_t decimals, char* format) {
  // One format has to serve all n values, so that the labels of a scale match. When the formatter
  // reports failure the field width is given up: with 3 decimals the format becomes "%.3f".
  if (u_number_format(v, n, 9, 0, decimals, format) != 0)
    std::snprintf(format, kNumberFormatBytes, "%%.%df", int(decimals));
}
}

// ---- the configurations

Config* D3SModelPlotVwCfg::initInterface() {
  MatPlotVwCfg::initInterface();
  rt::Object* c = client();
  // The client may bring its own defaults for these three; the values here stand in when it has
  // none. A step size of 0 leaves the sampling step to autoStep.
  colorSetIndex_ = rt::ask_int(c, rt::sel<"defaultColorSetIndex">, 4);
  verticalMag_ = rt::ask_double(c, rt::sel<"defaultVerticalMag">, 0.5);
  stepSize_ = rt::ask_int(c, rt::sel<"defaultStepSize">, 0);
  controlPanelConfig_ = Config::createInterfaceFor(D3SModelCntrlPnlCfg::staticClass(), nullptr, masterConfig());
  return this;
}

const rt::Class* D3SModelPlotVwCfg::normalViewClass() { return D3SModelPlotVw::staticClass(); }

rt::Object* D3SModelPlotVwCfg::awakeFrom(rt::AsciiFiler* filer) {
  rt::Object* answer = MatPlotVwCfg::awakeFrom(filer);
  // A stored index can lie outside the colour sets available now. Both a negative index and one
  // equal to the number of sets fall back to set 0, the last valid index being one less than the
  // count.
  if (colorSetIndex_ < 0 || colorSetIndex_ >= ColorMap::nColorSets()) colorSetIndex_ = 0;
  return answer;
}

void* D3SModelPlotVwCfg::datamatPtr() {
  rt::Object* c = client();
  return c && c->respondsTo(rt::sel<"datamatPtr">) ? c->perform(rt::sel<"datamatPtr">).ptr() : nullptr;
}

rt::Object* D3SModelPlotVwCfg::matPvDC() { return rt::ask_obj(client(), rt::sel<"matPvDC">); }

D3SModelPlotVwCfg* D3SModelPlotVwCfg::surfaceNorm(double v) {
  // The configuration keeps the normals spacing as a whole step, not as a fraction: 3.7 is stored
  // as 3. The test for finite values below 1e9 keeps the cast within the int32_t range; anything
  // else becomes 0, which means no normals.
  surfaceNorm_ = std::isfinite(v) && std::fabs(v) < 1e9 ? int32_t(std::trunc(v)) : 0;
  return this;
}

int32_t D3SModelPlotVwCfg::setMinMax(int32_t, const fsValsInfo* fs, double* min, double* max) {
  // With neither limit set the range stays as the caller passed it, and the client is not asked
  // for its converter.
  if (!fs || (!fs->first.set && !fs->second.set)) return 0;
  rt::Object* c = client();
  return fs_vals_apply(c, rt::ask_obj(c, rt::sel<"zUnitsConverter">), fs, min, max);
}

Config* D3SModelCntrlPnlCfg::initInterface() {
  StdVwCfg::initInterface();
  titleSTR("3D Model");
  iconized(1);
  sharedWhenAttached(1);
  return this;
}
// The panel's class is looked up by its registered name, so the string must stay equal to that
// name.
const rt::Class* D3SModelCntrlPnlCfg::normalViewClass() { return rt::class_named("D3SModelCntrlPnl"); }

// ---- the native-window plot

Layer* MSWinPlotVw::defaultApplicationLayer() {
  // Falls back to the ordinary layer when no native one can be had. nativeLayer() then answers
  // null, CreatePlot finds no window and the view stays without a model.
  Layer* l = StdMsWinVw::nativeApplicationLayer(this);
  return l ? l : PlotVw::defaultApplicationLayer();
}

int MSWinPlotVw::leftButtonDown() { return StdMsWinVw::frameLeftButtonDown(this); }

Layer* MSWinPlotVw::paintBackground() { return StdMsWinVw::paintFrame(this); }

MSWinLayer* MSWinPlotVw::nativeLayer() const {
  Layer* l = applicationLayer();
  return l && l->isKindOf(MSWinLayer::staticClass()) ? static_cast<MSWinLayer*>(l) : nullptr;
}

int MSWinPlotVw::middleButtonDown() {
  // Bit 8 of the lock flags keeps the click from opening the panel. The click counts as handled
  // either way.
  if (!(lockFlags() & 8)) activateControlPanel();
  return 1;
}

// ---- the view

int32_t D3SModelPlotVw::autoStep(int32_t width, int32_t height) {
  // The product is formed in 64 bits because width times height can exceed 32 bits. A map with
  // fewer than kAutoSamples points divides to 0 and is raised to step 1, so each point is used;
  // the upper bound is kMaxStep.
  const int64_t s = int64_t(width) * height / kAutoSamples;
  return int32_t(std::clamp<int64_t>(s, 1, kMaxStep));
}

bool D3SModelPlotVw::normalsGrid(double fraction, int32_t width, int32_t height, int32_t* rows, int32_t* columns) {
  *rows = *columns = 0;
  // Written as a negation so that a NaN fraction is also taken as "no normals". This is a success
  // with a 0 by 0 grid, unlike the false below.
  if (!(fraction > 0)) return true;
  // The spacing in samples comes from the smaller side, so the normals lie equally far apart in
  // both directions. Fraction 0.1 on 200 by 100 samples gives a spacing of 10, hence 10 rows and
  // 20 columns.
  const double s = fraction * std::min(width, height);
  // Normals cannot be closer together than the samples: 0.025 of a side of 30 is 0.75, which is
  // refused. Rows and columns are still 0 then, so the caller can go on without normals.
  if (s < 1) return false;
  *rows = int32_t(std::lround(height / s));
  *columns = int32_t(std::lround(width / s));
  return true;
}

double D3SModelPlotVw::normalsFraction(int32_t step) {
  // Step 0 is off, and the steps from 1 to 8 run from a quarter of the smaller side to a fortieth,
  // ever denser. A step outside the table counts as off.
  static const double kFractions[9] = {0, 0.25, 0.125, 0.1, 0.0625, 0.05, 0.04, 1.0 / 30, 0.025};
  return step >= 0 && step <= 8 ? kFractions[step] : 0;
}

MatPlotDC* D3SModelPlotVw::cell() const {
  // The client is checked by class before the cast, so a view on any other kind of client gets
  // null and the callers must test for it.
  rt::Object* c = client();
  return c && c->isKindOf(MatPlotDC::staticClass()) ? static_cast<MatPlotDC*>(c) : nullptr;
}

D3SModelPlotVwCfg* D3SModelPlotVw::modelConfig() const {
  StdVwCfg* c = config();
  return c && c->isKindOf(D3SModelPlotVwCfg::staticClass()) ? static_cast<D3SModelPlotVwCfg*>(c) : nullptr;
}

PlotVw* D3SModelPlotVw::initPlotView() {
  // The library is initialised once for the whole process, however many of these views are opened,
  // which is why the flag is static and not a member.
  static bool initialised = false;
  if (!initialised) {
    vq().vqInitializeVTK();
    initialised = true;
  }
  PlotVw::initPlotView();
  // The units must know the view, its configuration and its cell before setUnitsStuff asks them
  // for labels, scales and decimals.
  units_.follow(this, modelConfig(), cell());
  setUnitsStuff();
  return this;
}

Menu1* D3SModelPlotVw::defaultMenu() {
  D3SModelPlotVwCfg* cfg = modelConfig();
  return unitsPlotMenu(cfg ? cfg->xyUnitsMgr() : nullptr, cfg ? cfg->zUnitsMgr() : nullptr);
}

D3SModelPlotVw* D3SModelPlotVw::setUnitsStuff() {
  units_.update("3-D model plot", cell());
  return this;
}

PlotVw* D3SModelPlotVw::setControlPanel() {
  rt::Object* p = controlPanel_;
  if (!p) return this;
  // Each selector is sent only if the panel answers it. The panel gets one decimal more than the
  // scalar bar shows: with a zPrec of 2 its z fields use 3.
  for (auto [op, v] : {std::pair{rt::Sel(rt::sel<"zUnit:">), rt::Value(units_.zUnit)},
                       std::pair{rt::Sel(rt::sel<"zUnitSTR:">), rt::Value(static_cast<const char*>(units_.zLabel))},
                       std::pair{rt::Sel(rt::sel<"zDecPlaces:">), rt::Value(int32_t(units_.zPrec + 1))}})
    if (p->respondsTo(op)) p->perform(op, v);
  return this;
}

D3SModelPlotVw* D3SModelPlotVw::CreatePlot() {
  MSWinLayer* l = nativeLayer();
  // The handle is fetched anew on each call, but an existing plot is kept, so draw() and
  // setVisible() can both call this freely. A second plot is created only after DeletePlot has
  // cleared plot_.
  window_ = l ? l->MsWinHandle() : nullptr;
  if (!window_ || plot_) return this;
  VqLibrary& lib = vq();
  if (lib.vqCreatePlot(window_, &plot_) != 0 || !plot_) {
    plot_ = nullptr;
    return this;
  }
  lib.vqSetElevationScale(plot_, 0.2f);
  SetPlotBkColor(l->insideColor());
  lib.vqEnableDisplayLists(plot_, 0);
  lib.vqSetCornerOffset(plot_, 0.0f);
  lib.vqResetCamera(plot_);
  // Turns on labels supplied by the caller; LabelScalarBar sends the two texts for them.
  lib.vqEnableUserScalarBarLabels(plot_, 1);
  lib.vqSetScalarBarFontProperties(plot_, 0, 0, 0);
  return this;
}

D3SModelPlotVw* D3SModelPlotVw::DeletePlot() {
  if (plot_) {
    vq().vqReleasePlot(plot_);
    // -1 marks the axes and scalar bar settings as unknown. A plot created later has received none
    // of them, so the first visibility call must send them even if the flag has not changed.
    scalarBarState_ = axesState_ = -1;
    plot_ = nullptr;
  }
  delete[] palette_;
  palette_ = nullptr;
  modelAvailable_ = 0;
  return this;
}

void D3SModelPlotVw::SetPlotBkColor(rt::Object* colour) {
  if (!plot_) return;
  auto byte = [&](rt::Sel op) {
    // A component from 0 to 1 becomes a rounded byte: 0.5 gives 127.5 + 0.5, so 128. A missing
    // colour, or one that does not answer the selector, counts as 0, and values outside the range
    // are clamped before the cast could wrap.
    const double v = colour && colour->respondsTo(op) ? colour->perform(op).dbl() : 0.0;
    return uint8_t(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5);
  };
  background_[0] = byte(rt::sel<"redValue">);
  background_[1] = byte(rt::sel<"greenValue">);
  background_[2] = byte(rt::sel<"blueValue">);
  vq().vqSetBackgroundColor(plot_, background_[0], background_[1], background_[2]);
}

void D3SModelPlotVw::SetPlotTextColor(const float rgb[3]) {
  if (!plot_) return;
  vq().vqSetAxisLabelColor(plot_, rgb);
  vq().vqSetScalarBarTextColor(plot_, rgb);
}

void D3SModelPlotVw::showNoModel() {
  MSWinLayer* l = nativeLayer();
  if (!l) return;
  // Plot and layer get the same colour, so the empty area looks alike whichever of the two paints
  // it.
  SetPlotBkColor(l->insideColor());
  l->enableBackground(1);
  l->paintBackground();
}

PlotVw* D3SModelPlotVw::draw() {
  // The order matters: the panel is given the units just refreshed, and setPlotData further down
  // needs both them and the plot that CreatePlot makes.
  setUnitsStuff();
  setControlPanel();
  CreatePlot();
  MSWinLayer* l = nativeLayer();
  if (!l) return this;
  if (setPlotData() != 0) {
    showNoModel();
  } else {
    vq().vqSetBackgroundColor(plot_, 0, 0, 0);
    // background_ mirrors the colour the library holds. Printing changes the colour and restores
    // it from this copy, so the two have to be set together.
    background_[0] = background_[1] = background_[2] = 0;
    l->enableBackground(0);
    l->displayLayer();
  }
  return this;
}

int D3SModelPlotVw::displayMSWindow() {
  // A repaint does not load data, it only shows the empty background while a load is outstanding.
  // Loading is left to draw() and setVisible().
  if (dataPending_) {
    showNoModel();
    return 1;
  }
  MSWinLayer* l = nativeLayer();
  if (plot_) vq().vqSetBackgroundColor(plot_, background_[0] = 0, background_[1] = 0, background_[2] = 0);
  if (l) l->enableBackground(0);
  return render();
}

int D3SModelPlotVw::render() {
  MSWinLayer* l = nativeLayer();
  // A covered window or one with drawing disabled leaves the camera flags untouched, so a pending
  // camera change is applied by the next render that gets past this test.
  if (!plot_ || !window_ || !l || l->isCovered() || !l->drawingEnabled()) return 0;
  VqLibrary& lib = vq();
  // The stored camera is applied before the reset, so that when both are pending the reset works
  // on that camera and is not overwritten by it.
  if (cameraPending_) {
    SetPlotRotation();
    lib.vqResetCameraClippingRange(plot_);
    cameraPending_ = 0;
  }
  if (cameraResetPending_) {
    lib.vqResetCamera(plot_);
    cameraResetPending_ = 0;
  }
  // Lights come after the camera because the automatic light copies the camera's position and
  // focal point as they are now.
  SetLighting(rt::ask_int(paramObject_, rt::sel<"autoLight">, 1));
  modelAvailable_ = 1;
  lib.vqRender(plot_);
  return 1;
}

int D3SModelPlotVw::getPlotParams() {
  D3SModelPlotVwCfg* cfg = modelConfig();
  if (!cfg || !cfg->dataValid()) return 0;
  rt::Object* pv = cfg->matPvDC();
  rt::Object* pvNum = rt::ask_obj(pv, rt::sel<"pvNumDC">);
  pvUnit_ = rt::ask_int(pvNum, rt::sel<"internalUnits">, 0);
  // The range starts as the data's own peak and valley; manual limits, where set, replace either
  // end further down. In the record, first is the upper limit and second the lower.
  dataMax_ = trunc_int(rt::ask_double(rt::ask_obj(pv, rt::sel<"peakNumDC">), rt::sel<"number">, 0));
  dataMin_ = trunc_int(rt::ask_double(rt::ask_obj(pv, rt::sel<"valleyNumDC">), rt::sel<"number">, 0));
  int32_t K = 0;
  MatPlotDC* c = cell();
  limitValid_ = c && map_plot_limit(c, &K) ? 1 : 0;
  upperLimit_ = K;
  rt::Object* p = paramObject_;
  if (const fsValsInfo* fs = zFsOf(p)) {
    // The manual limits are in the z display unit; without a converter they are taken as the
    // internal unit, the unit the display falls back to then.
    auto internal = [&](double v) {
      if (units_.zUnitsConverter && units_.zUnitsConverter->respondsTo(rt::sel<"convert:from:to:">)) {
        const double r = units_.zUnitsConverter->perform(rt::sel<"convert:from:to:">, v, units_.zUnit, pvUnit_).dbl();
        // A conversion that yields no finite number is ignored and the value is used as entered.
        if (std::isfinite(r)) return r;
      }
      return v;
    };
    if (fs->first.set) dataMax_ = trunc_int(internal(fs->first.value));
    if (fs->second.set) dataMin_ = trunc_int(internal(fs->second.value));
  }
  // The colour scale needs a range with some extent, so a flat map at 500 gets the range 499 to
  // 500. At INT32_MIN the subtraction would overflow, and the two limits stay equal.
  if (dataMin_ == dataMax_) dataMin_ = dataMax_ == INT32_MIN ? dataMax_ : dataMax_ - 1;
  return 1;
}

int D3SModelPlotVw::setPlotData() {
  if (!plot_) return 1;
  // Set before anything can fail, so each early return below leaves the load outstanding. It is
  // cleared only once the library has accepted the data.
  dataPending_ = 1;
  VqLibrary& lib = vq();
  D3SModelPlotVwCfg* cfg = modelConfig();
  MSWinLayer* l = nativeLayer();
  if (!cfg || !cfg->dataValid()) {
    SetAxisVisibility(0);
    SetScalarBarVisibility(0);
    lib.vqDisableGlyph(plot_);
    lib.vqClearData(plot_);
    return 1;
  }
  if (!getPlotParams()) return 1;
  EventQ::sync();
  const datamat* map = static_cast<const datamat*>(cfg->datamatPtr());
  if (!map) return 1;
  rt::Object* p = paramObject_;
  int32_t s = rt::ask_int(p, rt::sel<"stepSize">, 0);
  // Zero or less means automatic: the step then follows from the size of the map.
  if (s <= 0) s = autoStep(map->window.width, map->window.height);
  const PlotLibCalls& tg = plot_lib();
  datamat sampled{};
  // Initialised first so that dm_free_data can be called on it even when the sampling fails.
  dm_init_data(&sampled);
  if (int e = tg.sample_data(map, &sampled, s)) {
    tg.report_error("tg_sample_data", e);
    dm_free_data(&sampled);
    return e;
  }
  const fsValsInfo* fs = zFsOf(p);
  const bool hi = fs && fs->first.set, lo = fs && fs->second.set;
  const int32_t n = sampled.window.width * sampled.window.height;
  // Only a limit set by hand can cut the data, so the loop is skipped without one. With an upper
  // limit of 1000 a sample of 1500 becomes 1000, while samples without a value keep their code;
  // clamped, they would turn into a plateau at the limit.
  for (int32_t i = 0; sampled.matrix && i < n && (hi || lo); ++i) {
    int32_t& v = sampled.matrix[i];
    if (v >= kModelNoValue) continue;
    if (hi && v > dataMax_) v = dataMax_;
    else if (lo && v < dataMin_) v = dataMin_;
  }
  // New data can have a new range, so the bar is marked stale. Otherwise SetScalarBarVisibility
  // would return early for an unchanged flag and leave the old numbers standing.
  scalarBarState_ = 1;
  UpdateColorSet(&sampled);
  SetAxisVisibility(rt::ask_int(p, rt::sel<"axesMode">, 0));
  lib.vqSetOutputBounds(plot_, 0, float(sampled.window.width), 0, float(sampled.window.height), float(dataMax_),
                        float(dataMin_));
  const int r = lib.vqSetData(plot_, &sampled, dataMin_, dataMax_);
  // The panel answers the normals spacing itself; the configuration its stored step.
  double f = rt::ask_double(p, rt::sel<"surfaceNorm">, 0);
  // The two sources differ in unit: for the same setting the configuration answers step 3 and the
  // panel the fraction 0.1. Without the translation a stored 3 would be taken as three times the
  // smaller side.
  if (p && p == static_cast<rt::Object*>(cfg)) f = normalsFraction(int32_t(f));
  int32_t rows = 0, columns = 0;
  // Too small a map costs only the normals: the message is shown, the grid stays 0 by 0, the
  // glyphs are turned off and the surface is still drawn.
  if (!normalsGrid(f, sampled.window.width, sampled.window.height, &rows, &columns)) {
    if (MsgBox* box = MsgBox::newErrorMessageSTR(
            nullptr, " Cannot show Surface Normals. Data is \n too small for size specified. ")) {
      box->showFor(1.0f);
      box->deleteLayer();
    }
  }
  if (rows > 0 && columns > 0)
    lib.vqEnableGlyph(plot_, rows, columns);
  else
    lib.vqDisableGlyph(plot_);
  SetScalarBarVisibility(rt::ask_int(p, rt::sel<"scalesShown">, 0));
  // Takes the full map, not the sampled one, because the labels need its window in the original
  // coordinates; the step relates the samples back to it.
  LabelAxes(map, s);
  if (r != 0) {
    if (l) {
      l->enableBackground(1);
      l->paintBackground();
    }
    dataPending_ = 1;
  } else {
    lastDrawTime_ = u_time_sec();
    dataPending_ = 0;
  }
  dm_free_data(&sampled);
  gp_releasePointer();
  return r;
}

void D3SModelPlotVw::UpdateColorSet(const datamat* sampled) {
  if (!plot_ || !sampled) return;
  rt::Object* p = paramObject_;
  colorTable_.max_value = dataMax_;
  colorTable_.min_value = dataMin_;
  // The clip levels start one beyond the data, so nothing is clipped unless the limit mode moves
  // them: data from -50 to 200 starts with -51 and 201. At the ends of the int32_t range the level
  // stays on the limit, as one more would overflow.
  int32_t upper = dataMax_ == INT32_MAX ? dataMax_ : dataMax_ + 1;
  int32_t lower = dataMin_ == INT32_MIN ? dataMin_ : dataMin_ - 1;
  map_limit_levels(rt::ask_int(p, rt::sel<"limitMode">, 0), dataMax_, dataMin_, limitValid_ != 0, upperLimit_, &lower,
                   &upper);
  colorTable_.high_clip = upper;
  colorTable_.low_clip = lower;
  const PlotLibCalls& tg = plot_lib();
  int32_t fitHi = kTgNone, fitLo = kTgNone;
  // Fitting spreads the colours over the range between the 0.5 and 99.5 percentiles, so a few
  // outliers do not use up the scale. If the percentiles cannot be found, both ends go back to
  // "none" together, never just one.
  if (rt::ask_int(p, rt::sel<"colorFit">, 1) && tg.hist_percentile_range(sampled, 99.5, &fitHi, 0.5, &fitLo, 0) != 0)
    fitHi = fitLo = kTgNone;
  tg.make_color_table(rt::ask_int(p, rt::sel<"colorSetIndex">, 0), &plotColors_, &colorTable_, 0, fitLo, fitHi);
  delete[] palette_;
  // Four bytes per entry in the order blue, green, red, with the fourth left at 0 by the
  // initialisation. Entry 2 therefore occupies bytes 8 to 11.
  palette_ = new (std::nothrow) uint8_t[size_t(colorTable_.count) * 4]();
  if (!palette_) return;
  const ColorMap* m = ColorMap::current();
  auto byte = [](float v) { return uint8_t(double(v) * 255.0 + 0.5); };
  for (int32_t i = 0; i < colorTable_.count; ++i) {
    const int32_t e = colorTable_.entries[i];
    palette_[4 * i] = m ? byte(m->blueValueAt(e)) : 0;
    palette_[4 * i + 1] = m ? byte(m->greenValueAt(e)) : 0;
    palette_[4 * i + 2] = m ? byte(m->redValueAt(e)) : 0;
  }
  vq().vqSetPalette(plot_, palette_, colorTable_.count);
}

void D3SModelPlotVw::SetLighting(int32_t automatic) {
  if (!plot_) return;
  VqLibrary& lib = vq();
  rt::Object* p = paramObject_;
  lib.vqEnableSmoothShading(plot_, 1);
  lib.vqSetAmbient(plot_, float(rt::ask_double(p, rt::sel<"ambient">, 0)));
  lib.vqSetDiffuse(plot_, float(rt::ask_double(p, rt::sel<"diffuse">, 0)));
  lib.vqSetSpecular(plot_, float(rt::ask_double(p, rt::sel<"specular">, 0)));
  lib.vqSetSpecularPower(plot_, float(rt::ask_double(p, rt::sel<"specularPower">, 0)));
  // The automatic mode uses one white light placed at the camera and aimed at its focal point,
  // with tracking on. It returns before the seven separate lights are read.
  if (automatic) {
    lib.vqSetLightColor(plot_, 0, 0, 0);
    lib.vqSetLightColor(plot_, 1, 1, 1);
    float x = 0, y = 0, z = 0;
    lib.vqGetCameraPosition(plot_, &x, &y, &z);
    lib.vqSetLightPosition(plot_, x, y, z);
    lib.vqGetCameraFocalPoint(plot_, &x, &y, &z);
    lib.vqSetLightFocalPoint(plot_, x, y, z);
    lib.vqEnableLightTracking(plot_, 1);
    return;
  }
  auto seven = [&](rt::Sel op) {
    return static_cast<const double*>(p && p->respondsTo(op) ? p->perform(op).ptr() : nullptr);
  };
  const double* in = seven(rt::sel<"lightIntensity">);
  const double* el = seven(rt::sel<"lightElevation">);
  const double* az = seven(rt::sel<"lightAzimuth">);
  const double* rd = seven(rt::sel<"lightRed">);
  const double* gn = seven(rt::sel<"lightGreen">);
  const double* bl = seven(rt::sel<"lightBlue">);
  const auto* sw = static_cast<const int32_t*>(p && p->respondsTo(rt::sel<"switchOnOff">)
                                                  ? p->perform(rt::sel<"switchOnOff">).ptr()
                                                  : nullptr);
  float I[7] = {}, E[7] = {}, A[7] = {}, R[7] = {}, G[7] = {}, B[7] = {};
  int32_t S[7] = {};
  for (int i = 0; i < 7; ++i) {
    // Intensities are stored in percent, so 75 becomes 0.75. Where the object does not supply an
    // array the defaults give white light at full strength from elevation 90, with only the first
    // light on.
    I[i] = in ? float(in[i] / 100) : 1.0f;
    E[i] = el ? float(el[i]) : 90.0f;
    A[i] = az ? float(az[i]) : 0.0f;
    R[i] = rd ? float(rd[i]) : 1.0f;
    G[i] = gn ? float(gn[i]) : 1.0f;
    B[i] = bl ? float(bl[i]) : 1.0f;
    S[i] = sw ? sw[i] : (i == 0);
  }
  lib.vqSetCamLightColor(plot_, initialLights_[0], initialLights_[1], initialLights_[2]);
  lib.vqSetCamLightColor(plot_, R, G, B);
  lib.vqSetQuorDirectionAngle(plot_, E, A);
  lib.vqSetLightIntensity(plot_, I);
  lib.vqEnableLightFollow(plot_, rt::ask_int(p, rt::sel<"followCamera">, 1), S);
  lib.vqSwitchCamLight(plot_, S);
}

void D3SModelPlotVw::SetPlotRotation() {
  if (!plot_) return;
  VqLibrary& lib = vq();
  rt::Object* p = paramObject_;
  // Despite their names the three rotation values are used as the camera's position in space, not
  // as angles. The numbers here apply when the parameter object has none.
  const float x = float(rt::ask_double(p, rt::sel<"xRotation">, -40));
  const float y = float(rt::ask_double(p, rt::sel<"yRotation">, -120));
  const float z = float(rt::ask_double(p, rt::sel<"zRotation">, 145));
  const float fx = float(rt::ask_double(p, rt::sel<"xFocalPoint">, 70));
  const float fy = float(rt::ask_double(p, rt::sel<"yFocalPoint">, 90));
  const float fz = float(rt::ask_double(p, rt::sel<"zFocalPoint">, 22.5));
  lib.vqSetCameraPosition(plot_, 0, 0, 1.0f);
  lib.vqSetCameraPosition(plot_, x, y, z);
  lib.vqSetCameraFocalPoint(plot_, fx, fy, fz);
  // The roll turns the camera about its line of sight, so it follows the position and focal point
  // that fix that line.
  lib.vqSetRoll(plot_, float(rt::ask_double(p, rt::sel<"rollPosition">, 45)));
  lib.vqSetLightFocalPoint(plot_, fx, fy, fz);
  lib.vqSetLightPosition(plot_, x, y, z);
}

void D3SModelPlotVw::SetScalarBarVisibility(int32_t flag) {
  if (!plot_) return;
  bool toSwitch = false;
  // The state is -1 for unknown, 1 for stale and 0 for up to date. Switching the bar on or off is
  // sent only for an unknown state or a changed flag; a state of 1 with the same flag just renews
  // the title and labels.
  if (scalarBarState_ == -1 || flag != scalarBarShown_) {
    scalarBarState_ = 1;
    toSwitch = true;
  }
  if (scalarBarState_ != 1) return;
  VqLibrary& lib = vq();
  scalarBarShown_ = flag;
  lib.vqSetScalarBarDim(plot_, 0.06f, 0.9f);
  if (toSwitch) lib.vqEnableScalarBar(plot_, flag);
  if (flag) {
    lib.vqSetScalarBarTitle(plot_, units_.zLabel);
    LabelScalarBar();
  }
  scalarBarState_ = 0;
}

void D3SModelPlotVw::LabelScalarBar() {
  // The limits are kept in internal units, and zScale brings them to the unit named in the bar's
  // title.
  const double v[2] = {dataMin_ * units_.zScale, dataMax_ * units_.zScale};
  char format[kNumberFormatBytes] = {};
  fieldFormat(v, 2, units_.zPrec, format);
  char lower[20] = {}, upper[20] = {};
  std::snprintf(lower, sizeof lower, format, v[0]);
  std::snprintf(upper, sizeof upper, format, v[1]);
  vq().vqSetScalarBarLabels(plot_, 2, lower, upper);
}

void D3SModelPlotVw::SetAxisVisibility(int32_t flag) {
  if (!plot_) return;
  // Works like the scalar bar's state: with an unchanged flag and a state of 0 nothing is sent.
  // Whoever changes the units must set the state to 1 first, or the old axis labels remain.
  if (axesState_ == -1 || flag != axesShown_) axesState_ = 1;
  if (axesState_ != 1) return;
  VqLibrary& lib = vq();
  axesShown_ = flag;
  lib.vqEnableAxes(plot_, flag);
  lib.vqEnableXAxis(plot_, flag);
  lib.vqEnableYAxis(plot_, flag);
  // The z axis stays off whatever the flag says; heights are labelled on the scalar bar instead.
  lib.vqEnableZAxis(plot_, 0);
  lib.vqSetNumberOfAxisLabels(plot_, 2);
  lib.vqSetAxisFontProperties(plot_, 1.7f, 0, 0, 0);
  lib.vqSetXLabel(plot_, units_.xyLabel);
  lib.vqSetYLabel(plot_, units_.xyLabel);
  axesState_ = 0;
}

void D3SModelPlotVw::LabelAxes(const datamat* map, int32_t step) {
  MatPlotDC* c = cell();
  if (!plot_ || !map || !c) return;
  const windowInfo w = map->window;
  // The extent is packed, and its low 16 bits, read as a signed number, give the height. It is
  // needed because y is labelled from the opposite edge: with H 100, a window at y 10 and height
  // 30, the labels run from 60 to 90 at scale 1.
  const int32_t H = int16_t(c->worldCoordExtent() & 0xFFFF);
  const double v[4] = {w.x * units_.xyScale, (w.x + w.width) * units_.xyScale, (H - (w.y + w.height)) * units_.xyScale,
                       (H - w.y) * units_.xyScale};
  char format[kNumberFormatBytes] = {};
  fieldFormat(v, 4, units_.xyPrec, format);
  VqLibrary& lib = vq();
  // The plot counts in samples, each standing for step points of the map. With a scale of 0.5 and
  // step 4 one sample is 2 units, counted from the window's own edge.
  lib.vqSetXAxisScaleParams(plot_, float(units_.xyScale * step), float(v[0]));
  lib.vqSetYAxisScaleParams(plot_, float(units_.xyScale * step), float(v[2]));
  lib.vqSetAxisLabelFormat(plot_, format);
}

int D3SModelPlotVw::printMSWindowAtxAty(void* dc, int32_t x, int32_t y) {
  if (!plot_) return 0;
  VqLibrary& lib = vq();
  lib.vqSetOffScreenRendering(plot_, 1);
  // Copied before anything changes, since SetPlotBkColor below overwrites background_ as well.
  const uint8_t kept[3] = {background_[0], background_[1], background_[2]};
  if (!dataPending_) {
    lib.vqSetBackgroundColor(plot_, 0, 0, 0);
    const float white[3] = {1, 1, 1};
    SetPlotTextColor(white);
  } else if (MSWinLayer* l = nativeLayer()) {
    SetPlotBkColor(l->insideColor());
  }
  render();
  void* mine = nullptr;
  lib.vqGetDeviceContext(plot_, &mine);
  if (dc && mine) gp_blitToDC(static_cast<gdi::HDC>(dc), static_cast<gdi::HDC>(mine), x, y);
  lib.vqSetBackgroundColor(plot_, kept[0], kept[1], kept[2]);
  std::copy(kept, kept + 3, background_);
  const float black[3] = {0, 0, 0}, white[3] = {1, 1, 1};
  SetPlotTextColor(gp_usingPrintColors() ? black : white);
  lib.vqSetOffScreenRendering(plot_, 0);
  return 1;
}

double D3SModelPlotVw::camera(int which, int axis) {
  float v[3] = {0, 0, 0};
  if (plot_ && which == 0)
    vq().vqGetCameraPosition(plot_, &v[0], &v[1], &v[2]);
  else if (plot_)
    vq().vqGetCameraFocalPoint(plot_, &v[0], &v[1], &v[2]);
  // Axis must be 0, 1 or 2 for x, y and z; it is not checked. Without a plot each coordinate is 0.
  return v[axis];
}

double D3SModelPlotVw::RollPosition() {
  float r = 0;
  if (plot_) vq().vqGetRoll(plot_, &r);
  return r;
}

void* D3SModelPlotVw::MsWinDC() {
  void* dc = nullptr;
  if (plot_) vq().vqGetDeviceContext(plot_, &dc);
  return dc;
}

int D3SModelPlotVw::isMsWinMessage() {
  // The test is a range with both ends included, so it depends on the order of the event codes: a
  // code inserted between these two would be passed on as well.
  return gp_currentEvent.type >= kEvRightButtonUp && gp_currentEvent.type <= kEvCursorMove ? 1 : 0;
}

int64_t D3SModelPlotVw::processWndMsg(void* record) {
  const auto* m = static_cast<const MsWinMessage*>(record);
  // The plot is released before the message switch is looked at, so it goes with its window even
  // when messages are disabled. Afterwards the answer is 0 for disabled messages and -1 for no
  // plot.
  if (m && m->message == win::WM_DESTROY) DeletePlot();
  MSWinLayer* l = nativeLayer();
  if (!l || !l->MsWinMsgEnabled()) return 0;
  return plot_ ? vq().vqMsgProc(plot_, record) : -1;
}

// Showing the window (its own show, or the show of the window it lies in: added to an open
// window, reopened from an icon) hands the library the model first, so that the repaint of the
// showing renders it as every later repaint does; the toolkit's show reaches a view only here.
Layer* D3SModelPlotVw::setVisible(int flag) {
  if (flag) {
    // Read before the base class changes it. Only a real change from hidden to visible asks for a
    // camera reset, so showing an already visible view leaves the user's camera alone.
    const bool appearing = !visible();
    setUnitsStuff();
    CreatePlot();
    if (dataPending_) setPlotData();
    if (appearing && rt::ask_int(paramObject_, rt::sel<"autoSize">, 1)) cameraResetPending_ = 1;
  }
  return MSWinPlotVw::setVisible(flag);
}

StdVw* D3SModelPlotVw::close() {
  // Closing empties the plot but keeps it. The flags set below make the next showing load the data
  // again and return to the stored camera.
  if (plot_) vq().vqClearData(plot_);
  StdVw* v = PlotVw::close();
  dataPending_ = 1;
  cameraPending_ = 1;
  return v;
}

StdVw* D3SModelPlotVw::deleteWindow() {
  // The plot was created on the window's handle, so it is released while the window still exists.
  DeletePlot();
  return PlotVw::deleteWindow();
}

void D3SModelPlotVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  rt::Object* p = paramObject_;
  const bool autoSize = rt::ask_int(p, rt::sel<"autoSize">, 1) != 0;
  // A changed configuration makes everything stale: data, axes, bar and camera. The flags are set
  // before the base class is told, so a redraw started from there already finds them.
  if (aspect == rt::Sel(rt::sel<"changed">)) {
    cameraPending_ = 1;
    scalarBarState_ = 1;
    axesState_ = 1;
    if (autoSize) cameraResetPending_ = 1;
    dataPending_ = 1;
  }
  PlotVw::updateBecause(sender, aspect);
  if (!sender) return;
  if (sender == controlPanel_) {
    if (aspect == rt::Sel(rt::sel<"userReset">)) {
      // Unlike the commands below, a reset also brings back the stored camera, so cameraPending_
      // is set here and not cleared.
      axesState_ = scalarBarState_ = cameraPending_ = dataPending_ = 1;
      if (autoSize) cameraResetPending_ = 1;
      draw();
      return;
    }
    for (rt::Sel s : {rt::Sel(rt::sel<"update">), rt::Sel(rt::sel<"colorSetIndex:">), rt::Sel(rt::sel<"axesMode:">),
                      rt::Sel(rt::sel<"scalesShown:">), rt::Sel(rt::sel<"followCamera:">),
                      rt::Sel(rt::sel<"autoLight:">)}) {
      if (aspect != s) continue;
      // The user's camera stays.
      cameraPending_ = 0;
      dataPending_ = 1;
      if (autoSize) cameraResetPending_ = 1;
      draw();
      if (aspect == rt::Sel(rt::sel<"axesMode:">)) axesState_ = 1;
      if (aspect == rt::Sel(rt::sel<"scalesShown:">)) scalarBarState_ = 1;
    }
  } else if (sender == config()) {
    if (aspect == rt::Sel(rt::sel<"activate">))
      units_.watch(this, true);
    else if (aspect == rt::Sel(rt::sel<"deactivate">))
      units_.watch(this, false);
  } else if (const int what = units_.notice(sender, aspect)) {
    // The labels and scales must be refreshed before the draws below use them.
    if (what == 1 || sender == units_.xyUnitsConverter) setUnitsStuff();
    if (sender == units_.xyUnitsMgr) {
      // The xy units show only on the axes, so a change with hidden axes needs no redraw. The
      // state is set because the flag itself has not changed and SetAxisVisibility would otherwise
      // skip the new labels.
      if (axesShown_) {
        axesState_ = 1;
        draw();
      }
    } else if (sender == units_.zUnitsMgr) {
      scalarBarState_ = 1;
      draw();
      // The panel's limit fields show values in the z unit, so they have to follow the change too.
      if (controlPanel_ && controlPanel_->respondsTo(rt::sel<"updateZFsCntrls">))
        controlPanel_->perform(rt::sel<"updateZFsCntrls">);
    } else if (sender == units_.zUnitsConverter && scalarBarShown_) {
      draw();
    }
  }
}

void D3SModelPlotVw::terminate() {
  // The units are let go first, so that no notice from them reaches a view whose plot is already
  // gone; the base class comes last.
  units_.release(this);
  DeletePlot();
  PlotVw::terminate();
}
