// The test-surface map cell: its creation with the whole cell tree, its accessors, its reaction to
// changes of its parameters and of the application, and its release.
#include "cells/test_map/test_map_cell.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "cells/cell_makers.h"
#include "cells/managers/map_filter_step.h"
#include "cells/test_map/zernike_results.h"
#include "cells/managers/clip_mgr.h"
#include "cells/managers/own_mask_editor.h"
#include "cells/test_map/height_map_results.h"
#include "cells/least_child_cells.h"
#include "cells/profiles/profile_result_cells.h"
#include "cells/texture/texture_map_results.h"
#include "core/record_alloc.h"
#include "model/cells/datamat_exporter.h"
#include "model/startup/startup_options.h"
#include "plot_cells/plot_data_cells.h"
#include "results/figure/figure_results.h"
#include "results/numeric/map_results.h"
#include "results/numeric/roughness_results.h"
#include "results/numeric/result_groups.h"
#include "units/no_value.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "toolkit/layers/layer.h"
#include "views/close_window_of_button.h"
#include "views/params/bool_pc.h"
#include "views/params/fname_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/surf_pc.h"
#include "results/unit_converters/unit_codes.h"

// The operations the three map classes answer alike.
#define TS_MAP_SHARED_OPS                                                                                        \
  TS_OP("windowInfoSelector:", windowInfoSelector), TS_OP("windowInfoSelector", windowInfoSelector),             \
      TS_OP("worldCoordExtent", worldCoordExtent), TS_OP("windowInfoPtr", windowInfoRecord),                     \
      TS_OP("radius", radius), TS_OP("allSurfInfoPtr", allSurfInfoRecord),                                       \
      TS_OP("plnSurfInfoPtr", plnSurfInfoRecord), TS_OP("sphSurfInfoPtr", sphSurfInfoRecord),                    \
      TS_OP("cylSurfInfoPtr", cylSurfInfoRecord), TS_OP("removedSurfInfoPtr", removedSurfInfoRecord),            \
      TS_OP("userCloseWindow", userCloseWindow), TS_OP("filterData:errorMessageSTR:", filterDataRecord),         \
      TS_OP("autoRunScript", autoRunScript), TS_OP("saveEachData", saveEachData),                                \
      TS_OP("addCustomControl:", addCustomControl), TS_OP("freeCustomControls", freeCustomControls)
// The fits, Zernike terms and height records of the surface maps (not of the thickness map).
#define TS_MAP_FIT_OPS                                                                                           \
  TS_OP("surfaceRemovedOrSubtracted", surfaceRemovedOrSubtracted),                                               \
      TS_OP("requestZernikeInfo", requestZernikeInfo), TS_OP("calcZernikeInfo", calcZernikeInfo),                \
      TS_OP("zernikeInfoValid", zernikeInfoValid), TS_OP("zernikeInfoPtr", zernikeInfoRecord),                   \
      TS_OP("zerngenInfoPtr", zerngenInfoRecord), TS_OP("seidelInfoPtr", seidelInfoRecord),                      \
      TS_OP("saveZernikes", saveZernikes), TS_OP("saveZernikesTo:", saveZernikesTo),                             \
      TS_OP("setLastZernikesFilePathSTR:", setLastZernikesFilePathSTR),                                          \
      TS_OP("getLastZernikesFilePath", getLastZernikesFilePath), TS_OP("requestAfcInfo", requestAfcInfo),        \
      TS_OP("calcAfcInfo", calcAfcInfo), TS_OP("afcInfoValid", afcInfoValid), TS_OP("afcInfoPtr", afcInfoRecord), \
      TS_OP("requestProbInfo", requestProbInfo), TS_OP("calcProbInfo", calcProbInfo),                            \
      TS_OP("probInfoValid", probInfoValid), TS_OP("probInfoPtr", probInfoRecord),                               \
      TS_OP("probInfoInvalidate", probInfoInvalidate)
// The film maps' own editor, masks file and the services the editor asks of its master model.
#define TS_MAP_FILM_OPS                                                                                          \
  TS_OP("preZernikeProcess:errorMessageSTR:", preZernikeProcessFilmRecords),                                     \
      TS_OP("loadMasks:maskDir:", loadMasks), TS_OP("maskEditor", maskEditor),                                   \
      TS_OP("openMaskEditor", openMaskEditor), TS_OP("closeMaskEditor", closeMaskEditor), TS_OWN_EDITOR_CLIENT_OPS

// Each TS_OP ties a selector name to a member function, so other objects reach the map by name
// alone and a misspelt name is not a compile error. The surface class alone registers the
// exporter, CSA and average PSD operations and the removeTypePC accessor. Its preZernikeProcess
// selector has four parts, while the film classes register a two-part one.
TS_CLASS(PhTstDC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         ::rt::class_op<"masterModel:lateralUnitsConverter:heightUnitsConverter:", &PhTstDC::masterModelConverters>(),
         TS_MAP_SHARED_OPS, TS_MAP_FIT_OPS, TS_OP("segmentingDoneSelector:", segmentingDoneSelector),
         TS_OP("worldCoordExtentSelector:", worldCoordExtentSelector),
         TS_OP("segmentingDoneSelector", segmentingDoneSelector),
         TS_OP("worldCoordExtentSelector", worldCoordExtentSelector),
         TS_OP("createDataExporters", createDataExporters), TS_OP("freeDataExporters", freeDataExporters),
         TS_OP("nomRadCrvPC", nomRadCrvPC), TS_OP("toolOffsetSignPC", toolOffsetSignPC),
         TS_OP("removeTypePC", removeTypePC),
         TS_OP("preZernikeProcess:errorMessageSTR:window:filterDataFlag:", preZernikeProcessRecords),
         TS_OP("processZernikeAndRemove:updateGlobals:updateAttrCells:window:", processZernikeAndRemoveRecord),
         TS_OP("requestCsaX", requestCsaX), TS_OP("requestCsaY", requestCsaY), TS_OP("calcCsaX", calcCsaX),
         TS_OP("calcCsaY", calcCsaY), TS_OP("csaXValid", csaXValid), TS_OP("csaYValid", csaYValid),
         TS_OP("csaXVector", csaXRecord), TS_OP("csaYVector", csaYRecord), TS_OP("requestAvgXPsd", requestAvgXPsd),
         TS_OP("requestAvgYPsd", requestAvgYPsd), TS_OP("calcAvgXPsd", calcAvgXPsd), TS_OP("calcAvgYPsd", calcAvgYPsd),
         TS_OP("avgXPsdValid", avgXPsdValid), TS_OP("avgYPsdValid", avgYPsdValid),
         TS_OP("avgXPsdInfo", avgXPsdRecord), TS_OP("avgYPsdInfo", avgYPsdRecord));
// The nominal radius and tool offset accessors are the same C++ functions as on the surface class,
// but registered under fBtm names. An object asking for nomRadCrvPC and one asking for
// nomRadCrvfBtmPC therefore reach different maps.
TS_CLASS(PhTstFBtDC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         ::rt::class_op<"masterModel:lateralUnitsConverter:heightUnitsConverter:", &PhTstFBtDC::masterModelConverters>(),
         TS_MAP_SHARED_OPS, TS_MAP_FIT_OPS, TS_MAP_FILM_OPS, TS_OP("nomRadCrvfBtmPC", nomRadCrvPC),
         TS_OP("toolOffsetSignfBtmPC", toolOffsetSignPC));
// TS_MAP_FIT_OPS is left out here. That matches buildParameters and buildChildren, which give the
// thickness kind no removal, Zernike or Seidel cells, so the fit operations would have no settings
// to read.
TS_CLASS(PhTstFThDC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         ::rt::class_op<"masterModel:lateralUnitsConverter:heightUnitsConverter:", &PhTstFThDC::masterModelConverters>(),
         TS_MAP_SHARED_OPS, TS_MAP_FILM_OPS);

namespace {

// Unit codes that go with a converter whenever a cell is made: the code says what the stored
// number is in, the converter handles what the user sees. The per-pixel and angstrom-square-micron
// codes are the x and y units of the two average PSD plots, the square metre code serves the CSA
// cells, and the per-metre code the cut-off frequencies.
constexpr int32_t kSquareMetres = 45;
constexpr int32_t kPerPixel = 106;
constexpr int32_t kPerMetre = 115;
constexpr int32_t kAngstromSquareMicrons = 303;

// Menu key 0 unless the program was started with special diagnostics.
template <class C>
C* diagnostic_only(C* c) {
  // A null cell passes straight through, so a factory call can be wrapped directly, as the
  // checksum cell is in buildChildrenTail. The cell is created and listed in either case and only
  // its menu key differs, so code that reads fields such as filterWindowTypePC_ needs no test for
  // the diagnostics setting.
  if (c && !startupSettings.diagnosticsEnabled) c->menuKey(0);
  return c;
}

SelPC* test_map_selection(const char* ident, const char* label, SelPC::Entries e) {
  return SelPC::withEntries(ident, label, e);
}

// Units and converter are set only when at least one is given. A plain count such as P_TRIM_CNT
// passes neither and keeps the cell's own defaults, while P_SPHERE_RADIUS passes kMetres and the
// linear converter.
NumPC* test_map_cell_number(const char* ident, const char* label, int32_t units = 0, rt::Object* converter = nullptr) {
  auto* c = rt::make<NumPC>();
  c->identSTR(ident)->labelSTR(label);
  if (units || converter) c->internalUnitsUnitsConverter(units, converter);
  return c;
}

MnuPC* menu(const char* ident, const char* label) {
  auto* m = rt::make<MnuPC>();
  m->identSTR(ident)->labelSTR(label);
  return m;
}

// The button stores a target and the name of the operation to send it. The target need not be the
// map: the export buttons are aimed at the data exporter, so that object has to exist before they
// are made.
ActPC* test_map_cell_button(const char* ident, const char* label, rt::Object* client, rt::Sel action) {
  auto* b = rt::make<ActPC>();
  b->labelSTR(label)->identSTR(ident);
  b->client(client)->actionSelector(action);
  return b;
}

const SelPC::Entries kTestMapFilterKinds = {{0, "Off"}, {1, "Low Pass"}, {2, "High Pass"}, {3, "Band Pass"}, {4, "Band Reject"}};
// The key, not the position in the list, is what selectionKey holds. Key 7 stands before key 6 so
// that each auto variant follows its plain form; a new entry needs an unused key and must not
// shift the others.
const SelPC::Entries kTestMapFilterTypes = {{0, "Average"},      {1, "Median"},
                                     {2, "2 Sigma"},      {3, "FFT Auto"},
                                     {4, "FFT Fixed"},    {5, "Gauss Spline"},
                                     {7, "Gauss Spline Auto"}, {6, "Robust Gauss Spline"},
                                     {8, "Robust Gauss Spline Auto"}};
// The thickness map low-pass filters only, with the kernel and FFT filters.
const SelPC::Entries kThicknessFilterKinds = {{0, "Off"}, {1, "Low Pass"}};
// Keys 0 to 4 carry the same labels as in the full list, so code that compares a filter type key
// works for all three kinds of map.
const SelPC::Entries kThicknessFilterTypes = {
    {0, "Average"}, {1, "Median"}, {2, "2 Sigma"}, {3, "FFT Auto"}, {4, "FFT Fixed"}};
// The keys are not consecutive: 0 is followed by 2. Code must compare keys and not treat them as
// indexes into this list.
const SelPC::Entries kWindowTypes = {{0, "None"}, {2, "Uniform"}, {3, "Hanning"}, {4, "Hamming"}};
const SelPC::Entries kWindowShapes = {{0, "Rectangle"}, {1, "Circle"}};
const SelPC::Entries kTestMapTrimModes = {{0, "All"}, {1, "Outside"}};
const SelPC::Entries kCutoffShapes = {{1, "Sinusoid"}, {2, "Gaussian"}};
const SelPC::Entries kOffOn = {{0, "Off"}, {1, "On"}};
// The key equals the number in its label, with 0 for none, so the selected key can be read
// directly as the term count. The same holds for the sample list below, where key 3 is a sample of
// 3.
const SelPC::Entries kZernTerms = {{0, "None"}, {3, "3"},   {4, "4"},   {9, "9"},
                                   {16, "16"},  {25, "25"}, {36, "36"}, {37, "37"}};
const SelPC::Entries kZernSamples = {{1, " 1"}, {2, " 2"}, {3, " 3"}, {4, " 4"}};
const SelPC::Entries kCsaRefTypes = {{0, "Area"}, {1, "PV"}};

// The ident and label this cell shows under the test map.
DataCell* named(DataCell* c, const char* ident, const char* label) {
  // Called after the factory, so the ident and label given here replace whatever the cell class
  // set for itself. Null is handed back unchanged, which lets the result go straight into an add
  // call when a class was not available.
  if (c) c->identSTR(ident)->labelSTR(label);
  return c;
}

void attribute_value(ParamCell* cell, double v) {
  // Which attribute cells exist depends on the kind of map and on the application; a thickness map
  // has no sphere radius attribute, for instance. Returning on null lets a caller pass a field
  // without knowing the kind.
  if (!cell) return;
  // The setter is picked by the cell's run-time class. Selection and on/off cells take an integer,
  // so the double is cut toward zero: 3.0 selects key 3, and 3.9 would too. The last branch serves
  // a cell of none of the three classes that still answers selectionKey:, and a cell that fits no
  // branch is left as it is.
  if (cell->isKindOf(SelPC::staticClass()))
    static_cast<SelPC*>(cell)->selectionKey(static_cast<int32_t>(v));
  else if (cell->isKindOf(NumPC::staticClass()))
    static_cast<NumPC*>(cell)->number(v);
  else if (cell->isKindOf(BoolPC::staticClass()))
    static_cast<BoolPC*>(cell)->state(static_cast<int32_t>(v));
  else if (cell->respondsTo(rt::sel<"selectionKey:">))
    cell->perform(rt::sel<"selectionKey:">, static_cast<int32_t>(v));
}

}  // namespace

