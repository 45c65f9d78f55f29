// Writes a bundled application with the program's own saver, its windows and items placed through
// the cell menus a user works with:
//   make_demo_app <file.app> [--profiler | --peralux | --disk-flatness | --asphere | --advanced-texture
//                             | --gauge | --tuning two-surface|window|homogeneity|two-sphere|three-flat
//                             |polished-homogeneity]
// Plain, it writes the demonstration (an interferometer application): a control window with the
// "Load Data", "Align View" and "MEASURE" buttons (its "New Button ..." menu), a data window on the
// surface map (the application's data-set menu) holding the map's filled plot ("New Plot ...")
// and, from "New Result ...", the PV of its peak/valley group and its rms, and below it a data
// window on the map's profile holding its profile plot: a line dragged across the filled plot (its
// slice mode is "Linear") is the slice the profile plots. The map removes piston and tilt, as an
// interferometer's default settings do, and filters nothing, so the plot, PV and rms show what is
// left of the loaded file's heights after their least-squares plane; the plot's colours span the
// map's whole range (no colour fit). --peralux writes the Peralux application in the same way on
// its confocal surface, with a "Save Data" button too; --disk-flatness and --asphere two of the
// interferometer family's applications on their maps, --advanced-texture the microscope family's
// texture application on its roughness/waviness map. --profiler writes the white-light
// profiler's step-height application (a microscope-family application, which measures in its Scan
// mode) on its steps map, with the step's results, its source's wavelength and band those of the
// bundled profiler, and beside it the objective files of its turret ("objs6b.master",
// "objs6b.dflt") and the masks file of its reference and test areas ("Step.mas"). --tuning writes
// one of the bundled wavelength-tuning interferometer's applications: a control window with
// "MEASURE" and "Save Data" (the homogeneity "Empty Cavity", "Full Cavity" and "Calculate
// Homogeneity" too, in a box wide enough for the last; the procedure applications two-sphere,
// three-flat and polished-homogeneity the buttons of their measurements, "Calculate" and "Clear";
// the last one saves no data) and a data window on each of the application's maps with its filled
// plot, PV and rms.
// --gauge writes the bundled flatness gauge's application: "MEASURE", "Save
// Data", "Zero Gage", "Goto Measure Pos" (both faces of the bundled part in focus) and "Enter Pos
// Offset" (the nominal thickness of another part), a data
// window on each face's test area (A on the camera's left half, B on its right) with its filled
// plot, and one on the faces' results: each face's flatness, the part's thickness and the faces'
// parallelism; it measures both faces at once in its Scan mode with the bundled gauge's white
// light; beside it the settings its Zero Gage loads ("ZeroGage65.set"). Exits 0 when
// written, 1 when a menu lacks an entry or the save fails (the reason on stderr), 2 for a wrong
// command line.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/application_file.h"
#include "app/calibration/objective.h"
#include "core/instrument_types.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "masks/figure.h"
#include "masks/geometric.h"
#include "masks/mask_files.h"
#include "masks/mask_groups.h"
#include "masks/point_f.h"
#include "model/cells/cell_text.h"
#include "model/cells/data_cell.h"
#include "model/cells/param_cell.h"
#include "model/startup/abort_check.h"
#include "runtime/archive/ascii_filer.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "runtime/set.h"
#include "toolkit/platform/gp_types.h"
#include "views/data_vw.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"
#include "views/plots/fc_plot_vw_cfg.h"

