// The family's procedure applications: a part measured in a fixed series of set-ups ("modes"),
// each measurement filed under its mode, then one calculation over all of them. The series and
// its cells are one record shared by the applications; each application states its own modes,
// cells and calculation.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

#include "applications/app_families.h"
#include "core/records.h"

class SelPC;
class ActPC;
class MnuPC;

// Messages the procedure applications share.
namespace proc_msg {
inline constexpr int32_t kNoMode = 721, kCannotCalc = 171, kDisjoint = 326, kNoMaskEditor = 806, kOneFiducial = 863,
                         kNoIndex = 996, kNoThickness = 879, kBadIndexInFile = 658, kBadThicknessInFile = 651;
}

// The stored measurement of every mode and the cells that show the series.
struct ProcedureSeries {
  static constexpr int kMaxModes = 5;
  explicit ProcedureSeries(int modes);
  ~ProcedureSeries();
  ProcedureSeries(const ProcedureSeries&) = delete;
  ProcedureSeries& operator=(const ProcedureSeries&) = delete;

  int count;
  int8_t mode = -1;  // -1 (stored as 255): no mode chosen
  datamat maps[kMaxModes];
  uint8_t valid[kMaxModes] = {};
  SelPC* modeCell = nullptr;  // "Measurement:"
  SelPC* done[kMaxModes] = {};

  // The mode operation: the next measurement goes under mode k.
  void select(int k);
  // Files the map under the chosen mode and marks the filed modes "Done": 0 or a message number.
  int32_t file(const datamat& map);
  // "Done" on every filed mode.
  void showDone();
  // No mode, nothing filed (the maps keep their storage for the next series).
  void resetSeries();
  bool filed(int k) const { return k >= 0 && k < count && valid[k]; }
  bool allFiled() const;
};