TestMapCell::TestMapCell() {
  // Results start as no value and not as zero, because a zero would look like a measured result.
  // The numeric cells made in buildChildren point straight at these doubles, so what is stored
  // here is what they read before the first calculation.
  for (double& v : values_) v = kNoValue;
  csaRefHeight_ = filmVolume_ = kNoValue;
}
TestMapCell::TestMapCell(rt::ArchiveInit a) : MatDC(a) {
  // A restored cell does not pass through the default constructor, so the same initialisation is
  // repeated here. A result member added to the class has to be set in all three constructors.
  for (double& v : values_) v = kNoValue;
  csaRefHeight_ = filmVolume_ = kNoValue;
}
// A copy shares the cells by reference, as the data-cell copy does; its records start empty, so it
// owns no buffer of the original's.
TestMapCell::TestMapCell(const TestMapCell& other)
    : MatDC(other),
      lateralCvtr_(other.lateralCvtr_),
      heightCvtr_(other.heightCvtr_),
      windowSel_(other.windowSel_),
      segmentedSel_(other.segmentedSel_),
      extentSel_(other.extentSel_) {
  for (double& v : values_) v = kNoValue;
  csaRefHeight_ = filmVolume_ = kNoValue;
  // The kind and the height unit describe the map itself and are no calculated results, so they
  // are taken over while the results above restart at no value. The managers, the exporter and the
  // cell fields are not named in this constructor.
  kind_ = other.kind_;
  heightUnitsCode_ = other.heightUnitsCode_;
}

// A null class means PhTstDC itself, and a subclass may be passed to get an instance of that
// subclass. The downcast holds because build returns null unless the class descends from the one
// that belongs to the kind. The two film factories below work the same way with their own kind.
PhTstDC* PhTstDC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                        rt::Object* height) {
  return static_cast<PhTstDC*>(build(Kind::surface, cls ? cls : staticClass(), model, lateral, height));
}
PhTstFBtDC* PhTstFBtDC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                              rt::Object* height) {
  return static_cast<PhTstFBtDC*>(build(Kind::filmBottom, cls ? cls : staticClass(), model, lateral, height));
}
PhTstFThDC* PhTstFThDC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                              rt::Object* height) {
  return static_cast<PhTstFThDC*>(build(Kind::filmThickness, cls ? cls : staticClass(), model, lateral, height));
}

TestMapCell* TestMapCell::build(Kind kind, const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                rt::Object* height) {
  // Indexed by the Kind value, as kIdents is further down. Both tables have to keep the order
  // surface, film bottom, film thickness, or a map would be checked against the wrong class and
  // get another map's ident.
  static const rt::Class* const kClasses[] = {PhTstDC::staticClass(), PhTstFBtDC::staticClass(),
                                              PhTstFThDC::staticClass()};
  // The check comes before anything is allocated, so a null or unrelated class costs nothing and
  // the caller gets null.
  if (!cls || !cls->isSubclassOf(kClasses[static_cast<int>(kind)])) return nullptr;
  // 1-2
  auto* c = static_cast<TestMapCell*>(MatDC::masterModelNew(cls, model));
  if (!c) return nullptr;
  // Set straight after creation because the steps that follow branch on it: which managers are
  // made, which parameter lists are used and which results are added.
  c->kind_ = kind;
  static const char* const kIdents[] = {"D_PH_TST_MAT", "D_PH_TST_BT_MAT", "D_PH_TST_TH_MAT"};
  c->identSTR(kIdents[static_cast<int>(kind)]);
  // 3: a film map keeps the lateral converter only while it builds.
  c->windowSel_ = rt::sel<"windowInfoPtr">;
  // The surface map alone names a segmenting-done operation here. It can be replaced later through
  // segmentingDoneSelector.
  if (kind == Kind::surface) c->segmentedSel_ = rt::sel<"T1_segmentingDone">;
  // Both converters must be stored before the exporter and the children are made, since
  // createDataExporters, buildParameters and buildChildren read them from the fields and not from
  // arguments.
  c->lateralCvtr_ = lateral;
  c->heightCvtr_ = height;
  // 4
  rt::Object* angle = model_converter(model, rt::sel<"angleUnitsConverter">);
  if (kind == Kind::filmThickness) c->heightUnitsCode_ = kCounts;
  // 5
  rt::Object* autoAp = nullptr;
  // The aperture manager's class is looked up by name at run time. When it is not registered,
  // autoApMgr_ stays null, and the later calls that add its parameters and attributes are skipped.
  if (const rt::Class* a = rt::class_named("AutoApMgr"))
    autoAp = a->perform(rt::sel<"masterModel:lateralUnCvtr:angleUnCvtr:client:options:">, model, lateral, angle, c,
                        int32_t{255})
                 .obj();
  c->autoApMgr_ = autoAp;
  // The thickness map gets no clip manager. The code that adds clip parameters, attributes and
  // results therefore tests clipMgr_ and not the kind.
  if (kind != Kind::filmThickness)
    c->clipMgr_ = ClipMgr::masterModelHeightUnCvtrClientOptions(ClipMgr::staticClass(), model, height, c, 0);
  // The film managers have to exist before buildButtons runs, because it fetches the mask
  // adjustment manager's button tree. Made later, the trees would be left out without any error.
  if (c->isFilm()) c->buildFilmManagers(model, lateral, height);
  // 6: only the test-surface map exports.
  if (kind == Kind::surface) c->createDataExporters();
  // 7: the records start empty and not valid (the constructor's state).
  c->buildButtons(model);
  // The order of the four build steps matters. buildParameters creates the Z-angle, volume,
  // top-area and material-ratio cells and leaves them in pendingChildren_ and tpDC_.
  // buildAttributes then takes the attribute trees of the last two, and picks its removal cell by
  // the class of removeTypePC_. buildChildren places the cells among the results and clears the
  // slots.
  c->buildParameters(model);
  c->buildAttributes(model);
  c->buildChildren(model);
  // Dropped only now, because the parameter and result cells of a film map are given this
  // converter while they are built. After this line a film map's own lateralCvtr_ is null, so
  // later code must not count on it.
  if (c->isFilm()) c->lateralCvtr_ = nullptr;
  // 13
  if (model) model->rt::Object::addDependent(c);
  // The last step of the build. updateBecause returns at once while this flag is 0, so notices are
  // acted on only when the cell tree is complete.
  c->updateEnabled_ = 1;
  return c;
}

void TestMapCell::buildButtons(rt::Object* model) {
  addActuator(test_map_cell_button("B_SAVE_DATA", "Save Data", this, rt::sel<"saveData">));
  addActuator(test_map_cell_button("B_SAVE_EACH_DATA", "Save Each Data", this, rt::sel<"saveEachData">));
  // The exporter exists only on a surface map under the aspherical application, see
  // createDataExporters; testing the pointer covers both conditions. The three entries send their
  // operation to the exporter and not to the map.
  if (dataExporter_) {
    MnuPC* m = menu("B_EXPORT_DATA", "Export Data");
    m->addChild(test_map_cell_button("B_EXPORT_HEIGHT_MAP", "Export Height Map", dataExporter_, rt::sel<"userExportMap">));
    m->addChild(test_map_cell_button("B_EXPORT_HEIGHT_PROFILE_X", "Export Height Profile X", dataExporter_,
                       rt::sel<"userExportProfileX">));
    m->addChild(test_map_cell_button("B_EXPORT_HEIGHT_PROFILE_Y", "Export Height Profile Y", dataExporter_,
                       rt::sel<"userExportProfileY">));
    addActuator(m);
  }
  // Left out for the thickness map, which registers no saveZernikes operation, and for the FTP
  // application, where no Zernike parameter, attribute or result cells are made either.
  if (kind_ != Kind::filmThickness && !rt::kind_of_named(model, "FTPApp"))
    addActuator(test_map_cell_button("B_SAVE_ZERNIKES", "Save Zernikes", this, rt::sel<"saveZernikes">));
  if (isFilm()) addMaskAdjustTree(rt::sel<"getActuatorCellTree">, 'B');
  // The button is kept in a field because userCloseWindow finds the window to close through it.
  closeWinPC_ = test_map_cell_button("B_CLOSE_WIN", "Close Window", this, rt::sel<"userCloseWindow">);
  addActuator(closeWinPC_);
}