namespace {

constexpr int32_t kLinearSlices = 1;  // the filled plot's "Linear" slice mode

// The ident of the cell a menu entry adds, "" for a heading.
std::string ident_of(rt::Object* entry) {
  rt::Object* cell = entry->respondsTo(rt::sel<"dataObject">) ? entry->perform(rt::sel<"dataObject">).obj() : nullptr;
  return cell ? cells::text_of(cell, "identSTR") : "";
}

// The path of the cell a menu entry adds, "" for a heading.
std::string path_of(rt::Object* entry) {
  rt::Object* cell = entry->respondsTo(rt::sel<"dataObject">) ? entry->perform(rt::sel<"dataObject">).obj() : nullptr;
  return cell ? cells::text_of(cell, "pathName") : "";
}

// The entry of a menu list (submenus searched too) that adds the cell with the ident (or, for
// a name with '/', the cell whose path ends so: several cells may share an ident).
rt::Object* find_entry(rt::OrdCltn* list, const char* ident) {
  const std::string tail = std::strchr(ident, '/') ? std::string("/") + ident : "";
  for (uint32_t i = 0; list && i < list->size(); ++i) {
    rt::Object* e = list->at(static_cast<int>(i));
    if (tail.empty() ? ident_of(e) == ident : path_of(e).ends_with(tail)) return e;
    rt::Object* kids = e->respondsTo(rt::sel<"children">) ? e->perform(rt::sel<"children">).obj() : nullptr;
    if (kids && kids->isKindOf(rt::OrdCltn::staticClass()))
      if (rt::Object* found = find_entry(static_cast<rt::OrdCltn*>(kids), ident)) return found;
  }
  return nullptr;
}

// Chooses the cell's entry from a window's menu list, as the user does, and answers the window's
// newest front configuration (the item or window the choice added), placed at the point (as
// every place in the layout, relative to the application window's top left corner).
Config* choose(StdVwCfg* window, rt::OrdCltn* list, const char* ident, PT origin) {
  rt::Object* entry = find_entry(list, ident);
  Config* made = nullptr;
  if (entry) {
    const uint32_t before = window->frontConfigs() ? window->frontConfigs()->size() : 0;
    window->menuSelection(entry);
    rt::OrdCltn* fronts = window->frontConfigs();
    if (fronts && fronts->size() > before) made = static_cast<Config*>(fronts->at(static_cast<int>(fronts->size() - 1)));
  }
  if (list) list->freeContents()->free();
  if (!made) {
    std::fprintf(stderr, "make_demo_app: no menu entry adds %s\n", ident);
    return nullptr;
  }
  made->origin(uint32_t(origin));
  return made;
}

// A value typed into a control, as the user types it.
bool set(ParamCell* cell, const char* text) {
  if (!cell) return false;
  rt::CharString* why = cell->valueDescr(text);
  if (!why) return true;
  std::fprintf(stderr, "make_demo_app: %s refuses \"%s\": %s\n", cell->identSTR(), text, why->str());
  why->free();
  return false;
}

// A setting of the surface map.
bool set(DataCell* cell, const char* ident, const char* text) {
  rt::OrdCltn* params = cell->parameters();
  for (uint32_t i = 0; params && i < params->size(); ++i) {
    rt::Object* p = params->at(static_cast<int>(i));
    if (p->isKindOf(ParamCell::staticClass()) && std::strcmp(static_cast<ParamCell*>(p)->identSTR(), ident) == 0)
      return set(static_cast<ParamCell*>(p), text);
  }
  std::fprintf(stderr, "make_demo_app: the surface map has no %s\n", ident);
  return false;
}

// What one bundled application holds: its class, the buttons of its control window (one below
// the other), the data set its map window shows with the map's results, the profile window's data
// set, and the settings of the map and of the application it starts with.
struct Kind {
  const char* option;  // on the command line; "" for the demonstration
  const char* cls;
  std::vector<const char*> buttons;
  const char* map;
  std::vector<const char*> results;
  const char* profile;
  std::vector<std::pair<const char*, const char*>> mapSettings, appSettings;
  bool objectives = false, stepMasks = false;
  const char* plot = "D_FC_PLOT";  // the map's filled plot
  // The plot's width and where the results stand right of it (narrower, for longer labels).
  int16_t plotWidth = 520, resultsX = 750;
};

const std::vector<const char*> kInterferometerButtons = {"B_LOAD_DATA", "B_ALIGN_VIEW", "B_MEASURE", "B_SAVE_DATA"};
// The profiler's source: its mean wavelength and band, which its scan ramps step a quarter fringe
// a frame; its heights in length units.
const std::vector<std::pair<const char*, const char*>> kProfilerSource = {
    {"P_WAVE_IN", "648 nm"}, {"P_BAND_IN", "250 nm"}, {"P_WAVE_OUT", "648 nm"}};

const Kind kKinds[] = {
    // The interferometer: piston and tilt removed, as its default settings do; heights in waves
    // need the output wavelength, which the user sets for the instrument.
    {"", "OrvaneApp", {"B_LOAD_DATA", "B_ALIGN_VIEW", "B_MEASURE"}, "D_PH_TST_MAT", {"D_PV", "D_RMS"},
     "D_PH_TST_MAT/D_PH_SLC", {{"P_REM_SURF_TYPE", "PST TLT"}, {"P_FILTER", "Off"}}, {{"P_WAVE_OUT", "632.8 nm"}}},
    // The white-light profiler's step-height application: the steps map removes the plane of the
    // reference area (left of the step) from the whole map, so the step stays a step, and measures
    // the step between the reference and the test area, both from the masks file beside it.
    {"--profiler", "StepHtApp", {"B_LOAD_DATA", "B_ALIGN_VIEW", "B_MEASURE", "B_SAVE_DATA", "B_AUTO_STEP_CAL"},
     "D_REF_TST_MAT", {"D_FIT_FIT_STEP", "D_AVG_HT", "D_PV"}, "D_REF_TST_MAT/D_PH_SLC", {{"P_REM", "Plane"}},
     // The source's mean wavelength and band, which its scan ramps step a quarter fringe a frame;
     // its heights in length units.
     {{"P_WAVE_IN", "648 nm"}, {"P_BAND_IN", "250 nm"}, {"P_WAVE_OUT", "648 nm"}, {"P_AUTO_LOAD_MASKS", "On"},
      {"P_MASKS_DIR", "\"\""}, {"P_MASKS_FILE", "\"Step.mas\""}},
     true, true, "D_FC_PLOT", 440, 670},
    // The Peralux: its confocal surface, as the interferometer's.
    {"--peralux", "PeraluxApp", {"B_LOAD_DATA", "B_ALIGN_VIEW", "B_MEASURE", "B_SAVE_DATA"}, "D_CONFOCAL_PH_TST_MAT",
     {"D_PV", "D_RMS"}, "D_CONFOCAL_PH_TST_MAT/D_PH_SLC", {{"P_REM_SURF_TYPE", "PST TLT"}, {"P_FILTER", "Off"}},
     {{"P_WAVE_OUT", "632.8 nm"}}},
    // The interferometer family's procedure applications, on their surface maps as the
    // interferometer's own.
    {"--disk-flatness", "DiskFlatApp", kInterferometerButtons, "D_DK_FL_MAT_1", {"D_PV", "D_RMS", "D_AVG_HT"},
     "D_DK_FL_MAT_1/D_PH_SLC", {}, {{"P_WAVE_OUT", "632.8 nm"}}, false, false, "D_FC_PLOT", 440, 670},
    {"--asphere", "AsphereApp", kInterferometerButtons, "D_REF_TST_MAT/D_PH_TST_MAT", {"D_PV", "D_RMS"},
     "D_REF_TST_MAT/D_PH_TST_MAT/D_PH_SLC", {{"P_REM_SURF_TYPE", "PST TLT"}, {"P_FILTER", "Off"}},
     {{"P_WAVE_OUT", "632.8 nm"}}, false, false, "D_FC_PLOT", 440, 670},
    // The microscope family's texture application on the bundled profiler.
    {"--advanced-texture", "AdvTextApp", kInterferometerButtons, "D_ADV_TEXT_MAT", {"D_INPUT/D_RMS", "D_INPUT/D_RA"},
     "D_ADV_TEXT_MAT/D_PH_SLC", {}, kProfilerSource, false, false, "D_I_FC_PLOT", 440, 670},
};

bool build(App* app, AppVwCfg* cfg, const Kind& kind) {
  cfg->origin(uint32_t(pt_make(8, 8)))->extent(uint32_t(pt_make(1000, 700)));
  // The control window with the buttons that load a data file, open the camera's live view and
  // measure (and the application's own).
  cfg->newParamViewConfig();
  rt::OrdCltn* fronts = cfg->frontConfigs();
  auto* controls = static_cast<ItemsVwCfg*>(fronts->at(static_cast<int>(fronts->size() - 1)));
  const int rows = int(kind.buttons.size());
  controls->origin(uint32_t(pt_make(10, 30)))->extent(uint32_t(pt_make(180, int16_t(40 + 30 * std::max(rows, 3)))));
  for (int i = 0; i < rows; ++i)
    if (!choose(controls, controls->actuatorMenuCltn(), kind.buttons[size_t(i)], pt_make(30, int16_t(70 + 30 * i))))
      return false;
  // The data window on the map with its plot and results.
  auto* data = static_cast<DataVwCfg*>(choose(cfg, cfg->dataViewMenuCltn(), kind.map, pt_make(200, 30)));
  if (!data) return false;
  data->extent(uint32_t(pt_make(780, 410)));
  auto* plot = static_cast<FcPlotVwCfg*>(choose(data, data->plotMenuCltn(), kind.plot, pt_make(212, 62)));
  if (!plot) return false;
  plot->extent(uint32_t(pt_make(kind.plotWidth, 360)));
  plot->colorFit(0);
  // A line dragged across the picture is a slice, whose profile the profile window plots.
  plot->sliceMode(kLinearSlices);
  for (size_t i = 0; i < kind.results.size(); ++i)
    if (!choose(data, data->resultMenuCltn(), kind.results[i], pt_make(kind.resultsX, int16_t(80 + 50 * i)))) return false;
  // The profile window of the map's slice (not the one of the whole test and reference map) with
  // its plot.
  auto* profile = static_cast<DataVwCfg*>(choose(cfg, cfg->dataViewMenuCltn(), kind.profile, pt_make(200, 450)));
  if (!profile) return false;
  profile->extent(uint32_t(pt_make(780, 220)));
  auto* curve = static_cast<Config*>(choose(profile, profile->plotMenuCltn(), "D_SLC_PLOT", pt_make(212, 482)));
  if (!curve) return false;
  curve->extent(uint32_t(pt_make(756, 180)));
  auto* map = static_cast<DataCell*>(data->client());
  for (auto [ident, text] : kind.mapSettings)
    if (!set(map, ident, text)) return false;
  for (auto [ident, text] : kind.appSettings)
    if (!set(app->cellWithIdent(ident), text)) return false;
  return true;
}

// The step-height application's masks: the reference area left of the bundled profiler's step
// (which runs down the middle of the camera's field) and the test area right of it, each 3.5 mm
// wide and 6 mm high, 0.75 mm clear of the edge so that the pixels of the edge belong to neither.
// Millimetres are the camera's calibrated ones, about the field's centre.
bool write_step_masks() {
  auto* masks = rt::make<MasksGroup>();
  auto area = [&](float x, rt::OrdCltn* list) {
    Figure* f = rt::make<Figure>()->geometric(PolyGon::rectangle(3.5f, 6))->isFilled(1);
    PointF at(x, 0);
    f->translateTo(&at);
    masks->theDrawList()->add(f);
    masks->theMasterList()->add(f->shared());
    list->add(f->shared());
  };
  area(2.5f, masks->theTstMaskList());
  area(-2.5f, masks->theRefMaskList());
  // Only the areas: the field around them is left out of both masks.
  masks->theTstCursor()->isFilled(0);
  masks->theRefCursor()->isFilled(0);
  masks->tstDefined(1);
  masks->refDefined(1);
  const bool ok = store_mask_file(masks, "Step.mas");
  if (!ok) std::fprintf(stderr, "make_demo_app: cannot write the masks file\n");
  masks->free();
  return ok;
}

// The profiler's objectives beside its application: one 1X objective (the magnification of the
// bundled calibration) in the master list and in every position of its five-position turret, not
// yet calibrated. The zoom profiler's calibrator reads the plain files where it has no zoom ones.
bool write_objectives() {
  auto* master = rt::make<rt::Set>();
  auto* objective = rt::make<app::Objective>();
  objective->labelSTR("1X")->naSTR("0.03")->nomMag(1)->dispPos(1);
  master->add(objective);
  auto* turret = rt::make<rt::OrdCltn>();
  for (int i = 0; i < 5; ++i) turret->add(objective->shared());
  const bool ok = rt::archive_store(master, "objs6b.master") && rt::archive_store(turret, "objs6b.dflt");
  if (!ok) std::fprintf(stderr, "make_demo_app: cannot write the objective files\n");
  turret->freeContents();
  turret->free();
  master->freeContents();
  master->free();
  return ok;
}

// The wavelength-tuning applications of the bundled tuning interferometer: the class, its maps (a
// data window each, with its filled plot, PV and rms) and the part the application is set up for.
struct TuningApp {
  const char* kind;
  const char* cls;
  int32_t setupType;  // the cavity manager's "Cavity Type:" (1 two surfaces, 3 four surfaces)
  std::vector<const char*> maps;
  std::vector<const char*> buttons;  // below "MEASURE", one under the other
  std::vector<const char*> results = {"D_PV", "D_RMS"};  // of each map
  int controlsWidth = 180;  // wide enough for its buttons' labels; the maps beside it
};
const TuningApp kTuningApps[] = {
    {"two-surface", "KVLTwoSurfApp", 1, {"D_PH_TST_MAT"}, {"B_SAVE_DATA"}},
    {"window", "KVLPWinApp", 3, {"D_FRONT_PH_TST_MAT", "D_BACK_PH_TST_MAT", "D_FIZEAU_PH_MAT"}, {"B_SAVE_DATA"}},
    // The homogeneity's two scans each start from the button that says which cavity it takes.
    {"homogeneity", "KVLPHomApp", 3, {"D_HOM_PH_MAT"},
     {"B_SAVE_DATA", "B_MEAS_CAVITY", "B_MEAS_PART_PLUS_CAVITY", "B_CALCULATE_HOMOGENEITY"}, {"D_PV", "D_RMS"}, 240},
    // The procedures: a button for each of their measurements, "Calculate" and "Clear" (the
    // polished homogeneity keeps no data files of its own).
    {"two-sphere", "KVLOrvaneTwoSphereApp", 1, {"D_PH_MAT"},
     {"B_SAVE_DATA", "B_MEAS_1", "B_MEAS_2", "B_MEAS_3", "B_MEAS_4", "B_MEAS_5", "B_CALC", "B_CLEAR"}},
    {"three-flat", "KVLOrvaneThreeFlatApp", 1, {"D_PH_MAT"},
     {"B_SAVE_DATA", "B_MEAS_1", "B_MEAS_2", "B_MEAS_3", "B_MEAS_4", "B_CALC", "B_CLEAR"}},
    {"polished-homogeneity", "KVLOrvanePHomApp", 1, {"D_MAT"},
     {"B_MEAS_1", "B_MEAS_2", "B_MEAS_3", "B_MEAS_4", "B_CALC", "B_CLEAR"}, {"D_PV", "D_PHOM", "D_PHOM_RMS"}},
};

ParamCell* cell_at(App* app, const char* path) {
  rt::Object* c = app->lookupCell(path);
  if (!c || !c->isKindOf(ParamCell::staticClass())) std::fprintf(stderr, "make_demo_app: no cell %s\n", path);
  return c && c->isKindOf(ParamCell::staticClass()) ? static_cast<ParamCell*>(c) : nullptr;
}

// A tuning application measures by tuning (the acquisition mode "FTPSI"), without the chirp's own
// calibration scan and, until the camera is calibrated, without the intensity correction; the
// two-surface one a 50 mm cavity, the others a 6 mm window of index 1.46 (the bundled scenario's).
bool build_tuning(App* app, AppVwCfg* cfg, const TuningApp& t) {
  cfg->origin(uint32_t(pt_make(8, 8)))->extent(uint32_t(pt_make(1180, 900)));
  cfg->newParamViewConfig();
  rt::OrdCltn* fronts = cfg->frontConfigs();
  auto* controls = static_cast<ItemsVwCfg*>(fronts->at(static_cast<int>(fronts->size() - 1)));
  controls->origin(uint32_t(pt_make(10, 30)))->extent(uint32_t(pt_make(t.controlsWidth, int(100 + 30 * t.buttons.size()))));
  if (!choose(controls, controls->actuatorMenuCltn(), "B_MEASURE", pt_make(30, 70))) return false;
  for (size_t k = 0; k < t.buttons.size(); ++k)
    if (!choose(controls, controls->actuatorMenuCltn(), t.buttons[k], pt_make(30, int(100 + 30 * k)))) return false;
  // The maps one below the other, the last ending above the message line at the window's foot
  // (870 pixels down).
  // Each map's results stand at its right-hand end, its plot filling what is left of it.
  int row = 0;
  const int left = 20 + t.controlsWidth, width = 1160 - left, resultsAt = width - 260;
  for (const char* ident : t.maps) {
    const int top = 30 + row * 276;
    auto* data = static_cast<DataVwCfg*>(choose(cfg, cfg->dataViewMenuCltn(), ident, pt_make(left, top)));
    if (!data) return false;
    data->extent(uint32_t(pt_make(width, 268)));
    auto* plot = static_cast<FcPlotVwCfg*>(choose(data, data->plotMenuCltn(), "D_FC_PLOT", pt_make(left + 12, top + 32)));
    if (!plot) return false;
    plot->extent(uint32_t(pt_make(resultsAt - 80, 228)));
    plot->colorFit(0);
    for (size_t k = 0; k < t.results.size(); ++k)
      if (!choose(data, data->resultMenuCltn(), t.results[k], pt_make(left + resultsAt, int(top + 60 + 50 * k))))
        return false;
    ++row;
  }
  // The acquisition modes are the instrument's: the tuning instrument's record offers "FTPSI"
  // (key 7), which the application then keeps as its saved mode.
  sysInfo si{};
  si.valid = 1;
  si.system_type = kSystemKvl;
  si.board_type = 3;
  si.frameGrabberType = kGrabberCameraLink;
  InterfHw* hw = InterfHw::withSysInfo(nullptr, &si);
  app->instrHardware(hw);
  app->setAcquireModeSelections();
  auto* mode = dynamic_cast<SelPC*>(cell_at(app, "APP/P_CAPTURE/P_ACQUISITION_MODE"));
  if (mode) mode->selectionKey(7);
  const bool tuned = mode && mode->selectionKey() == 7;
  app->instrHardware(nullptr);
  hw->free();
  if (!tuned) {
    std::fprintf(stderr, "make_demo_app: no acquisition mode FTPSI\n");
    return false;
  }
  for (const char* path : {"APP/P_CAPTURE/P_FTPSI_CLS/P_CAL_SCAN_CHIRP", "APP/P_CAPTURE/P_INTENS_CORRECTION"})
    if (auto* b = dynamic_cast<BoolPC*>(app->lookupCell(path))) b->state(0);
  // The test calibration marker comes with the application: the marker file shipped beside it
  // (its default name, a marker at the camera's centre) loads with its mask editor.
  auto* markers = dynamic_cast<BoolPC*>(app->cellWithIdent("P_AUTO_LOAD_CAL_MARKERS"));
  if (!markers) {
    std::fprintf(stderr, "make_demo_app: no cell P_AUTO_LOAD_CAL_MARKERS\n");
    return false;
  }
  markers->state(1);
  auto* type = dynamic_cast<SelPC*>(app->lookupCell("APP/P_CAVITY_GEOMETRY/P_CAVITY_SETUP_TYPE"));
  if (type && type->selectionKey() != t.setupType) type->selectionKey(t.setupType);
  if (t.setupType == 1) return set(app->cellWithIdent("P_FTPSI_INTF_CAV_LEN"), "50 mm");
  // A plate makes six cavities whose peaks the "High" factor of 4 puts only four cycles of the
  // scan apart: each map then takes about a per cent of its neighbours' shapes (the homogeneity,
  // a difference of two scans, several). Twice the factor keeps every map within 0.3 % of scale.
  auto* res = dynamic_cast<SelPC*>(app->cellWithIdent("P_FTPSI_PHASE_RES"));
  if (!res) {
    std::fprintf(stderr, "make_demo_app: no cell P_FTPSI_PHASE_RES\n");
    return false;
  }
  res->selectionKey(2);
  return set(app->cellWithIdent("P_FTPSI_RES_FACTOR"), "8") && set(cell_at(app, "APP/P_MISC/P_PART_THICKNESS"), "6 mm") &&
         set(cell_at(app, "APP/P_MISC/P_REFRACTIVE_INDEX"), "1.46");
}

// The bundled flatness gauge's application (see the file's head).
bool build_gauge(App* app, AppVwCfg* cfg) {
  cfg->origin(uint32_t(pt_make(8, 8)))->extent(uint32_t(pt_make(1180, 900)));
  cfg->newParamViewConfig();
  rt::OrdCltn* fronts = cfg->frontConfigs();
  auto* controls = static_cast<ItemsVwCfg*>(fronts->at(static_cast<int>(fronts->size() - 1)));
  controls->origin(uint32_t(pt_make(10, 30)))->extent(uint32_t(pt_make(180, 200)));
  // Nearer the box's left edge than the other applications' buttons: "Goto Measure Pos" and
  // "Enter Pos Offset" are as wide as the box leaves room for.
  if (!choose(controls, controls->actuatorMenuCltn(), "B_MEASURE", pt_make(20, 70))) return false;
  if (!choose(controls, controls->actuatorMenuCltn(), "B_SAVE_DATA", pt_make(20, 100))) return false;
  if (!choose(controls, controls->actuatorMenuCltn(), "B_ZERO_GAGE", pt_make(20, 130))) return false;
  if (!choose(controls, controls->actuatorMenuCltn(), "B_GOTO_MEAS_POS", pt_make(20, 160))) return false;
  // A part of another thickness: its nominal thickness places the right axis.
  if (!choose(controls, controls->actuatorMenuCltn(), "B_ENTER_POS_OFFSET", pt_make(20, 190))) return false;
  int column = 0;
  for (const char* ident : {"D_PH_TST_MAT_A1", "D_PH_TST_MAT_B1"}) {
    const int left = 200 + column * 480, top = 30;
    auto* data = static_cast<DataVwCfg*>(choose(cfg, cfg->dataViewMenuCltn(), ident, pt_make(left, top)));
    if (!data) return false;
    data->extent(uint32_t(pt_make(470, 420)));
    auto* plot = static_cast<FcPlotVwCfg*>(choose(data, data->plotMenuCltn(), "D_FC_PLOT", pt_make(left + 12, top + 32)));
    if (!plot) return false;
    plot->extent(uint32_t(pt_make(440, 370)));
    plot->colorFit(0);
    ++column;
  }
  auto* results = static_cast<DataVwCfg*>(choose(cfg, cfg->dataViewMenuCltn(), "D_FTP_Results", pt_make(200, 460)));
  if (!results) return false;
  results->extent(uint32_t(pt_make(950, 200)));
  int row = 0;
  for (const char* ident : {"D_FLATNESS_A", "D_FLATNESS_B", "D_THICKNESS_1", "D_PARALLELISM_2"}) {
    if (!choose(results, results->resultMenuCltn(), ident, pt_make(230 + (row % 2) * 450, 500 + (row / 2) * 60)))
      return false;
    ++row;
  }
  // The acquisition modes are the instrument's: the gauge's record offers "Scan" (key 2), which
  // the application then keeps as its saved mode.
  sysInfo si{};
  si.valid = 1;
  si.system_type = kSystemFtp;
  si.board_type = 7;
  si.frameGrabberType = kGrabberCameraLink;
  InterfHw* hw = InterfHw::withSysInfo(nullptr, &si);
  app->instrHardware(hw);
  app->setAcquireModeSelections();
  auto* mode = dynamic_cast<SelPC*>(app->valueCellWithIdent("P_ACQUISITION_MODE"));
  if (mode) mode->selectionKey(2);
  const bool scans = mode && mode->selectionKey() == 2;
  app->instrHardware(nullptr);
  hw->free();
  if (!scans) {
    std::fprintf(stderr, "make_demo_app: no acquisition mode Scan\n");
    return false;
  }
  // Both faces at once.
  auto* setup = dynamic_cast<SelPC*>(app->cellWithIdent("P_SETUP_TYPE"));
  if (!setup) return false;
  setup->selectionKey(6);
  // Where "Goto Measure Pos" takes both axes (inches in the gauge's coordinates, whose zero point
  // is at 5.90551): the part rests on face A, so the left axis stays at the zero point, and the
  // right one stands the bundled part's 1/8 inch further, as "Enter Pos Offset" with that nominal
  // thickness places it.
  for (auto [ident, at] : {std::pair{"P_LEFT_MEAS_POS", 5.90551}, std::pair{"P_RIGHT_MEAS_POS_1", 5.90551 + 0.125}}) {
    auto* position = dynamic_cast<NumPC*>(app->cellWithIdent(ident));
    if (!position) {
      std::fprintf(stderr, "make_demo_app: no %s\n", ident);
      return false;
    }
    position->number(at);
  }
  return set(app->cellWithIdent("P_WAVE_IN"), "648 nm") && set(app->cellWithIdent("P_BAND_IN"), "250 nm");
}

// The settings the gauge's Zero Gage loads for its 65 mm field (magnification 1): both sides at
// once, the reference's map saved as the application's own system error file, the one a later
// measurement that subtracts it reads (file names are case-sensitive here). The choices only an
// instrument offers (camera mode, scan type, FDA resolution) have none here and are left out, so
// that the program keeps its own.
bool write_zero_gage_settings(App* app) {
  const char* name = "ZeroGage65.set";
  if (rt::CharString* why = app->saveSettingsTo(name)) {
    std::fprintf(stderr, "make_demo_app: %s: %s\n", name, why->str());
    why->free();
    return false;
  }
  std::string kept;
  {
    std::ifstream in(name);
    for (std::string line; std::getline(in, line);)
      if (!line.ends_with(" = None")) kept += line + "\n";
  }
  std::ofstream out(name, std::ios::trunc);
  out << kept;
  return bool(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  const Kind* kind = nullptr;
  const bool gauge = argc == 3 && std::strcmp(argv[2], "--gauge") == 0;
  const TuningApp* tuning = nullptr;
  if (argc == 4 && std::strcmp(argv[2], "--tuning") == 0)
    for (const TuningApp& t : kTuningApps)
      if (std::strcmp(argv[3], t.kind) == 0) tuning = &t;
  for (const Kind& k : kKinds)
    if ((argc == 2 && !*k.option) || (argc == 3 && std::strcmp(argv[2], k.option) == 0)) kind = &k;
  if (!kind && !tuning && !gauge) {
    std::fprintf(stderr, "usage: make_demo_app <file.app> [--profiler | --peralux | --disk-flatness | --asphere | "
                         "--advanced-texture | --gauge | --tuning two-surface|window|homogeneity|two-sphere|three-flat|"
                         "polished-homogeneity]\n");
    return 2;
  }
  if (!rt::freeze_classes()) return 1;
  const char* className = tuning ? tuning->cls : gauge ? "FTPApp" : kind->cls;
  const rt::Class* cls = rt::class_named(className);
  App* app = cls ? cls->perform(rt::sel<"new">).as<App>() : nullptr;
  userAbortFlag = 0;
  if (!app) {
    std::fprintf(stderr, "make_demo_app: no application class %s\n", className);
    return 1;
  }
  auto* cfg = rt::make<AppVwCfg>();
  cfg->client(app);
  cfg->createSystemConfigs();
  cfg->appIdNum(1);
  bool ok = tuning ? build_tuning(app, cfg, *tuning) : gauge ? build_gauge(app, cfg) : build(app, cfg, *kind);
  // Saved from its own directory, so that the file names itself without a directory: the program
  // finds it in its configuration directory.
  std::string dir = argv[1], name = argv[1];
  if (const size_t slash = dir.rfind('/'); slash != std::string::npos) {
    name = dir.substr(slash + 1);
    dir.resize(slash + 1);
    if (chdir(dir.c_str()) != 0) {
      std::fprintf(stderr, "make_demo_app: no directory %s\n", dir.c_str());
      ok = false;
    }
  }
  if (ok) {
    rt::CharString* why = saveAppTo(app, cfg, name.c_str());
    if (why) {
      std::fprintf(stderr, "make_demo_app: %s\n", why->str());
      why->free();
      ok = false;
    }
  }
  if (ok && kind && kind->objectives) ok = write_objectives();
  if (ok && kind && kind->stepMasks) ok = write_step_masks();
  if (ok && gauge) ok = write_zero_gage_settings(app);
  cfg->freeFrontConfigs();
  cfg->free();
  app->free();
  return ok ? 0 : 1;
}