// The helpers the applications share.
namespace procedure {
// A read-only "Done" attribute of one mode (key 0 the empty label, 1 "Done").
SelPC* done_cell(const char* ident, const char* label);
// The message as the application's error, with the abort flag set; answers the message. The
// no-mode message also names the mode buttons that choose one.
int32_t refuse(App* app, int32_t message);
// The words that follow the no-mode message: the labels of those of the buttons (by their paths
// below the application's button box) it has, as the ones to press before MEASURE ("" for none).
std::string mode_buttons_text(App* app, std::initializer_list<const char*> paths);
// The calculate command over a calculation's answer: a message is shown, else every child checks
// its data and the application analyses, resetting its children when the analysis failed.
void calculate(App* app, int32_t message);
// " Clear all measurements ? ", answered yes (1) or no (0).
bool confirm_clear();
// Who answers the question (the confirmation dialog unless replaced).
extern int (*clear_decision)(const char* question);
// A button with its client and action.
ActPC* button(App* app, const char* label, const char* ident, const char* action);
// A menu group of the buttons, parameters or attributes.
MnuPC* group(const char* label, const char* ident);
// A number parameter kept in metres and shown in the application's linear units.
NumPC* metres_cell(App* app, const char* ident, const char* label);
// The buttons every procedure application starts with, up to the mode buttons.
void common_buttons(App* app, bool settingsButtons);
// Auto Seq, TessaScript and Remote Access, as the features give them.
void feature_buttons(App* app);
// The encoded-zoom manager's buttons (when the application has that manager), then the
// "Miscellaneous" group: the stage buttons when asked, then "Set PZT Gain".
MnuPC* misc_buttons(App* app, bool stageButtons);
// A cell of the application's tree: a child of its parent, labelled when a label is given, and
// one of the application's data sets.
DataCell* attach(App* app, DataCell* cell, DataCell* parent, const char* label = nullptr);
// The application's "Intensity Map" of its acquired frames, its intensity cell.
DataCell* intensity_map(App* app);
// The peak/valley group of the application's results, in pixels and phase counts: a child.
DataCell* pv_group(App* app);
// A profile of a map the application answers by the operations data and valid, with the
// application's peak/valley group: a child of parent and one of the data sets.
DataCell* profile(App* app, DataCell* parent, const char* label, const char* ident, rt::Sel data, rt::Sel valid);
// The application's data-set menu: one entry per cell, in order, each with the cell's label, the
// selector and receiver, and the cell as its data object (the cells below it are not listed).
rt::OrdCltn* data_set_menu(rt::Sel op, rt::Object* receiver, std::initializer_list<DataCell*> cells);
// A data-set menu of named menus, each of named items: every item sends op to receiver with its
// cell as data object. An item without its cell is left out, a menu without items too. A menu of
// one item without a label is an entry of its own: the menu's label with the item's cell.
struct MenuItem {
  const char* label;
  DataCell* cell;
};
struct NamedMenu {
  const char* label;
  std::initializer_list<MenuItem> items;
};
rt::OrdCltn* grouped_data_set_menu(rt::Sel op, rt::Object* receiver, std::initializer_list<NamedMenu> menus);
// The polished-homogeneity series, whatever the instrument: the buttons, the mode parameter and
// the done attributes of its four measurements, the homogeneity map and profile cells over the
// application's map, the refusal before a measurement (721, 996, 879 or 0), the filing of the
// tilt-free map at the part's index and thickness (721, 658, 651, a library message or 0) and the
// combination into the application's map (171, a library message or 0; *valid 1 on success), and
// "Clear" confirmed (the series emptied, its mode kept, *valid 0) or not (false).
void phom_buttons(App* app);
void phom_mode_cell(App* app, ProcedureSeries& series);
void phom_done_cells(App* app, ProcedureSeries& series);
void phom_map_cells(App* app, DataCell** map, DataCell** profile);
int32_t phom_refusal(App* app, const ProcedureSeries& series);
int32_t phom_file(App* app, ProcedureSeries& series, double index, double thickness);
int32_t phom_calc(App* app, ProcedureSeries& series, int32_t* valid);
bool phom_clear(App* app, ProcedureSeries& series, int32_t* valid);
// The two-sphere series, whatever the instrument: its mode buttons (after the standard ones),
// the surface and intersect parameters, the mode, done and surface attributes, the peak/valley
// group, phase map and result profile, and the reduction of the five filed maps about the
// fiducial into the application's map (171, 806, 863, 326, a library message or 0; *valid 1 on
// success).
struct TwoSphereCells {
  DataCell* pv = nullptr;
  DataCell* phaseMap = nullptr;
  DataCell* profile = nullptr;
  SelPC* surfaceSel = nullptr;
  SelPC* surfaceDisp = nullptr;
  rt::Object* useIntersect = nullptr;
};
void two_sphere_modes(App* app);
// The two-sphere buttons: the common ones, the modes, the features', auto-null's when the
// application has it, and the rest.
void two_sphere_actuators(App* app);
void two_sphere_parameters(App* app, TwoSphereCells& cells);
void two_sphere_attributes(App* app, ProcedureSeries& series, TwoSphereCells& cells);
void two_sphere_phase_map(App* app, TwoSphereCells& cells);
int32_t two_sphere_calc(App* app, ProcedureSeries& series, TwoSphereCells& cells, int32_t* valid);
// After the application's reset: its map invalid; answers the result-valid flag (0).
int32_t two_sphere_reset(App* app);
// The data go stale when the surface or the window rule changes.
void two_sphere_heard(App* app, const TwoSphereCells& cells, rt::Object* sender);
// The three-flat series, whatever the instrument: the pair buttons, the type, rotation and
// surface parameters, the mode, done and surface attributes, the phase map and the two profiles
// over the solutions, the turned pair's mark, the reaction to the type and the solution of the
// filed pairs (171, 326, a library message or 0).
struct ThreeFlatCells {
  datamat vMat{}, hMat{};
  int32_t vValid = 0, hValid = 0;
  DataCell* pv = nullptr;
  DataCell* phaseMap = nullptr;
  DataCell* vProfile = nullptr;
  DataCell* hProfile = nullptr;
  ActPC* brcrButton = nullptr;
  SelPC* typeSel = nullptr;
  SelPC* rotateSel = nullptr;
  SelPC* surfSel = nullptr;
  SelPC* surfDisp = nullptr;
};
void three_flat_modes(App* app, ThreeFlatCells& cells);
void three_flat_parameters(App* app, ThreeFlatCells& cells);
void three_flat_attributes(App* app, ProcedureSeries& series, ThreeFlatCells& cells);
void three_flat_children(App* app, ThreeFlatCells& cells);
// Files the application's map under the mode and marks the turned pair: 0 or a message.
int32_t three_flat_file(App* app, ProcedureSeries& series, ThreeFlatCells& cells);
// True when sender is the type, whose change locks or frees the turned pair's button (the
// caller then empties the series).
bool three_flat_type_changed(ThreeFlatCells& cells, rt::Object* sender);
int32_t three_flat_calc(App* app, ProcedureSeries& series, ThreeFlatCells& cells);
}  // namespace procedure