void TestMapCell::buildParameters(rt::Object* model) {
  const bool ftp = rt::kind_of_named(model, "FTPApp");
  const bool thickness = kind_ == Kind::filmThickness;
  rt::Object* linear = model_converter(model, rt::sel<"linearUnitsConverter">);
  rt::Object* angle = model_converter(model, rt::sel<"angleUnitsConverter">);
  rt::Object* freq = model_converter(model, rt::sel<"spatialFreqUnitsConverter">);
  rt::Object* area = model_converter(model, rt::sel<"areaUnitsConverter">);
  // Each cell passed here gets the map as a dependent, so its changes arrive in updateBecause. A
  // new cell added this way also belongs in watchedCells, or its changes will not mark the data
  // stale, and in the list in terminate, or the dependency outlives the map. The callers set the
  // default values before calling this.
  auto add = [this](ParamCell* c) {
    c->rt::Object::addDependent(this);
    addParam(c);
  };
  // The manager received this map as its client when it was made, so it needs no argument to know
  // where its parameters go.
  if (autoApMgr_) autoApMgr_->perform(rt::sel<"addParamsShared">);
  minAreaSizePC_ = test_map_cell_number("P_MIN_AREA_SIZE", "Min Area Size:");
  minAreaSizePC_->minNumber(0)->defaultPrec(0);
  minAreaSizePC_->number(0);
  add(minAreaSizePC_);
  trimCntPC_ = test_map_cell_number("P_TRIM_CNT", "Trim:");
  trimCntPC_->minNumber(0)->defaultPrec(0);
  trimCntPC_->number(0);
  add(trimCntPC_);
  trimModePC_ = test_map_selection("P_TRIM_MODE", "Trim Mode:", kTestMapTrimModes);
  trimModePC_->dropDownMenu(0)->selectionKey(0);
  add(trimModePC_);
  spikesPC_ = new_bool("P_SPIKES", "Remove Spikes:");
  spikesPC_->state(0);
  add(spikesPC_);
  spikeHtPC_ = test_map_cell_number("P_SPIKE_HT", "Spike Height(xRMS):");
  spikeHtPC_->minNumber(0)->defaultWidth(5)->defaultPrec(2);
  // The height limit is preset to 7.5, in multiples of the rms as the label says, although spike
  // removal itself starts switched off. Switching it on then works without further input.
  spikeHtPC_->number(7.5);
  add(spikeHtPC_);
  // The thickness map gets the short lists for kind and type, and no spline parameters further
  // down. Its filter attributes in buildAttributes have to use the same lists, or a recorded key
  // could have no label.
  filterPC_ = test_map_selection("P_FILTER", "Filter:", thickness ? kThicknessFilterKinds : kTestMapFilterKinds);
  filterPC_->selectionKey(0);
  add(filterPC_);
  filterTypePC_ = test_map_selection("P_FILTER_TYPE", "Filter Type:", thickness ? kThicknessFilterTypes : kTestMapFilterTypes);
  filterTypePC_->selectionKey(0);
  add(filterTypePC_);
  filterWindowTypePC_ = diagnostic_only(test_map_selection("P_FILTER_WINDOW_TYPE", "Filter Window Type:", kWindowTypes));
  filterWindowTypePC_->selectionKey(0);
  add(filterWindowTypePC_);
  filterWindowShapePC_ = diagnostic_only(test_map_selection("P_FILTER_WINDOW_SHAPE", "Filter Window Shape:", kWindowShapes));
  filterWindowShapePC_->dropDownMenu(0)->selectionKey(0);
  add(filterWindowShapePC_);
  // The sizes run from 3 to 49 in steps of 2, so a window has an odd width and a pixel at its
  // centre. The attribute cell A_FILTER_SIZE is given the same range and must follow any change
  // here.
  filterSizePC_ = test_map_selection("P_FILTER_SIZE", "Filter Window Size:", {})->addNumberedKeys(3, 49, 2);
  filterSizePC_->selectionKey(3);
  add(filterSizePC_);
  // The member is passed by reference, so the new cell lands in the field itself. Frequencies are
  // held per metre and wavelengths in metres, which makes the two plain reciprocals with no scale
  // factor: 0.00025 m goes with 4000 per metre. Both start at no value, and hugeAllowed is set
  // before that value is stored.
  auto cutoff = [&](NumPC*& field, const char* ident, const char* label, int32_t units, rt::Object* cvtr) {
    field = test_map_cell_number(ident, label, units, cvtr);
    field->minNumber(0)->hugeAllowed(1)->defaultWidth(11)->defaultPrec(5);
    field->number(kNoValue);
    add(field);
  };
  cutoff(cutoffFreqPC_, "P_CUTOFF_FREQ", "Filter Low Freq:", kPerMetre, freq);
  cutoff(cutoffWavePC_, "P_CUTOFF_WAVE", "Filter Low Wavelen:", kMetres, linear);
  cutoff(hiCutoffFreqPC_, "P_HI_CUTOFF_FREQ", "Filter High Freq:", kPerMetre, freq);
  cutoff(hiCutoffWavePC_, "P_HI_CUTOFF_WAVE", "Filter High Wavelen:", kMetres, linear);
  auto spline = [&](NumPC*& field, const char* ident, const char* label, double min, double value) {
    field = test_map_cell_number(ident, label);
    field->minNumber(min)->defaultWidth(9)->defaultPrec(6);
    field->number(value);
    add(field);
  };
  // A thickness map leaves the three spline fields null, in keeping with its filter types, which
  // end at FFT Fixed. Code that reads these fields has to allow for null.
  if (!thickness) {
    spline(splineTensionPC_, "P_SPLINE_TENSION", "Spline Tension:", 0, 0.625242);
    splineTensionPC_->maxNumber(1);
    spline(splineBeatonCoefPC_, "P_SPLINE_BEATON_COEF", "Spline Beaton Coef:", 0, 4.447806654);
    spline(splineFillPC_, "P_SPLINE_FILL", "Spline Fill:", -2, 100);
  }
  filterCutoffPC_ = test_map_selection("P_FILTER_CUTOFF", "Filter Cutoff:", kCutoffShapes);
  filterCutoffPC_->dropDownMenu(0)->selectionKey(1);
  add(filterCutoffPC_);
  filterTrimPC_ = new_bool("P_FILTER_TRIM", "Filter Trim:");
  filterTrimPC_->state(1);
  add(filterTrimPC_);
  if (!thickness) {
    // The removal cell: the bit-set test_map_selection, or the interferometer family's mode cell.
    if (!ftp && (rt::kind_of_named(model, "OrvaneApp") || rt::kind_of_named(model, "KVLApp"))) {
      // For two of the application classes the removal parameter is a mode cell and not a
      // selection of surface types. buildAttributes looks at the class of this cell to make the
      // matching attribute, so the choice is made in one place only.
      SurfPC* s = SurfPC::newCell(nullptr);
      s->enabledModes(0xF0)->currentMode(2);
      s->selectionKey(3);
      removeTypePC_ = s;
    } else {
      // The offered surfaces vary: the fixed-radius sphere is missing under the FTP application
      // and the fourth order on a bottom surface. Code that sets this selection must keep to the
      // keys that were added for the map at hand.
      SurfSelPC* s = SurfSelPC::newCell(nullptr);
      if (!ftp) s->addKeyLabelSTR(removal::kFixRadSphere, "Fix Rad Sphere");
      s->addKeyLabelSTR(removal::kFixAngleCone, "Fix Angle Cone");
      s->addKeyLabelSTR(removal::kVarAngleCone, "Var Angle Cone");
      // The bottom surface is never taken out to fourth order.
      if (kind_ == Kind::surface) s->addKeyLabelSTR(removal::kFourthOrder, "4th Order");
      s->selectionKey(3);
      removeTypePC_ = s;
    }
    add(removeTypePC_);
    subtractPC_ = test_map_selection("P_SUBTRACT", "Subtract:", {{0, "Off"}});
    // Key 1 exists only outside the FTP application. updateBecause compares with this same key to
    // decide whether new generated Zernike data from the model concerns this map.
    if (!ftp) subtractPC_->addKeyLabelSTR(1, "Gen Zern")->dropDownMenu(0);
    subtractPC_->selectionKey(0);
    add(subtractPC_);
    sphereRadiusPC_ = test_map_cell_number("P_SPHERE_RADIUS", "Sphere Radius:", kMetres, linear);
    sphereRadiusPC_->number(0);
    add(sphereRadiusPC_);
    coneAnglePC_ = test_map_cell_number("P_CONE_ANGLE", "Cone Angle:", kRadians, angle);
    // The angle is held in radians, so the limits are plus and minus pi whatever unit the
    // converter shows.
    coneAnglePC_->maxNumber(std::numbers::pi)->minNumber(-std::numbers::pi)->hugeAllowed(1);
    coneAnglePC_->number(0);
    add(coneAnglePC_);
    // Under the FTP application both Zernike fields stay null. watchedCells and terminate pass
    // over null entries, so they need no case for it.
    if (!ftp) {
      zernTermsPC_ = test_map_selection("P_ZERN_TERMS", "Zernike Terms:", kZernTerms);
      zernTermsPC_->selectionKey(0);
      add(zernTermsPC_);
      zernSamplePC_ = test_map_selection("P_ZERN_SAMPLE", "Zernike Sample:", kZernSamples);
      zernSamplePC_->selectionKey(1);
      add(zernSamplePC_);
    }
    nomRadCrvPC_ = test_map_cell_number("P_NOM_RAD_CURV", "Nominal RadCrv:", kMetres, linear);
    nomRadCrvPC_->number(0);
    add(nomRadCrvPC_);
    toolOffsetSignPC_ = test_map_selection("P_TOOL_OFFSET_SIGN", "Tool Offset Sign:", {{0, "Unchanged"}, {1, "Changed"}});
    toolOffsetSignPC_->dropDownMenu(0)->selectionKey(0);
    add(toolOffsetSignPC_);
  }
  dataFillPC_ = test_map_selection("P_DATA_FILL", "Data Fill:", kOffOn);
  dataFillPC_->dropDownMenu(0)->selectionKey(0);
  add(dataFillPC_);
  dataFillMaxPC_ = test_map_cell_number("P_DATA_FILL_MAX", "Data Fill Max:");
  // The lower limit is -1 and not 0, so code that reads this number has to cope with a negative
  // value. Filling itself starts switched off, with 25 as the preset maximum.
  dataFillMaxPC_->minNumber(-1)->defaultWidth(5)->defaultPrec(0);
  dataFillMaxPC_->number(25);
  add(dataFillMaxPC_);
  if (clipMgr_) clipMgr_->addParamsShared();
  if (!thickness) {
    // The volume, Z-angle and top-area cells add their menus now and become children later.
    DataCell* vol = make_cell("VolDC", rt::sel<"masterModel:heightUnits:heightUnitsConverter:">,
                              {model, int32_t{kCounts}, heightCvtr_});
    // When the cell could not be made, its menu is left out and the build goes on. The data
    // selector makes the volume cell ask for the map's height matrix through datamatPtr.
    if (vol) {
      vol->dataSelector(rt::sel<"datamatPtr">);
      vol->perform(rt::sel<"addParamsToDC:">, this);
    }
    DataCell* zAngle = make_cell(
        "ZAngleDC",
        rt::sel<"masterModel:client:heightUnits:heightUnitsConverter:lateralUnits:lateralUnitsConverter:angleUnits:"
                "angleUnitsConverter:">,
        {model, this, int32_t{kCounts}, heightCvtr_, int32_t{kPixels}, lateralCvtr_, int32_t{kRadians}, angle});
    if (zAngle) {
      // The menu key is set before the cell adds its parameters. The cell joins the results in
      // every session, and its own menu key depends on the diagnostics setting.
      diagnostic_only(zAngle);
      zAngle->perform(rt::sel<"addParamsToDC:">, this);
    }
    DataCell* topArea = make_cell("TopAreaFitDC",
                                  rt::sel<"masterModel:areaUnCvtr:heightUnCvtr:lateralUnCvtr:menuLabelSTR:">,
                                  {model, area, heightCvtr_, lateralCvtr_, rt::Value()});
    // The tree comes back as a plain object from an operation called by name, so its class is
    // tested before the cast. A null or other kind of object is dropped. The attribute tree in
    // buildAttributes is handled the same way.
    if (topArea)
      if (rt::Object* tree = topArea->perform(rt::sel<"getParamCellTree">).obj())
        if (tree->isKindOf(ParamCell::staticClass())) addParam(static_cast<ParamCell*>(tree));
    // Kept as children-to-be: the result table places them.
    pendingChildren_[0] = zAngle;
    // The slot numbers are fixed between the build steps: 0 is the Z-angle cell, 1 the volume cell
    // and 2 the top-area cell. buildAttributes reads slot 2 and buildChildren adds each slot at
    // its own place in the result order.
    pendingChildren_[1] = vol;
    pendingChildren_[2] = topArea;
    // Made here and not in buildChildren because its parameter tree goes into the Bearing Ratio
    // menu right away. The cell itself is attached later, as a child of the bearing ratio result.
    tpDC_ = TpDC::masterModelUnits(TpDC::staticClass(), model, kCounts, heightCvtr_, nullptr);
    MnuPC* bear = menu("P_BEAR_RATIO", "Bearing Ratio");
    if (tpDC_) {
      tpDC_->dataSource(this);
      // The bottom surface's material-ratio curve has no reference of its own to follow.
      if (kind_ == Kind::surface && tpDC_->respondsTo(rt::sel<"client:">)) tpDC_->perform(rt::sel<"client:">, this);
      if (MnuPC* t = static_cast<TpDC*>(tpDC_)->getParamCellTree()) bear->addChild(t);
    }
    addParam(bear);
  }
  MnuPC* custom = menu("P_CUSTOM", "Custom");
  auto* createNew = rt::make<ParamCell>();
  createNew->identSTR("P_CREATE_NEW")->labelSTR("Create New");
  createNew->menuKey(2);
  custom->addChild(createNew);
  addParam(custom);
  if (isFilm()) addMasksParams();
  MnuPC* script = menu("P_SCRIPT", "Script");
  autoRunScriptPC_ = new_bool("P_AUTO_RUN_SCRIPT", "Auto Run Script:");
  autoRunScriptPC_->state(0);
  // The script cells are added to their menu and not through the local add helper, so the map has
  // to be registered as a dependent by hand. The CSA cells further down are treated the same way.
  autoRunScriptPC_->rt::Object::addDependent(this);
  script->addChild(autoRunScriptPC_);
  scriptRecursionPC_ = diagnostic_only(test_map_selection("P_AUTO_RUN_SCRIPT_RECURSION", "Script Recursion:",
                                                 {{0, "Disallowed"}, {1, "Allowed"}}));
  scriptRecursionPC_->dropDownMenu(0)->selectionKey(0);
  scriptRecursionPC_->rt::Object::addDependent(this);
  script->addChild(scriptRecursionPC_);
  scriptFilePC_ = static_cast<FNamePC*>(StrPC::newCapacity(FNamePC::staticClass(), 20));
  scriptFilePC_->identSTR("P_SCRIPT_FILE")->labelSTR("Script File:");
  scriptFilePC_->defaultWidth(20);
  const char* dflt = "MyScript.scr";
  rt::Object* name = nullptr;
  // The file manager supplies the default script name when its class is registered and answers the
  // request. Otherwise, or when the answer is not a string, MyScript.scr is used.
  if (const rt::Class* fm = rt::class_named("FileManager"))
    if (fm->respondsTo(rt::sel<"dfltFilenameFor:">)) name = fm->perform(rt::sel<"dfltFilenameFor:">, int32_t{12}).obj();
  if (name && name->isKindOf(rt::CharString::staticClass())) dflt = static_cast<rt::CharString*>(name)->str();
  scriptFilePC_->string(dflt);
  // Freed only after string(dflt) above, since dflt may point into this object's text. Freeing it
  // earlier would hand the cell a dangling pointer.
  if (name) name->free();
  scriptFilePC_->rt::Object::addDependent(this);
  script->addChild(scriptFilePC_);
  addParam(script);
  // The film maps end here. The CSA menu belongs to the surface map, whose class alone registers
  // the CSA operations.
  if (kind_ != Kind::surface) return;
  MnuPC* csa = menu("P_CSA", "CSA");
  csaRefTypePC_ = test_map_selection("P_CSA_REF_TYPE", "CSA Reference Type:", kCsaRefTypes);
  csaRefTypePC_->dropDownMenu(0)->selectionKey(0);
  csaRefTypePC_->rt::Object::addDependent(this);
  csa->addChild(csaRefTypePC_);
  csaRefPercPC_ = test_map_cell_number("P_CSA_REF_PERC", "CSA Reference (%):");
  csaRefPercPC_->minNumber(0)->maxNumber(100)->hugeAllowed(1)->defaultWidth(5)->defaultPrec(2);
  // The reference starts at no value within the allowed range of 0 to 100, so an unset percentage
  // can be told from a real 0.
  csaRefPercPC_->number(kNoValue);
  csaRefPercPC_->rt::Object::addDependent(this);
  csa->addChild(csaRefPercPC_);
  addParam(csa);
}

void TestMapCell::buildAttributes(rt::Object* model) {
  const bool ftp = rt::kind_of_named(model, "FTPApp");
  const bool thickness = kind_ == Kind::filmThickness;
  rt::Object* linear = model_converter(model, rt::sel<"linearUnitsConverter">);
  rt::Object* angle = model_converter(model, rt::sel<"angleUnitsConverter">);
  rt::Object* freq = model_converter(model, rt::sel<"spatialFreqUnitsConverter">);
  // Attributes record the settings the data was processed with, so the user cannot edit them.
  // Unlike the parameters they get no dependent: set_attribute writes them, and the map has no
  // need to hear of it.
  auto add = [this](ParamCell* c) {
    c->readOnly(1);
    addAttrib(c);
  };
  if (autoApMgr_) autoApMgr_->perform(rt::sel<"addAttribsShared">);
  minAreaSizeAttr_ = test_map_cell_number("A_MIN_AREA_SIZE", "Min Area Size:");
  minAreaSizeAttr_->defaultPrec(0);
  add(minAreaSizeAttr_);
  trimCntAttr_ = test_map_cell_number("A_TRIM_CNT", "Trimmed:");
  trimCntAttr_->defaultPrec(0);
  add(trimCntAttr_);
  trimModeAttr_ = test_map_selection("A_TRIM_MODE", "Trim Mode:", kTestMapTrimModes);
  add(trimModeAttr_);
  spikesAttr_ = new_bool("A_SPIKES", "Spikes Removed:");
  add(spikesAttr_);
  spikeHtAttr_ = test_map_cell_number("A_SPIKE_HT", "Spike Height(xRMS):");
  spikeHtAttr_->defaultWidth(5)->defaultPrec(2);
  add(spikeHtAttr_);
  filterAttr_ = test_map_selection("A_FILTER", "Filter:", thickness ? kThicknessFilterKinds : kTestMapFilterKinds);
  add(filterAttr_);
  filterTypeAttr_ = test_map_selection("A_FILTER_TYPE", "Filter Type:", thickness ? kThicknessFilterTypes : kTestMapFilterTypes);
  add(filterTypeAttr_);
  filterSizeAttr_ = test_map_selection("A_FILTER_SIZE", "Filter Window Size:", {})->addNumberedKeys(3, 49, 2);
  add(filterSizeAttr_);
  filterWindowTypeAttr_ = diagnostic_only(test_map_selection("A_FILTER_WINDOW_TYPE", "Filter Window Type:", kWindowTypes));
  add(filterWindowTypeAttr_);
  filterWindowShapeAttr_ = diagnostic_only(test_map_selection("A_FILTER_WINDOW_SHAPE", "Filter Window Shape:", kWindowShapes));
  add(filterWindowShapeAttr_);
  auto cutoff = [&](NumPC*& field, const char* ident, const char* label, int32_t units, rt::Object* cvtr) {
    field = test_map_cell_number(ident, label, units, cvtr);
    field->defaultWidth(11)->defaultPrec(5);
    add(field);
  };
  cutoff(cutoffFreqAttr_, "A_CUTOFF_FREQ", "Filter Low Freq:", kPerMetre, freq);
  cutoff(cutoffWaveAttr_, "A_CUTOFF_WAVE", "Filter Low Wavelen:", kMetres, linear);
  cutoff(hiCutoffFreqAttr_, "A_HI_CUTOFF_FREQ", "Filter High Freq:", kPerMetre, freq);
  cutoff(hiCutoffWaveAttr_, "A_HI_CUTOFF_WAVE", "Filter High Wavelen:", kMetres, linear);
  filterCutoffAttr_ = test_map_selection("A_FILTER_CUTOFF", "Filter Cutoff:", kCutoffShapes);
  add(filterCutoffAttr_);
  filterTrimAttr_ = new_bool("A_FILTER_TRIM", "Filter Trim:");
  add(filterTrimAttr_);
  if (!thickness) {
    // Follows the class that buildParameters chose, so the recorded removal can be written in the
    // same form as the setting it came from. A missing parameter cell leads to the selection form.
    if (removeTypePC_ && removeTypePC_->isKindOf(SurfPC::staticClass())) {
      remSurfTypeAttr_ = SurfPC::newCell(nullptr);
    } else {
      // This list is not a copy of the parameter's. It adds Var Rad Sphere explicitly, and Fix Rad
      // Sphere for the FTP application too, so a recorded removal can carry a label the parameter
      // list was not given. The fourth order is again kept to the surface map.
      SurfSelPC* s = SurfSelPC::newCell(nullptr);
      s->addKeyLabelSTR(removal::kFixRadSphere, "Fix Rad Sphere");
      s->addKeyLabelSTR(removal::kVarRadSphere, "Var Rad Sphere");
      s->addKeyLabelSTR(removal::kFixAngleCone, "Fix Angle Cone");
      s->addKeyLabelSTR(removal::kVarAngleCone, "Var Angle Cone");
      if (kind_ == Kind::surface) s->addKeyLabelSTR(removal::kFourthOrder, "4th Order");
      remSurfTypeAttr_ = s;
    }
    remSurfTypeAttr_->identSTR("A_REM_SURF_TYPE")->labelSTR("Removed:");
    add(remSurfTypeAttr_);
    subtractAttr_ = test_map_selection("A_SUBTRACT", "Subtracted:", {{0, "Off"}});
    if (!ftp) subtractAttr_->addKeyLabelSTR(1, "Gen Zern");
    add(subtractAttr_);
    sphereRadiusAttr_ = test_map_cell_number("A_SPHERE_RADIUS", "Sphere Radius:", kMetres, linear);
    add(sphereRadiusAttr_);
    coneAngleAttr_ = test_map_cell_number("A_CONE_ANGLE", "Cone Angle:", kRadians, angle);
    add(coneAngleAttr_);
    if (!ftp) {
      // The bottom surface records its Zernike settings apart from the test surface's.
      const bool bottom = kind_ == Kind::filmBottom;
      // The ident depends on the kind: a bottom surface gets A_ZERN_TERMS_FBTM where the test
      // surface has A_ZERN_TERMS. A lookup by ident must use the one for its map, although the
      // parameter idents are the same on both.
      zernTermsAttr_ = test_map_selection(bottom ? "A_ZERN_TERMS_FBTM" : "A_ZERN_TERMS", "Zernike Terms:", kZernTerms);
      add(zernTermsAttr_);
      zernSampleAttr_ = test_map_selection(bottom ? "A_ZERN_SAMPLE_FBTM" : "A_ZERN_SAMPLE", "Zernike Sampled:", kZernSamples);
      add(zernSampleAttr_);
    }
  }
  fillAttr_ = test_map_selection("A_FILL", "Data Fill:", kOffOn);
  fillAttr_->dropDownMenu(0);
  add(fillAttr_);
  dataFillMaxAttr_ = test_map_cell_number("A_DATA_FILL_MAX", "Data Fill Max:");
  dataFillMaxAttr_->defaultWidth(5)->defaultPrec(0);
  add(dataFillMaxAttr_);
  // The thickness map is finished after its masks menu. It has no clip manager, no top-area cell
  // and no material-ratio cell, so nothing below applies to it.
  if (thickness) {
    addMasksAttribs();
    return;
  }
  if (clipMgr_) clipMgr_->addAttribsShared();
  // The slot is still filled at this point, because buildChildren, which clears it, runs after
  // this method.
  if (DataCell* topArea = pendingChildren_[2])
    if (rt::Object* tree = topArea->perform(rt::sel<"getAttribCellTree">).obj())
      if (tree->isKindOf(ParamCell::staticClass())) addAttrib(static_cast<ParamCell*>(tree));
  if (kind_ == Kind::filmBottom) addMasksAttribs();
  MnuPC* bear = menu("A_BEAR_RATIO", "Bearing Ratio");
  if (tpDC_)
    if (MnuPC* t = static_cast<TpDC*>(tpDC_)->getAttribCellTree()) bear->addChild(t);
  add(bear);
  if (kind_ != Kind::surface) return;
  MnuPC* csa = menu("A_CSA", "CSA");
  csaRefTypeAttr_ = test_map_selection("A_CSA_REF_TYPE", "CSA Reference Type:", kCsaRefTypes);
  csaRefTypeAttr_->dropDownMenu(0);
  // Set by hand because this cell goes into the CSA menu and not through the helper, which makes
  // only the menu itself read-only.
  csaRefTypeAttr_->readOnly(1);
  csa->addChild(csaRefTypeAttr_);
  add(csa);
}