// The operations the procedure applications answer by name.
#define TS_PROCEDURE_OPS                                                                                   \
  TS_OP("measMode1", measMode1), TS_OP("measMode2", measMode2), TS_OP("measMode3", measMode3),             \
      TS_OP("measMode4", measMode4), TS_OP("userCalc", userCalc), TS_OP("calc", calc),                     \
      TS_OP("userClear", userClear),                                                                        \
      TS_OP("dataSetMenuCltnWithSelector:receiver:", dataSetMenu)
#define TS_PROCEDURE_DECL(n)                                                                                  \
  ProcedureSeries series{n};                                                                                   \
  App* measMode1() { return selectMode(0); }                                                                   \
  App* measMode2() { return selectMode(1); }                                                                   \
  App* measMode3() { return selectMode(2); }                                                                   \
  App* measMode4() { return selectMode(3); }                                                                   \
  App* measMode5() { return selectMode(4); }                                                                   \
  virtual App* selectMode(int k) {                                                                             \
    if (k < series.count) series.select(k);                                                                    \
    return this;                                                                                               \
  }                                                                                                            \
  App* userCalc() {                                                                                            \
    procedure::calculate(this, calc());                                                                        \
    return this;                                                                                               \
  }                                                                                                            \
  virtual int32_t calc();                                                                                      \
  virtual App* userClear();                                                                                    \
  App* measure() override;                                                                                     \
  DataCell* process() override;                                                                                \
  DataCell* reset(int32_t flags) override;                                                                     \
  App* createActuators() override;                                                                             \
  App* createParameters() override;                                                                            \
  App* createAttributes() override;                                                                            \
  App* createChildren() override;                                                                              \
  rt::OrdCltn* dataSetMenu(rt::Sel op, rt::Object* receiver);

// The absolute test of a sphere: the cat's eye and four confocal positions turned 90 degrees
// apart, separated into the part and the transmission sphere about the fiducial.
TS_LEAST_APP(TwoSphereApp, OrvaneApp, TS_PROCEDURE_DECL(5) static App* newTwoSphere(const rt::Class* cls);
             App* resetSeries() { series.resetSeries(); return this; }
             int32_t testValid() const { return testValid_; } DataCell* pvDC() const { return cells_.pv; }
             void updateBecause(rt::Object* sender, rt::Sel aspect) override;
             private: int32_t testValid_ = 0; procedure::TwoSphereCells cells_;);

// The absolute test of three flats from their pairs, with one turned: the chosen flat's vertical
// and horizontal profiles.
TS_LEAST_APP(ThreeFlatApp, OrvaneApp, TS_PROCEDURE_DECL(4) static App* newThreeFlat(const rt::Class* cls);
             App* resetSeries(); void updateBecause(rt::Object* sender, rt::Sel aspect) override;
             void* vMatPtr() { return &cells_.vMat; } void* hMatPtr() { return &cells_.hMat; }
             int32_t vSlcValid() const { return cells_.vValid; } int32_t hSlcValid() const { return cells_.hValid; }
             DataCell* pvDC() const { return cells_.pv; } ~ThreeFlatApp() override;
             private: procedure::ThreeFlatCells cells_;);

// The homogeneity of a polished part from the cavity, the part in transmission and its two
// surfaces at the part's refractive index.
TS_LEAST_APP(PHomApp, OrvaneApp, TS_PROCEDURE_DECL(4) static App* newPHom(const rt::Class* cls);
             int32_t phomValid() const { return phomValid_; }
             private: int32_t phomValid_ = 0, measuring_ = 0; DataCell* homMatDC_ = nullptr; DataCell* homSlcDC_ = nullptr;);