void TestMapCell::buildChildren(rt::Object* model) {
  const bool ftp = rt::kind_of_named(model, "FTPApp");
  const bool thickness = kind_ == Kind::filmThickness, surface = kind_ == Kind::surface;
  rt::Object* angle = model_converter(model, rt::sel<"angleUnitsConverter">);
  rt::Object* area = model_converter(model, rt::sel<"areaUnitsConverter">);
  rt::Object* lat = lateralCvtr_;
  rt::Object* ht = heightCvtr_;
  // Null is accepted and returned, so a result whose class is not available is simply missing from
  // the list while the rest is built. The order of the add calls is the order in which the results
  // are attached to the map.
  auto add = [this](DataCell* c) {
    if (c) addChild(c);
    return c;
  };
  // A numeric result of the cell's own: it reads one of the fourteen values.
  auto own = [&](DataCell* group, const char* ident, const char* label, int32_t units, rt::Object* cvtr, double* v,
                 int32_t prec) {
    NumDC* c = NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), model, units, cvtr);
    if (!c) return c;
    c->labelSTR(label)->identSTR(ident)->menuKey(3);
    c->dataSource(this);
    // The type letter has to match the pointer set next: the cell reads a double directly from the
    // map's memory. The pointer stays bound to this map's member, so the value is current whenever
    // the cell reads it, and the cell must not be read after the map is gone.
    c->dataType('d');
    c->dataPtr(v);
    // A precision of -1 means that the cell keeps its own default; the area and average height
    // cells use that.
    if (prec >= 0) c->internalPrec(prec);
    // With a group the cell becomes the group's child and is not attached to the map itself. A
    // null group means the map's own list, so a caller that needs a group has to check first that
    // it was made.
    if (group)
      group->addChild(c);
    else
      addChild(c);
    return c;
  };
  auto result = [&](const rt::Class* cls, const char* ident, const char* label, int32_t units, rt::Object* cvtr) {
    NumDC* c = NumDC::masterModelInternalUnitsUnitsConverter(cls, model, units, cvtr);
    if (c) c->menuKey(3);
    return add(named(c, ident, label));
  };
  auto group = [&](const char* ident, const char* label) {
    DataCell* g = DataCell::masterModelNew(MnuDC::staticClass(), model);
    if (g) g->identSTR(ident)->labelSTR(label)->menuKey(3);
    return add(g);
  };
  // 1
  PvDC* pv = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
      PvDC::staticClass(), model, kPixels, lat, kCounts, ht);
  // The nine part cells are made by PvDC itself; a thickness map only changes their labels and
  // leaves their idents alone. The table holds pointers to the accessors, so each row pairs a cell
  // with its text, and a part that does not exist is skipped.
  if (pv && thickness) {
    static const struct {
      NumDC* (PvDC::*cell)() const;
      const char* label;
    } kThicknessPv[] = {{&PvDC::peakNumDC, "Thickness Peak"},
                        {&PvDC::valleyNumDC, "Thickness Valley"},
                        {&PvDC::pvNumDC, "Thickness PV"},
                        {&PvDC::meanNumDC, "Thickness Mean"},
                        {&PvDC::ptsInPvSpecNumDC, "Thickness Pts in PV Spec(%)"},
                        {&PvDC::peakLocXNumDC, "Thickness Peak Loc X"},
                        {&PvDC::peakLocYNumDC, "Thickness Peak Loc Y"},
                        {&PvDC::valleyLocXNumDC, "Thickness Valley Loc X"},
                        {&PvDC::valleyLocYNumDC, "Thickness Valley Loc Y"}};
    for (const auto& r : kThicknessPv)
      if (NumDC* n = (pv->*r.cell)()) n->labelSTR(r.label);
  }
  // The pointer is also handed to peakvalDC, so the map can find this result without searching its
  // children.
  if (pv) peakvalDC(add(pv));
  // 2-5
  add(SizeDC::masterModelInternalUnitsUnitsConverter(SizeDC::staticClass(), model, kPixels, lat));
  if (!thickness)
    add(make_cell("MinEnclRectDC",
                  rt::sel<"masterModel:lateralUnits:lateralUnitsConverter:angleUnits:angleUnitsConverter:">,
                  {model, int32_t{kPixels}, lat, int32_t{kRadians}, angle}));
  // On a thickness map the slot is null, because buildParameters makes the three cells for the
  // other two kinds only, and the helper ignores it.
  add(pendingChildren_[0]);
  add(CentroidDC::masterModelInternalUnitsUnitsConverter(CentroidDC::staticClass(), model, kPixels, lat));
  // 6-11; the thickness map has its film volume where the others have their roughness.
  if (thickness) {
    rt::Object* volume = model_converter(model, rt::sel<"volumeUnitsConverter">);
    filmVolumeDC_ = own(nullptr, "D_FVOL", "Film Volume", kCubicMetres, volume, &filmVolume_, -1);
  } else {
    result(RaDC::staticClass(), "D_RA", "Ra", kCounts, ht);
    avgHgtDC_ = own(nullptr, "D_AVG_HT", "AvgHgt", kCounts, ht, &values_[kAvgHgt], -1);
  }
  // A thickness map has no surface removal, so its mean thickness would swamp the rms. With
  // heights of 10, 10, 12 and 12 counts the rms about zero is about 11.05, while with the piston
  // of 11 taken out it is 1, which is the variation of interest.
  if (DataCell* rms = result(RmsDC::staticClass(), "D_RMS", "rms", kCounts, ht); rms && thickness)
    static_cast<RmsDC*>(rms)->removePiston(1);
  if (!thickness)
    add(make_cell("RmsResidDC", rt::sel<"masterModel:heightUnits:heightUnitsConverter:">, {model, int32_t{kCounts}, ht}));
  result(NpDC::staticClass(), "D_NP", "Points", 0, nullptr);
  if (NumDC* a = static_cast<NumDC*>(own(nullptr, "D_AREA", "Area", kAreaPixels, area, &values_[kArea], -1))) {
    a->defaultWidth(14)->defaultPrec(10);
    areaDC_ = a;
  }
  // From here the thickness map goes its own way: relabelled tilt results, the shared tail, and
  // return. Results added below this block do not appear on it, while results for all kinds belong
  // above it or in buildChildrenTail.
  if (thickness) {
    if (TiltDC* tilt = TiltDC::masterModelLateralHeight(TiltDC::staticClass(), model, kPixels, lat, kCounts, ht)) {
      static const struct {
        NumDC* (TiltDC::*cell)() const;
        const char* label;
      } kThicknessTilt[] = {{&TiltDC::tiltXNumDC, "Thickness Tilt X"},
                            {&TiltDC::tiltYNumDC, "Thickness Tilt Y"},
                            {&TiltDC::tiltMagNumDC, "Thickness TltMag"},
                            {&TiltDC::tiltAngNumDC, "Thickness TltAng"}};
      for (const auto& r : kThicknessTilt)
        if (NumDC* n = (tilt->*r.cell)()) n->labelSTR(r.label);
      add(tilt);
    }
    buildChildrenTail(model);
    return;
  }
  // 12-19
  add(RskuDC::masterModelNew(RskuDC::staticClass(), model));
  result(RzDDC::staticClass(), "D_RZD", "Rtm", kCounts, ht);
  result(RzIDC::staticClass(), "D_RZI", "Rz", kCounts, ht);
  result(R3zIDC::staticClass(), "D_R3ZI", "R3z", kCounts, ht);
  result(SwHtDC::staticClass(), "D_SW_HT", "H", kCounts, ht);
  add(make_cell("HomogDC", rt::sel<"masterModel:heightUnits:heightUnitsConverter:">, {model, int32_t{kCounts}, ht}));
  add(make_cell("RadCrvDC", rt::sel<"masterModel:heightUnits:heightUnitsConverter:">, {model, int32_t{kCounts}, ht}));
  add(make_cell("RzDC", rt::sel<"masterModel:heightUnits:heightUnitsConverter:">, {model, int32_t{kCounts}, ht}));
  // 20-22: the sphere radius converts with the height converter, the cone origin with the lateral.
  own(nullptr, "D_SPHERE_RADIUS", "Sphere Radius", kMetres, ht, &values_[kSphereRadius], 6);
  own(nullptr, "D_CONE_ANGLE", "Cone Angle", kRadians, angle, &values_[kConeAngle], 6);
  // The three coordinates are added only when the group exists. Without this test a null group
  // would make the helper attach them to the map's own list on the film bottom map.
  if (DataCell* origin = surface ? group("D_CONE_ORIGIN", "Cone Origin") : nullptr) {
    own(origin, "D_CONE_ORIGIN_X", "Cone Origin X:", kMetres, lat, &values_[kConeOriginX], 6);
    own(origin, "D_CONE_ORIGIN_Y", "Cone Origin Y:", kMetres, lat, &values_[kConeOriginY], 6);
    own(origin, "D_CONE_ORIGIN_Z", "Cone Origin Z:", kMetres, lat, &values_[kConeOriginZ], 6);
  }
  // 23-31
  result(SagDC::staticClass(), "D_SAG", "Sag", kCounts, ht);
  result(SagxDC::staticClass(), "D_SAGX", "Sag X", kCounts, ht);
  result(SagyDC::staticClass(), "D_SAGY", "Sag Y", kCounts, ht);
  result(PwrDC::staticClass(), "D_POWER", "Power", kCounts, ht);
  result(PwrxDC::staticClass(), "D_PWRX", "Pwr X", kCounts, ht);
  result(PwryDC::staticClass(), "D_PWRY", "Pwr Y", kCounts, ht);
  result(AstMagDC::staticClass(), "D_ASTMAG", "AstMag", kCounts, ht);
  result(AstAngDC::staticClass(), "D_ASTANG", "AstAng", kRadians, angle);
  result(CylTwistDC::staticClass(), "D_CYLTWIST", "Twist", kCounts, ht);
  // 32-35
  add(TiltDC::masterModelLateralHeight(TiltDC::staticClass(), model, kPixels, lat, kCounts, ht));
  // Slot 1, the volume cell made in buildParameters, whose menus are already among the parameters.
  add(pendingChildren_[1]);
  if (clipMgr_) clipMgr_->addResults();
  add(DiamDC::masterModelLateralUnitsConverter(DiamDC::staticClass(), model, lat));
  // 36-39
  DataCell* bear = add(BearRatioDC::masterModelUnits(BearRatioDC::staticClass(), model, kCounts, ht, area));
  if (bear) bear->dataSource(this);
  add(pendingChildren_[2]);
  // The material-ratio cell goes under the bearing ratio result and so belongs to that group from
  // now on. The field tpDC_ is only a second reference to it.
  if (bear && tpDC_) bear->addChild(tpDC_);
  matProbDC_ = add(named(MatProbDC::masterModelUnits(MatProbDC::staticClass(), model, kCounts, ht),
                         "D_MAT_PROBABILITY", "Mat Prob"));
  if (matProbDC_) matProbDC_->dataSource(this);
  add(make_cell("IsoFlatnessDC", rt::sel<"masterModel:heightUnits:heightUnitsConverter:">,
                {model, int32_t{kCounts}, ht}));
  // 40-42
  if (!ftp) {
    // The fields zernikeDC_ and seidelDC_ stay null under the FTP application, so their users have
    // to test them.
    zernikeDC_ = add(named(ZernikeDC::masterModelHeight(ZernikeDC::staticClass(), model, kCounts, ht), "D_ZERNIKES",
                           "Zernikes"));
    seidelDC_ = add(named(SeidelDC::masterModelHeight(SeidelDC::staticClass(), model, kCounts, ht), "D_SEIDELS",
                          "Seidels"));
    if (DataCell* iso = surface ? group("D_ISO_PARAM", "ISO Parameters") : nullptr) {
      static const struct {
        const char* ident;
        const char* label;
        Value v;
      } kIso[] = {{"D_SRPM_ISO", "SRpm ISO", kSrpmIso},   {"D_SRVM_ISO", "SRvm ISO", kSrvmIso},
                  {"D_SRZ_ISO", "SRz ISO", kSrzIso},      {"D_SRTM_ISO", "SRtm ISO", kSrtmIso},
                  {"D_SRMAX_ISO", "SRmax ISO", kSrmaxIso}, {"D_SR3Z_ISO", "SR3z ISO", kSr3zIso},
                  {"D_SPT_ISO", "SPt ISO", kSptIso}};
      // Each row names its place in values_, so the order of the table sets only the order shown
      // and can change without touching the calculation that fills the values.
      for (const auto& i : kIso) own(iso, i.ident, i.label, kCounts, ht, &values_[i.v], 6);
    }
  }
  // 43-49
  if (surface) {
    // Two cells of the same class, told apart by the last argument; the one made with 1 is
    // attached first.
    for (int32_t x : {1, 0})
      add(Pv1CsaDC::made(Pv1CsaDC::staticClass(), model, kPixels, lat, kSquareMetres, area, x));
    own(nullptr, "D_CSA_REF_HEIGHT", "CSA Reference", kCounts, ht, &csaRefHeight_, 6);
  }
  ogiveDC_ = add(make_cell("OgiveDC", rt::sel<"masterModel:">, {model}));
  buildChildrenTail(model);
  // 56-61
  // The profile plots' own factory takes both axes; these plots have the y axis alone.
  auto profilePlot = [&](const char* cls, int32_t xUnits, rt::Object* xc, int32_t yUnits, rt::Object* yc) -> D2PlotDC* {
    const rt::Class* k = rt::class_named(cls);
    // Tested before D2PlotDC so that a profile plot gets its own factory. A class that descends
    // from neither, or is not registered, gives null, which named and the add helper pass over.
    if (k && k->isSubclassOf(ProfilePlotDC::staticClass())) return ProfilePlotDC::made(k, model, xUnits, xc, yUnits, yc);
    return k && k->isSubclassOf(D2PlotDC::staticClass()) ? D2PlotDC::masterModelUnits(k, model, xUnits, xc, yUnits, yc)
                                                         : nullptr;
  };
  add(named(profilePlot("BearRatPlotDC", 0, nullptr, kCounts, ht), "D_BEAR_RATIO_PLOT",
            "Bearing Ratio Plot"));
  matProbPlotDC_ = add(named(profilePlot("MatProbPlotDC", 0, nullptr, kCounts, ht),
                             "D_MATERIAL_PROB_PLOT", "Material Probability"));
  // The plot is given the material probability result it belongs to. The two are separate children
  // of the map, so without this call the plot would not learn of that cell.
  if (matProbPlotDC_ && matProbPlotDC_->respondsTo(rt::sel<"objectUpdate:">))
    matProbPlotDC_->perform(rt::sel<"objectUpdate:">, matProbDC_);
  if (!surface) {
    // The bottom surface's material-ratio cell belongs to its group alone.
    tpDC_ = nullptr;
    // The cells now have their places among the children, so the slots have done their work. Left
    // filled, they would be second pointers to cells whose life is governed elsewhere. The surface
    // map clears them at the end of the method.
    pendingChildren_[0] = pendingChildren_[1] = pendingChildren_[2] = nullptr;
    return;
  }
  static const struct {
    const char* ident;
    const char* label;
    const char* data;
    const char* request;
    const char* valid;
  } kPsd[] = {{"D_AVG_X_PSD_SLICE_PLOT", "Average X PSD", "avgXPsdInfo", "requestAvgXPsd", "avgXPsdValid"},
              {"D_AVG_Y_PSD_SLICE_PLOT", "Average Y PSD", "avgYPsdInfo", "requestAvgYPsd", "avgYPsdValid"}},
    kCsa[] = {{"D_X_CROSS_SECTION_AREA", "CSA X Direction", "csaXVector", "requestCsaX", "csaXValid"},
              {"D_Y_CROSS_SECTION_AREA", "CSA Y Direction", "csaYVector", "requestCsaY", "csaYValid"}};
  // The plot gets the names of three operations of the map: one that requests the data, one that
  // tells whether it is valid and one that returns the record. The names are strings interned at
  // run time, so they must match those registered for PhTstDC exactly, for example requestAvgXPsd,
  // avgXPsdValid and avgXPsdInfo; the compiler does not check them.
  auto wire = [&](DataCell* c, const auto& d) {
    if (!named(c, d.ident, d.label)) return;
    c->dataSource(this);
    c->dataSelector(rt::intern(d.data))->dataRequestSelector(rt::intern(d.request));
    c->dataValidSelector(rt::intern(d.valid));
    add(c);
  };
  // The average PSD plots have frequency per pixel on the x axis and power density on the y axis,
  // so they take two converters of their own from the model and not the map's lateral and height
  // ones.
  for (const auto& d : kPsd) {
    rt::Object* density = model_converter(model, rt::sel<"powerDensityUnitsConverter">);
    rt::Object* freq = model_converter(model, rt::sel<"lateralSpatFreqUnitsConverter">);
    wire(profilePlot("AvgSlicePlotDC", kPerPixel, freq, kAngstromSquareMicrons, density), d);
  }
  for (const auto& d : kCsa)
    wire(profilePlot("CsaPlotDC", kPixels, lat, kSquareMetres, area), d);
  pendingChildren_[0] = pendingChildren_[1] = pendingChildren_[2] = nullptr;
}

// Rows 47 to 55, which every map has: the checksum, the mask adjustment results of a film map, the
// custom results, the process statistics, the map plots and the histogram.
void TestMapCell::buildChildrenTail(rt::Object* model) {
  // Still set for a film map, because build clears the lateral converter only after buildChildren,
  // and with it this method, has returned.
  rt::Object* lat = lateralCvtr_;
  rt::Object* ht = heightCvtr_;
  auto add = [this](DataCell* c) {
    if (c) addChild(c);
    return c;
  };
  auto group = [&](const char* ident, const char* label) {
    DataCell* g = DataCell::masterModelNew(MnuDC::staticClass(), model);
    if (g) g->identSTR(ident)->labelSTR(label)->menuKey(3);
    return add(g);
  };
  add(diagnostic_only(ChecksumDC::masterModelNew(ChecksumDC::staticClass(), model)));
  if (isFilm()) addMaskAdjustTree(rt::sel<"getResultCellTree">, 'D');
  // The Custom group starts with one placeholder entry, Create New. The group has the map as its
  // data source.
  if (DataCell* custom = group("D_CUSTOM", "Custom")) {
    custom->dataSource(this);
    DataCell* createNew = DataCell::masterModelNew(DataCell::staticClass(), model);
    if (createNew) {
      createNew->identSTR("D_CREATE_NEW")->labelSTR("Create New")->menuKey(3);
      custom->addChild(createNew);
    }
  }
  add(ProcStatsDC::masterModelNew(ProcStatsDC::staticClass(), model));
  // 50-54
  const rt::Sel mapPlot = rt::sel<"masterModel:xyUnits:xyUnitsConverter:zUnits:zUnitsConverter:">;
  // The five plot classes share one factory selector and take the same pixel and count units, so
  // another map plot needs only a new row, provided its class answers that selector.
  static const struct {
    const char* cls;
    const char* ident;
    const char* label;
  } kMapPlots[] = {{"FcPlotDC", "D_FC_PLOT", "Filled Plot"},
                   {"ObPlotDC", "D_OBL_PLOT", "Oblique Plot"},
                   {"D3PlotDC", "D_3D_PLOT", "3D Plot"},
                   {"D3SModelPlotDC", "D_3D_SOLID_PLOT", "3D Model"},
                   {"SdPlotDC", "D_SD_PLOT", "Solid Plot"}};
  for (const auto& p : kMapPlots) {
    DataCell* c = add(named(make_cell(p.cls, mapPlot, {model, int32_t{kPixels}, lat, int32_t{kCounts}, ht}), p.ident,
                            p.label));
    // Only the filled plot is given this slice mask. It has all of the low sixteen bits set except
    // 0x0400. The operation is tested first because the class was found by name.
    if (c && std::strcmp(p.ident, "D_FC_PLOT") == 0 && c->respondsTo(rt::sel<"sliceAbility:">))
      c->perform(rt::sel<"sliceAbility:">, int32_t{0xFBFF});
  }
  // 55
  add(named(make_cell("HistPlotDC", rt::sel<"masterModel:xUnits:xUnitsConverter:">, {model, int32_t{kCounts}, ht}),
            "D_HIST_PLOT", kind_ == Kind::filmThickness ? "Thickness Histogram" : "Histogram"));
}

TestMapCell* TestMapCell::removeCellAt(const char* path) {
  // A null path or a path that finds nothing leaves the map as it is. The return value is the map
  // in either case, so it does not tell whether a cell was removed.
  rt::Object* cell = path ? lookupCell(path) : nullptr;
  // Only a cell of the map's own lists: one inside a menu belongs to the menu's owner.
  if (!cell || !removeItem(cell)) return this;
  // Clears a field that points at the cell about to be freed. Without this, watchedCells and
  // terminate would later use a freed pointer. Only the five cells passed below are handled, so a
  // path must not name a cell that another field holds unless a line for that field is added here.
  auto forget = [cell](auto*& field) {
    if (static_cast<rt::Object*>(field) == cell) field = nullptr;
  };
  forget(sphereRadiusPC_);
  forget(nomRadCrvPC_);
  forget(coneAnglePC_);
  forget(sphereRadiusAttr_);
  forget(coneAngleAttr_);
  if (cell->isKindOf(DataCell::staticClass())) {
    static_cast<DataCell*>(cell)->freeChildren();
  } else if (cell->isKindOf(ParamCell::staticClass())) {
    // The map takes itself off the parameter's dependents before the cell goes. Children are freed
    // first, while their parent still exists, and the cell last.
    cell->removeDependent(this);
    static_cast<ParamCell*>(cell)->freeChildren();
  }
  cell->free();
  return this;
}

// ---- the film maps' own mask editor, mask adjustment and masks file

namespace {

// Gives null both when there is no model and when the model has no mask editor, so callers test
// one result only.
rt::Object* model_mask_editor(rt::Object* model) {
  return model && model->respondsTo(rt::sel<"maskEditor">) ? model->perform(rt::sel<"maskEditor">).obj() : nullptr;
}

}  // namespace

// The own editor tells the map of its changes, not the other way round; the map hears the
// application's editor too, whose masks it uses while no masks file is named.
void TestMapCell::buildFilmManagers(rt::Object* model, rt::Object* lateral, rt::Object* height) {
  if (const rt::Class* e = rt::class_named("MaskEditor")) maskEditor_ = e->perform(rt::sel<"newFrom:">, this).obj();
  if (maskEditor_) {
    // Takes the editor off the map's dependents and then makes the map a dependent of the editor,
    // so notices run one way. With both directions in place, each side's change notice would reach
    // the other.
    rt::Object::removeDependent(maskEditor_);
    maskEditor_->addDependent(this);
  }
  // This dependency is on an object the map does not own. releaseFilmManagers has to undo it, or
  // the application's editor would go on notifying a map that no longer exists.
  if (rt::Object* shared = model_mask_editor(model)) shared->addDependent(this);
  if (const rt::Class* m = rt::class_named("MaskAdjustMgr"))
    maskAdjustMgr_ = m->perform(rt::sel<"masterModel:clientDataCell:lateralUnCvtr:heightUnCvtr:menuLabelSTR:optionBits:">,
                                model, this, lateral, height, rt::Value(), int32_t{0})
                         .obj();
}

// One of the mask adjustment manager's trees, handed over to the buttons ('B') or children ('D').
void TestMapCell::addMaskAdjustTree(rt::Sel get, char list) {
  // A map without the manager, because its class is not registered, is built without these cells.
  if (!maskAdjustMgr_) return;
  rt::Object* tree = maskAdjustMgr_->perform(get).obj();
  if (!tree) return;
  // The list letter and the class of the tree must agree: 'B' takes a parameter tree and 'D' a
  // data tree. Any other combination is dropped, which keeps a wrong object out of the lists.
  if (list == 'B' && tree->isKindOf(ParamCell::staticClass())) addActuator(static_cast<ParamCell*>(tree));
  if (list == 'D' && tree->isKindOf(DataCell::staticClass())) addChild(static_cast<DataCell*>(tree));
}

namespace {

// The masks file and directory cells of a "Masks" menu.
ParamCell* masks_file(const char* ident) {
  // The class argument makes the string factory produce a file name cell, which is why the cast
  // here and the one back from ParamCell in addMasksParams hold. Parameter and attribute menus
  // share this helper and differ in ident and in what is set afterwards.
  auto* f = static_cast<FNamePC*>(StrPC::newCapacity(FNamePC::staticClass(), 40));
  f->identSTR(ident)->labelSTR("Masks File:");
  f->defaultWidth(20);
  return f;
}
ParamCell* masks_dir(const char* ident) {
  auto* d = static_cast<DirNamePC*>(StrPC::newCapacity(DirNamePC::staticClass(), 80));
  d->identSTR(ident)->labelSTR("Masks Dir:");
  d->defaultWidth(40);
  return d;
}

}  // namespace

void TestMapCell::addMasksParams() {
  MnuPC* masks = menu("P_MASKS", "Masks");
  auto* file = static_cast<FNamePC*>(masks_file("P_MASK_FILE"));
  file->string("");
  // A blank name is a legal entry here, because a film map without a masks file of its own works
  // with the application's masks.
  file->allBlanksAllowed(1);
  file->rt::Object::addDependent(this);
  maskFilePC_ = file;
  masks->addChild(file);
  auto* dir = static_cast<DirNamePC*>(masks_dir("P_MASKS_DIR"));
  dir->string(".\\");
  // The dependencies on the file and directory cells are not in terminate's list of watched cells;
  // releaseFilmManagers removes them.
  dir->rt::Object::addDependent(this);
  masksDirPC_ = dir;
  masks->addChild(dir);
  if (maskAdjustMgr_)
    if (rt::Object* t = maskAdjustMgr_->perform(rt::sel<"getParamCellTree">).obj(); t && t->isKindOf(ParamCell::staticClass()))
      masks->addChild(static_cast<ParamCell*>(t));
  addParam(masks);
}

void TestMapCell::addMasksAttribs() {
  MnuPC* masks = menu("A_MASKS", "Masks");
  masks->menuKey(4);
  maskFileAttr_ = masks_file("A_MASK_FILE");
  // Set on each cell because they are added to a menu and not through the helper of
  // buildAttributes.
  maskFileAttr_->readOnly(1);
  masks->addChild(maskFileAttr_);
  masksDirAttr_ = masks_dir("A_MASKS_DIR");
  masksDirAttr_->readOnly(1);
  masks->addChild(masksDirAttr_);
  if (maskAdjustMgr_)
    if (rt::Object* t = maskAdjustMgr_->perform(rt::sel<"getAttribCellTree">).obj(); t && t->isKindOf(ParamCell::staticClass()))
      masks->addChild(static_cast<ParamCell*>(t));
  addAttrib(masks);
}

rt::CharString* TestMapCell::loadMasks(rt::CharString* name, rt::CharString* dir) {
  // Works on the map's own editor, not the application's. A missing name or directory goes on as a
  // null pointer, and the helper's string is returned to the caller unchanged.
  return load_masks_file(maskEditor_, name ? name->str() : nullptr, dir ? dir->str() : nullptr);
}

TestMapCell* TestMapCell::openMaskEditor() {
  open_own_mask_editor(this, maskEditor_);
  return this;
}

TestMapCell* TestMapCell::closeMaskEditor() {
  // Nothing is closed here. The map only sends the notice to its dependents, and whoever shows the
  // editor acts on it.
  changed(rt::sel<"closeMaskEditor">);
  return this;
}

// Called by terminate: the film map lets go of both editors, its masks cells and its managers.
void TestMapCell::releaseFilmManagers() {
  for (ParamCell* c : {maskFilePC_, masksDirPC_})
    if (c) c->removeDependent(this);
  // The shared editor is reached through the master model, so this has to run before
  // MatDC::terminate and while the model is still set.
  if (rt::Object* shared = model_mask_editor(masterModel())) shared->removeDependent(this);
  if (maskEditor_) {
    // The map stops listening before the editor is taken down, so notices sent while it is erased
    // and freed do not reach a map that is itself being released.
    maskEditor_->removeDependent(this);
    // An editor that is a layer with a back layer is still part of a display. It is detached and
    // erased before it is freed, so the display is not left holding a freed layer.
    if (maskEditor_->isKindOf(Layer::staticClass()))
      if (auto* shown = static_cast<Layer*>(maskEditor_); shown->backLayer()) {
        shown->removeFromBackLayer();
        shown->erase();
      }
    maskEditor_->free();
    maskEditor_ = nullptr;
  }
  if (maskAdjustMgr_) maskAdjustMgr_->free();
  maskAdjustMgr_ = nullptr;
}

// ---- operation names and accessors

TestMapCell* TestMapCell::windowInfoSelector(rt::Sel s) {
  windowSel_ = s;
  return this;
}
TestMapCell* TestMapCell::segmentingDoneSelector(rt::Sel s) {
  segmentedSel_ = s;
  return this;
}
TestMapCell* TestMapCell::worldCoordExtentSelector(rt::Sel s) {
  extentSel_ = s;
  return this;
}

const rt::Class* TestMapCell::configClass() { return rt::class_named("DataVwCfg"); }

uint32_t TestMapCell::worldCoordExtent() {
  // The data source is asked first, when an operation has been named for it and it answers.
  // Otherwise the model's camera extent is used, and 0 is returned when neither can answer, so a
  // caller has to expect 0. The extent is a point packed into 32 bits.
  rt::Object* source = dataSource();
  if (extentSel_ && source && source->respondsTo(extentSel_)) return source->perform(extentSel_).pt();
  rt::Object* model = masterModel();
  return model && model->respondsTo(rt::sel<"cameraCoordExtent">) ? model->perform(rt::sel<"cameraCoordExtent">).pt()
                                                                   : 0;
}

ParamCell* TestMapCell::nomRadCrvPC() const { return nomRadCrvPC_; }
ParamCell* TestMapCell::toolOffsetSignPC() const { return toolOffsetSignPC_; }

// The message layer passes records as untyped pointers, and these wrappers cast them to the types
// the real methods take. Nothing checks the casts, so the sender must pass a datamat, a character
// buffer and a windowInfo in this order.
int32_t TestMapCell::preZernikeProcessRecords(void* m, void* message, void* w, int32_t filterFlag) {
  return preZernikeProcess(static_cast<datamat*>(m), static_cast<char*>(message), static_cast<windowInfo*>(w),
                           filterFlag);
}
int32_t TestMapCell::filterDataRecord(void* m, void* message) {
  return filterData(static_cast<datamat*>(m), static_cast<char*>(message));
}
int32_t TestMapCell::processZernikeAndRemoveRecord(void* m, int32_t updateGlobals, int32_t updateAttrCells, void* w) {
  return processZernikeAndRemove(static_cast<datamat*>(m), updateGlobals, updateAttrCells,
                                 static_cast<windowInfo*>(w));
}

TestMapCell* TestMapCell::userCloseWindow() {
  if (closeWinPC_) closeWindowOfButton(closeWinPC_);
  return this;
}

TestMapCell* TestMapCell::createDataExporters() {
  rt::Object* model = masterModel();
  // Calling this again while an exporter exists does nothing, so there is at most one. Under other
  // applications the field stays null and buildButtons leaves out the export menu.
  if (dataExporter_ || !rt::kind_of_named(model, "AsphereApp")) return this;
  auto* e = rt::make<DatamatExporter>();
  // The exporter holds no data of its own at this point. It is given the map as source and the
  // names of the operations that tell whether the data is valid, return the matrix and give the
  // extent.
  e->masterModel(model)->dataSource(this)->dataValidSelector(rt::sel<"dataValid">);
  e->dataSelector(rt::sel<"datamatPtr">)->worldCoordExtentSelector(rt::sel<"worldCoordExtent">);
  e->xyUnitsConverter(lateralCvtr_)->zUnitsConverter(heightCvtr_);
  // The incoming units are the map's own, pixels laterally and counts in height. They must agree
  // with the two converters set just above.
  e->xyUnitIn(kPixels)->xyUnitOut(19)->zUnitIn(kCounts)->zUnitOut(19);
  dataExporter_ = e;
  return this;
}

TestMapCell* TestMapCell::freeDataExporters() {
  if (dataExporter_) dataExporter_->free();
  // Cleared so that createDataExporters can make a new exporter later and a second call here frees
  // nothing.
  dataExporter_ = nullptr;
  return this;
}

// ---- changes

void TestMapCell::watchedCells(ParamCell* out[kWatched]) const {
  // The cells whose change makes the processed data stale. Entries are null where the kind of map
  // or the application has no such cell, so users of the list have to skip nulls. A new cell needs
  // kWatched raised and an entry in terminate's list too; with too few entries the rest of the
  // array is filled with null.
  ParamCell* const cells[kWatched] = {
      autoRunScriptPC_, scriptRecursionPC_, coneAnglePC_,        csaRefTypePC_,      csaRefPercPC_,
      dataFillMaxPC_,   dataFillPC_,        filterPC_,           filterSizePC_,      filterCutoffPC_,
      filterTrimPC_,    filterTypePC_,      filterWindowShapePC_, filterWindowTypePC_, hiCutoffFreqPC_,
      hiCutoffWavePC_,  cutoffFreqPC_,      cutoffWavePC_,       minAreaSizePC_,     nomRadCrvPC_,
      spikesPC_,        removeTypePC_,      scriptFilePC_,       sphereRadiusPC_,    spikeHtPC_,
      splineTensionPC_, splineBeatonCoefPC_, splineFillPC_,      subtractPC_,        toolOffsetSignPC_,
      trimCntPC_,       trimModePC_,        zernSamplePC_,       zernTermsPC_};
  for (int i = 0; i < kWatched; ++i) out[i] = cells[i];
}

bool TestMapCell::isWatched(rt::Object* sender) const {
  // Needed before the comparisons below: on a film map a null sender would otherwise match a null
  // mask field.
  if (!sender) return false;
  ParamCell* cells[kWatched];
  watchedCells(cells);
  for (ParamCell* c : cells)
    if (c && c == sender) return true;
  // The application's mask editor counts as watched for every kind of map, since a change of its
  // masks can alter the data. A film map also watches its own editor and masks file.
  rt::Object* model = masterModel();
  if (model && model->respondsTo(rt::sel<"maskEditor">) && model->perform(rt::sel<"maskEditor">).obj() == sender)
    return true;
  if (isFilm() && sender && (sender == maskFilePC_ || sender == maskEditor_)) return true;
  // Custom controls are added at run time and cannot be in the fixed list, so they are looked up
  // one by one.
  if (rt::OrdCltn* controls = customControls())
    for (uint32_t i = 0; i < controls->size(); ++i)
      if (controls->at(static_cast<int>(i)) == sender) return true;
  return false;
}

void TestMapCell::updateBecause(rt::Object* sender, rt::Sel aspect) {
  if (!updateEnabled_) return;
  // The base class gets every notice that passes the flag, whether or not the map itself acts on
  // it.
  MatDC::updateBecause(sender, aspect);
  const bool changedAspect = aspect == rt::sel<"changed">;
  const bool watched = isWatched(sender);
  bool stale = watched && changedAspect;
  // New generated Zernike data in the model matters only while it is being subtracted, which is
  // key 1 of the Subtract parameter. With subtraction off, or on a thickness map, which has no
  // such parameter, the notice leaves the data as it was.
  if (!watched && sender && sender == masterModel() && aspect == rt::sel<"zerngenInfoPtr"> && subtractPC_ &&
      subtractPC_->selectionKey() == 1)
    stale = true;
  if (stale) {
    // The flag is set before the notice goes out, so a dependent that asks the map in response
    // already finds the data marked stale.
    dataStale(1);
    changed(rt::sel<"dataStale:">);
  }
  // Runs after the stale notice and for any changed sender; the helper is given the four cut-off
  // cells to compare it with.
  if (changedAspect) coupleCutoffs(sender);
}

// The frequency and wavelength of each cut-off hold reciprocal values, or both no value.
void TestMapCell::coupleCutoffs(rt::Object* sender) {
  if (!sender) return;
  // Setting the partner cell sends a notice back to this map. Entering a wavelength of 0.0005 m
  // sets the frequency to 2000 per metre, and with the flag left on that change would mark the
  // data stale again and couple back to the wavelength. Restoring to 1 is right because
  // updateBecause gets here only when the flag was 1.
  updateEnabled_ = 0;
  couple_cutoffs(sender, cutoffFreqPC_, cutoffWavePC_, hiCutoffFreqPC_, hiCutoffWavePC_);
  updateEnabled_ = 1;
}

TestMapCell* TestMapCell::addCustomControl(ParamCell* control) {
  // The control ends up among those isWatched goes through, so a change of it marks the data stale
  // like a built-in parameter.
  add_heard_custom_control(this, control);
  return this;
}

TestMapCell* TestMapCell::freeCustomControls() {
  free_heard_custom_controls(this);
  return this;
}

void TestMapCell::terminate() {
  // The calculated results are cleared first and the curves freed next, while the map is otherwise
  // whole. The PSD and CSA records come in pairs, one for each direction, hence the loop over two.
  clearAnalyses();
  dm_free_flt_pnt2_ary(&afc_.curve);
  dm_free_flt_pnt2_ary(&prob_.curve);
  for (int i = 0; i < 2; ++i) {
    dm_free_flt_pnt2_ary(&psd_[i].curve);
    dm_free_flt_pnt2_ary(&csa_[i]);
  }
  // In the release order: the script and CSA cells first, then the filter cells.
  ParamCell* const cells[kWatched] = {
      autoRunScriptPC_,   scriptRecursionPC_, csaRefTypePC_,       csaRefPercPC_,     coneAnglePC_,
      dataFillMaxPC_,     dataFillPC_,        filterPC_,           filterTypePC_,     filterWindowShapePC_,
      filterWindowTypePC_, filterCutoffPC_,   filterTrimPC_,       filterSizePC_,     hiCutoffFreqPC_,
      hiCutoffWavePC_,    cutoffFreqPC_,      cutoffWavePC_,       minAreaSizePC_,    nomRadCrvPC_,
      spikesPC_,          removeTypePC_,      scriptFilePC_,       sphereRadiusPC_,   spikeHtPC_,
      splineTensionPC_,   splineBeatonCoefPC_, splineFillPC_,      subtractPC_,       toolOffsetSignPC_,
      trimCntPC_,         trimModePC_,        zernSamplePC_,       zernTermsPC_};
  // A parameter cell that outlives this step must not notify a map that is going away. The list
  // has to hold the same cells as watchedCells, although in another order, and null entries are
  // skipped.
  for (ParamCell* c : cells)
    if (c) c->removeDependent(this);
  if (isFilm()) releaseFilmManagers();
  // Undoes the dependency that build set up on the model. It has to precede MatDC::terminate,
  // since the model is still asked for here.
  if (masterModel()) masterModel()->removeDependent(this);
  freeCustomControls();
  if (clipMgr_) clipMgr_->free();
  // Each owned pointer is cleared as soon as its object is freed, so code that tests the field
  // afterwards finds null and not a freed object.
  clipMgr_ = nullptr;
  if (autoApMgr_) autoApMgr_->free();
  autoApMgr_ = nullptr;
  freeDataExporters();
  if (lastZernikesFilePath_) lastZernikesFilePath_->free();
  lastZernikesFilePath_ = nullptr;
  // The two height matrices belong to the map itself, so it frees them before the base class
  // releases the rest.
  dm_free_data(&work_);
  dm_free_data(&local_);
  // The base class comes last because the steps above still use what it holds, such as the master
  // model and the custom controls.
  MatDC::terminate();
}

// The attribute helper the pipeline shares.
void set_attribute(ParamCell* cell, double v) { attribute_value(cell, v); }
