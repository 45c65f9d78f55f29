/*
 * Turns one or two measured surfaces into flatness, tilt, size, parallelism and wedge, and offers
 * them as one data set. make() builds the buttons, script parameters and result cells; number
 * cells read their values in place from the object's members, other cells fetch maps and fits
 * through selectors. process() runs analyse(), which places surface A and, if valid, B in the
 * frame of the left camera half, corrects and fits them, and subtracts one from the other. config_
 * chooses the placing and the steps. After success the user's script may run, and its error makes
 * the data invalid again.
 */
#include "applications/gauge/ftp_results_dc.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "analysis/surf_info_helpers.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "app/app.h"
#include "app/engine/app2.h"
#include "applications/gauge/ftp_surfaces.h"
#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/map/matrix_flip.h"
#include "core/map/matrix_resize.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/region/mask_apply.h"
#include "core/window.h"
#include "files/data_file/data_file.h"
#include "files/data_file/data_file_header.h"
#include "model/startup/abort_check.h"
#include "model/startup/diagnostic_options.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "plot_cells/plot_data_cells.h"
#include "results/figure/figure_results.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/result_groups.h"
#include "results/unit_converters/un_cvtr.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/dialogs/input_dialogs.h"
#include "views/close_window_of_button.h"
#include "views/params/bool_pc.h"
#include "views/params/fname_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/sel_pc.h"

// The strings are the names by which these methods are reached at run time. make() hands several
// of them out as data selectors, such as surfMatAPtr and overlapValid, so an entry and the
// selectors that use it must change together.
TS_CLASS(FTPResultsDC, DataSet, TS_DATASET_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("masterModel:surfLabelSTR1:surfLabelSTR2:", make),
         TS_FACTORY("masterModel:surfaceLabelA:surfaceLabelB:", make), TS_OP("setResultsConfig:", setResultsConfig),
         TS_OP("setDfAttrIndexA:", setDfAttrIndexA), TS_OP("setDfAttrIndexB:", setDfAttrIndexB),
         TS_OP("setRequestReferenceSelector:", setRequestReferenceSelector),
         TS_OP("setReferenceDataValidSelector:", setReferenceDataValidSelector),
         TS_OP("setReferenceDataSelector:", setReferenceDataSelector), TS_OP("testDataCellA:", testDataCellA),
         TS_OP("testDataCellB:", testDataCellB), TS_OP("autoRunScript", autoRunScript),
         TS_OP("surfMatAPtr", surfMatAPtr), TS_OP("surfMatBPtr", surfMatBPtr), TS_OP("surfMatBValid", surfMatBValid),
         TS_OP("overlapMatPtr", overlapMatPtr), TS_OP("overlapPvInfoPtr", overlapPvInfoPtr),
         TS_OP("overlapValid", overlapValid), TS_OP("plnSurfInfoA", plnSurfInfoA), TS_OP("plnSurfInfoB", plnSurfInfoB),
         TS_OP("plnSurfInfoA2", plnSurfInfoA2), TS_OP("plnSurfInfoB2", plnSurfInfoB2),
         TS_OP("worldCoordExtent", worldCoordExtent), TS_OP("configClass", configClass),
         TS_OP("userCloseWindow", userCloseWindow), TS_OP("userSaveSTL", userSaveSTL),
         TS_OP("userAdjustCameraTrans", userAdjustCameraTrans));

namespace {

constexpr int32_t kPixels = 101, kCounts = 102, kResultsRadians = 36, kMetres = 15, kResultsInches = 14;
constexpr int32_t kLo = -67108864, kHi = 67108863;
constexpr int32_t kResultsMsgLateralCal = 679, kResultsMsgLeftAxis = 688, kResultsMsgPitchAxis = 896,
                  kResultsMsgRollAxis = 1016, kResultsMsgRecursion = 1034;

// An end of the processing that shows no message.
constexpr int32_t kQuiet = INT32_MIN;

// Builds a cell of a class known by name alone. Null is the answer when the class isn't found,
// lacks the factory or makes something that isn't a DataCell, which is freed here.
DataCell* made_cell(const char* cls, rt::Sel factory, rt::Object* model, rt::Value a, rt::Value b) {
  const rt::Class* k = rt::class_named(cls);
  rt::Object* o = k && k->respondsTo(factory) ? k->perform(factory, model, a, b).obj() : nullptr;
  if (o && o->isKindOf(DataCell::staticClass())) return static_cast<DataCell*>(o);
  if (o) o->free();
  return nullptr;
}

// The intermediate maps of a processing, as data files in the working directory; a failed write
// is no failure of the processing.
void diagnostic_file(const char* name, const dfAttr* header, const datamat* map) {
  const swinfo sw = App2::softwareRecord();
  (void)df_write_data_file(name, &sw, header, nullptr, map);
}

// A separate switch from startupSettings.diagnosticsEnabled: this one decides whether diagnostic
// values and files are produced, the other which menus and buttons make() offers.
bool diagnostic_values() { return (startupSettings.diagnosticOptions & kDiagFtpDiagnostics) != 0; }

// Null when the object is missing or doesn't know op. The pointer is cast unchecked, so T must be
// the type that op really answers.
template <class T>
T* record(rt::Object* o, rt::Sel op) {
  return o && o->respondsTo(op) ? static_cast<T*>(o->perform(op).ptr()) : nullptr;
}

int32_t answer_int(rt::Object* o, rt::Sel op) {
  if (!o || !o->respondsTo(op)) return 0;
  const rt::Value v = o->perform(op);
  return v.kind() == rt::Value::Kind::Int ? int32_t(v.integer()) : 0;
}

// The fit with every coefficient negated, subtracted: the surface a cell took away comes back.
int restore_removed(datamat* m, const surfInfo* removed) {
  if (!removed) return 0;
  // Works on a copy, so the cell's own record keeps its signs. Subtracting the negated fit adds
  // it: an offset of 5 becomes -5, and v - (-5) gives v + 5.
  surfInfo neg = *removed;
  neg.offset = -neg.offset, neg.x_coef = -neg.x_coef, neg.y_coef = -neg.y_coef, neg.x2y2_coef = -neg.x2y2_coef;
  neg.xy_coef = -neg.xy_coef, neg.x2_coef = -neg.x2_coef, neg.y2_coef = -neg.y2_coef;
  return mt_subtract_fit(m, &m->window, &neg, kLo, kHi);
}

// units 0 builds a plain number without a converter. The cell is given the address in value and
// not a number, so the variable must live as long as the cell.
NumDC* number(rt::Object* model, const char* ident, const char* label, int32_t units, rt::Object* converter,
              double* value, int32_t key) {
  NumDC* n = units ? NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), model, units, converter)
                   : NumDC::masterModelNew(nullptr, model);
  if (!n) return nullptr;
  n->identSTR(ident)->labelSTR(label);
  n->dataPtr(value);
  n->menuKey(key);
  return n;
}

}  // namespace

void (*FTPResultsDC::ask)(const char*, const char*, int, char*) = [](const char* prompt, const char* initial, int max,
                                                                   char* answer) {
  getTextFromUser(prompt, initial, max, answer, nullptr);
};
void (*FTPResultsDC::askName)(const char*, const char*, char*) = [](const char* prompt, const char* initial,
                                                                    char* answer) {
  getFileNameFromUser(prompt, initial, answer, nullptr);
};
void (*FTPResultsDC::tell)(const char*) = [](const char* text) { Dialog::confirmSTR(nullptr, text); };
void (*FTPResultsDC::flash)(const char*) = [](const char* text) {
  if (MsgBox* box = Dialog::newMessageSTR(nullptr, text)) {
    box->showFor(1);
    box->free();
  }
};

// Adds the plane piston + X tan(alpha) + Y tan(beta) to the valid points. s is the pixel pitch in
// height counts, which puts X, Y and the heights in one unit: with s 100, alpha 0.01, and ox, beta
// and piston 0, a point 50 columns right of the centre has X 5000 and rises by 50 counts.
void ftp_correct_stage_tilt(datamat* m, double ox, double oy, double alpha, double beta, double piston, double s) {
  if (!m || !m->matrix || (alpha == 0 && beta == 0 && piston == 0)) return;
  const windowInfo& w = m->window;
  double cx = 0, cy = 0;
  wn_center_d(&w, &cx, &cy);
  const double ta = std::tan(alpha), tb = std::tan(beta);
  for (int j = 0; j < w.height; ++j) {
    int32_t* row = m->matrix + int64_t(j) * w.width;
    // Rows count downwards while Y points up, hence the minus before j; X grows with the column.
    const double Y = (cy - w.y - j - oy) * s;
    for (int i = 0; i < w.width; ++i) {
      if (!dm_valid(row[i])) continue;
      const double X = (w.x + i - cx + ox) * s;
      // floor(v + 0.5) rounds to nearest on both sides of zero, -2.3 to -2 and -2.7 to -3, where
      // the bare cast would cut towards zero.
      row[i] = int32_t(std::floor(row[i] + piston + X * ta + Y * tb + 0.5));
    }
  }
}

// Reads two whole numbers, separated by blanks, commas or tabs, and answers 0 or a message number.
// With centres 10 and -5 and range 5, "12, -7" passes, as both lie 2 away. *x may already be
// written when the second number is refused, so use neither output unless the answer is 0.
int32_t ftp_parse_camera_trans(const char* text, int32_t x0, int32_t y0, int32_t range, int32_t* x, int32_t* y) {
  const char* p = text ? text : "";
  const int32_t centre[2] = {x0, y0};
  int32_t* out[2] = {x, y};
  for (int k = 0; k < 2; ++k) {
    while (*p == ' ' || *p == ',' || *p == '\t') ++p;
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    if (end == p) return 629;  // " Invalid entry. "
    p = end;
    if (std::labs(v - centre[k]) > range) return 1165;  // " Value out of range. "
    *out[k] = int32_t(v);
  }
  return 0;
}

// The maps need their empty state before freeMaps() can run, and results_ starts at kNoValue
// because cells point into it from make() on.
FTPResultsDC::FTPResultsDC() {
  for (datamat* m : {&worldA_, &worldB_, &flatA_, &flatB_, &overlap_}) dm_init_data(m);
  for (double& r : results_) r = kNoValue;
}

FTPResultsDC::~FTPResultsDC() { freeMaps(); }

void FTPResultsDC::freeMaps() {
  for (datamat* m : {&worldA_, &worldB_, &flatA_, &flatB_, &overlap_}) dm_free_data(m);
}

FTPResultsDC* FTPResultsDC::make(const rt::Class* cls, rt::Object* model, const char* labelA, const char* labelB) {
  DataCell* d = DataSet::masterModelNew(cls ? cls : staticClass(), model);
  if (!d || !d->isKindOf(staticClass())) return nullptr;
  auto* c = static_cast<FTPResultsDC*>(d);
  auto* app = dynamic_cast<App*>(model);
  const char* a = labelA ? labelA : "";
  const char* b = labelB ? labelB : "";
  char text[80];
  std::snprintf(text, sizeof text, "FTP Results %s%s", a, b);
  c->labelSTR(text);
  rt::Object* height = app ? app->units().heightUnitsConverter() : nullptr;
  rt::Object* lateral = app ? app->units().lateralUnitsConverter() : nullptr;
  rt::Object* angle = app ? app->units().angleUnitsConverter() : nullptr;
  c->height_ = height;
  const bool diag = startupSettings.diagnosticsEnabled != 0;
  const int32_t diagKey = diag ? 3 : 0;

  c->closeButton_ = new_button("B_CLOSE_WIN", "Close Window", c, rt::sel<"userCloseWindow">);
  c->addActuator(c->closeButton_);
  c->addActuator(new_button("B_SAVE_STL", "Save STL", c, rt::sel<"userSaveSTL">));
  if (diag) c->addActuator(new_button("B_ADJUST_CAMERA_TRANS", "Adjust Camera Trans", c, rt::sel<"userAdjustCameraTrans">));
  auto* script = rt::make<MnuPC>();
  script->identSTR("P_SCRIPT")->labelSTR("Script");
  c->autoRun_ = rt::make<BoolPC>();
  c->autoRun_->identSTR("P_AUTO_RUN_SCRIPT")->labelSTR("Auto Run Script:");
  c->autoRun_->state(0);
  c->recursion_ = SelPC::withEntries("P_AUTO_RUN_SCRIPT_RECURSION", "Script Recursion:", {{0, "Disallowed"}, {1, "Allowed"}});
  c->recursion_->dropDownMenu(0)->selectionKey(0);
  if (!diag) c->recursion_->menuKey(0);
  c->scriptFile_ = new_text_cell(FNamePC::staticClass(), "P_SCRIPT_FILE", "Script File:", 20, 20, "MyScript.scr");
  script->addChild(c->autoRun_);
  script->addChild(c->recursion_);
  script->addChild(c->scriptFile_);
  c->addParam(script);
  // Registered after the defaults are set, so these don't arrive as changes. terminate() has to
  // remove the same three links.
  c->autoRun_->addDependent(c);
  c->recursion_->addDependent(c);
  c->scriptFile_->addDependent(c);

  auto add = [c](DataCell* cell) {
    if (cell) c->addChild(cell);
    return cell;
  };
  // Builds a result twice, once for each surface: made gets k 0 with A's label and k 1 with B's,
  // and a null cell is dropped by add.
  auto twice = [&](const char* identA, const char* identB, const char* format, auto made) {
    std::snprintf(text, sizeof text, format, a);
    add(made(identA, text, 0));
    std::snprintf(text, sizeof text, format, b);
    add(made(identB, text, 1));
  };
  twice("D_FLATNESS_A", "D_FLATNESS_B", "Flatness %s - Std", [&](const char* id, const char* label, int k) {
    DataCell* f = made_cell("IsoFlatnessDC", rt::sel<"masterModel:heightUnits:heightUnitsConverter:">, model,
                            rt::Value(int64_t{kCounts}), height);
    if (!f) return f;
    f->identSTR(id)->labelSTR(label);
    // The cell fetches its map from this data set. A is valid whenever the data set is, while B
    // has a flag of its own, because the analysis can succeed with A alone.
    f->dataSource(c);
    f->dataSelector(k ? rt::Sel(rt::sel<"surfMatBPtr">) : rt::Sel(rt::sel<"surfMatAPtr">));
    f->dataValidSelector(k ? rt::Sel(rt::sel<"surfMatBValid">) : rt::Sel(rt::sel<"dataValid">));
    return f;
  });
  twice("D_FLATNESS2_A", "D_FLATNESS2_B", "Flatness %s - PV", [&](const char* id, const char* label, int k) {
    return static_cast<DataCell*>(number(model, id, label, kCounts, height, &c->results_[k ? kFlatPvB : kFlatPvA], 3));
  });
  twice("D_FLATNESS_H_A", "D_FLATNESS_H_B", "Flatness %s - H", [&](const char* id, const char* label, int k) {
    DataCell* f = made_cell("SwHtDC", rt::sel<"masterModel:internalUnits:unitsConverter:">, model,
                            rt::Value(int64_t{kCounts}), height);
    if (!f) return f;
    f->identSTR(id)->labelSTR(label);
    f->dataSource(c);
    f->dataSelector(k ? rt::Sel(rt::sel<"surfMatBPtr">) : rt::Sel(rt::sel<"surfMatAPtr">));
    f->dataValidSelector(k ? rt::Sel(rt::sel<"surfMatBValid">) : rt::Sel(rt::sel<"dataValid">));
    return f;
  });
  struct Pair {
    const char* ident;
    const char* format;
    Result r;
  };
  // The idents don't follow the labels, so go by the third member. Datum is B against A's fitted
  // plane, Datum 2 is B's fitted plane against A's, and Local is B against A point by point;
  // stats() in analyse() fills them.
  for (const Pair& p : {Pair{"D_THICKNESS_1", "Size %s%s - Datum", kSizeDatum},
                        Pair{"D_SIZE_DATUM_2", "Size %s%s - Datum 2", kSizeDatum2},
                        Pair{"D_THICKNESS_4", "Size %s%s - Local", kSizeLocal},
                        Pair{"D_PARALLELISM_2", "Parallelism %s%s - Datum", kParDatum},
                        Pair{"D_PARALLELISM_3", "Parallelism %s%s - Datum 2", kParDatum2},
                        Pair{"D_PARALLELISM_4", "Parallelism %s%s - Local", kParLocal}}) {
    std::snprintf(text, sizeof text, p.format, a, b);
    add(number(model, p.ident, text, kCounts, height, &c->results_[p.r], 3));
  }
  twice("D_PISTON_A", "D_PISTON_B", "Piston %s", [&](const char* id, const char* label, int k) {
    return static_cast<DataCell*>(number(model, id, label, kCounts, height, &c->results_[k ? kPistonB : kPistonA], diagKey));
  });
  add(number(model, "D_PISTON_REF", "Piston Ref", kCounts, height, &c->results_[kPistonRef], diagKey));
  twice("D_DIST_PART_A", "D_DIST_PART_B", "Dist Part %s", [&](const char* id, const char* label, int k) {
    return static_cast<DataCell*>(number(model, id, label, kCounts, height, &c->results_[k ? kDistB : kDistA], diagKey));
  });
  struct Wedge {
    const char* ident;
    const char* label;
    Result r;
    bool menu;
  };
  // X1 and Y1 come from the fits of the source cells, X2 and Y2 from the fits of the placed maps,
  // X3 and Y3 from the difference of the two fitted planes, like the magnitude and angle.
  for (const Wedge& w : {Wedge{"D_WEDGE_X1", "WedgeX1", kWedgeX1, false}, Wedge{"D_WEDGE_Y1", "WedgeY1", kWedgeY1, false},
                         Wedge{"D_WEDGE_X2", "WedgeX2", kWedgeX2, false}, Wedge{"D_WEDGE_Y2", "WedgeY2", kWedgeY2, false},
                         Wedge{"D_WEDGE_X3", "WedgeX3", kWedgeX3, false}, Wedge{"D_WEDGE_Y3", "WedgeY3", kWedgeY3, false},
                         Wedge{"D_WEDGE_MAG", "Wedge Mag", kWedgeMag, true},
                         Wedge{"D_WEDGE_ANG", "Wedge Ang", kWedgeAng, true}})
    if (NumDC* n = number(model, w.ident, w.label, kResultsRadians, angle, &c->results_[w.r], w.menu ? 3 : diagKey)) {
      n->internalPrec(10);
      add(n);
    }
  for (int k = 0; k < 2; ++k) {
    TiltDC* t = TiltDC::masterModelLateralHeight(nullptr, model, kPixels, lateral, kCounts, height);
    if (!t) continue;
    const char* s = k ? b : a;
    std::snprintf(text, sizeof text, "Tilt %s", s);
    t->identSTR(k ? "D_TILT_B" : "D_TILT_A")->labelSTR(text);
    t->dataSelector(k ? rt::Sel(rt::sel<"plnSurfInfoB">) : rt::Sel(rt::sel<"plnSurfInfoA">));
    const char* names[4] = {"Tilt X", "Tilt Y", "TltMag", "TltAng"};
    NumDC* parts[4] = {t->tiltXNumDC(), t->tiltYNumDC(), t->tiltMagNumDC(), t->tiltAngNumDC()};
    for (int i = 0; i < 4; ++i)
      if (parts[i]) {
        std::snprintf(text, sizeof text, "%s (%s)", names[i], k ? "B" : "A");
        parts[i]->labelSTR(text);
      }
    add(t);
  }
  // Created without a pointer because number() takes the address of a double, while overlapPoints_
  // is an integer count; the address and the type 'i' follow.
  if (NumDC* n = number(model, "D_OVERLAP_POINTS", "Overlap Points", 0, nullptr, nullptr, diagKey)) {
    n->dataPtr(&c->overlapPoints_);
    n->dataType('i');
    n->dataValidSelector(rt::sel<"overlapValid">);
    c->overlapPointsDC_ = add(n);
  }
  twice("D_CHECKSUM_A", "D_CHECKSUM_B", "Checksum %s", [&](const char* id, const char* label, int k) {
    return static_cast<DataCell*>(number(model, id, label, 0, nullptr, k ? &c->checksumB_ : &c->checksumA_, diagKey));
  });
  // The DataCell children of this menu get customReset() at the start of each analysis. custom_
  // stays null if the menu can't be made, which analyse() allows for.
  if (DataCell* custom = MnuDC::staticClass()->perform(rt::sel<"masterModel:">, model).as<DataCell>()) {
    custom->identSTR("D_CUSTOM")->labelSTR("Custom");
    custom->menuKey(3);
    custom->dataSource(c);
    if (DataCell* create = DataCell::masterModelNew(nullptr, model)) {
      create->identSTR("D_CREATE_NEW")->labelSTR("Create New");
      create->menuKey(3);
      custom->addChild(create);
    }
    c->custom_ = add(custom);
  }
  add(ProcStatsDC::masterModelNew(nullptr, model));
  if (FcPlotDC* plot = FcPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, 0, nullptr)) {
    plot->identSTR("D_OVERLAP_FILLED_PLOT")->labelSTR("Overlap Filled Plot");
    plot->dataSelector(rt::sel<"overlapMatPtr">);
    plot->dataValidSelector(rt::sel<"overlapValid">);
    c->overlapPlotDC_ = add(plot);
  }
  return c;
}

FTPResultsDC* FTPResultsDC::setResultsConfig(int32_t c) {
  if (c != config_) resetAll();
  config_ = c;
  return this;
}

// A null or foreign object clears the link. Without A the analysis ends quietly; without B it
// covers A alone.
FTPResultsDC* FTPResultsDC::testDataCellA(rt::Object* c) {
  testA_ = dynamic_cast<DataCell*>(c);
  return this;
}
FTPResultsDC* FTPResultsDC::testDataCellB(rt::Object* c) {
  testB_ = dynamic_cast<DataCell*>(c);
  return this;
}

const rt::Class* FTPResultsDC::configClass() { return rt::class_named("DataVwCfg"); }

void FTPResultsDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  DataSet::updateBecause(sender, aspect);
  // Changing the script file or its switch makes the data stale, so that a new processing can run
  // the script. The recursion choice is watched too but doesn't cost a new analysis.
  if (aspect == rt::sel<"changed"> && sender && (sender == autoRun_ || sender == scriptFile_)) dataStale(1);
}

DataCell* FTPResultsDC::clear() {
  DataSet::clear();
  freeMaps();
  return this;
}

DataCell* FTPResultsDC::reset(int32_t flags) {
  DataSet::reset(flags);
  bValid_ = 0;
  return this;
}

void FTPResultsDC::terminate() {
  freeMaps();
  for (rt::Object* p : {static_cast<rt::Object*>(autoRun_), static_cast<rt::Object*>(recursion_),
                        static_cast<rt::Object*>(scriptFile_)})
    if (p) p->removeDependent(this);
  DataSet::terminate();
}

FTPResultsDC* FTPResultsDC::userCloseWindow() {
  closeWindowOfButton(closeButton_);
  return this;
}

// Answers null when there is nothing to report, else an error text the caller frees. guard_ marks
// a running script: if that script causes this data set to be processed again, the nested call
// finds the mark and doesn't start the script inside itself.
rt::CharString* FTPResultsDC::autoRunScript() {
  if (!autoRun_ || !autoRun_->state()) return nullptr;
  if (!guard_) {
    guard_ = 1;
    rt::CharString* r = runScript(scriptFile_ ? scriptFile_->string() : "");
    guard_ = 0;
    return r;
  }
  // Allowed lets the nested processing finish without an error; it doesn't run the script a second
  // time.
  if (recursion_ && recursion_->selectionKey() == 1) return nullptr;
  guard_ = 0;
  return rt::CharString::sprintf("%s", messageText(kResultsMsgRecursion));
}

int32_t FTPResultsDC::report(int32_t message) {
  if (message == 0) return 0;
  if (auto* app = dynamic_cast<App*>(masterModel())) app->errorNum(message);
  userAbortFlag = 1;
  return message;
}

DataCell* FTPResultsDC::process() {
  setDataValid(0);
  bValid_ = 0;
  overlapValid_ = 0;
  if (config_ == 0) return this;
  int32_t r = analyse();
  // kQuiet is tested first, as it is negative too and INT32_MIN has no positive counterpart to
  // negate. Otherwise a positive answer is a message number, and a negative one an error number to
  // translate: -ERR_INVALID_PARAM becomes the message of ERR_INVALID_PARAM.
  int32_t message = r == kQuiet ? 0 : r > 0 ? r : r < 0 ? errorNumToMessage(-r) : 0;
  std::string scriptError;
  if (r == 0) {
    // Marked valid and no longer stale before the script starts, so that the script finds these
    // results ready to read.
    setDataValid(1);
    setDataStale(0);
    if (rt::CharString* text = autoRunScript()) {
      scriptError.assign(text->str(), std::min<size_t>(std::strlen(text->str()), 511));
      text->free();
      // -1 leads into the error branch below, where the script's own text is shown; a failed
      // script also takes back the validity.
      message = -1;
      setDataValid(0);
    }
  }
  if (message != 0) {
    auto* app = dynamic_cast<App*>(masterModel());
    if (app) app->errorNum(message);
    if (app && !scriptError.empty()) app->errorMessageSTR(scriptError.c_str());
    userAbortFlag = 1;
  }
  return this;
}

int32_t FTPResultsDC::analyse() {
  // 2.
  for (double& v : results_) v = kNoValue;
  checksumA_ = checksumB_ = kNoValue;
  refFlag_ = false;
  overlapPoints_ = 0;
  DataOwner ba, aq, bq, baq, qq;
  surfInfo fitA{}, fitB{}, fitQQ{};
  const bool diag = diagnostic_values();
  // 3. The reference map's file stays: it is written only when a reference is used.
  if (diag)
    for (const char* f : {"FTP_A.dat", "FTP_AQ.dat", "FTP_B.dat", "FTP_BA.dat", "FTP_BQ.dat", "FTP_BAQ.dat", "FTP_QQ.dat"})
      std::remove(f);
  // 4.
  if (custom_ && custom_->children())
    for (uint32_t i = 0; i < custom_->children()->size(); ++i)
      if (auto* cc = dynamic_cast<DataCell*>(custom_->children()->at(int(i)))) cc->customReset();
  // 5, 6.
  // No surface A is no data of A: nothing to show, nothing for the script to follow.
  if (!testA_) return kQuiet;
  testA_->requestData();
  if (!testA_->dataValid()) return kQuiet;  // the data set just stays invalid
  // Configuration 1 works with A alone, so B isn't even asked for. An invalid B is no error: the
  // steps that need both surfaces are skipped.
  if (config_ != 1 && testB_) {
    testB_->requestData();
    bValid_ = testB_->dataValid() ? 1 : 0;
  }
  auto* app = dynamic_cast<App*>(masterModel());
  if (!app) return kMsgInternalError;
  // 7.
  const double res = app->lateralRes();
  // Zero means no lateral calibration; stopping here also protects the division by res further
  // down.
  if (res == 0) return kResultsMsgLateralCal;
  auto* cv = dynamic_cast<UnCvtr*>(height_);
  auto convert = [cv](double v, int32_t from, int32_t to) { return cv ? cv->convertFromTo(v, from, to) : v; };
  // The pixel pitch in height counts, so that slopes come out as true angles.
  const double s = convert(res, kMetres, kCounts);
  // 8.
  auto** attrs = static_cast<dfAttr**>(app->measurement().getDfAttrPtrArrayAddr());
  auto attr_at = [attrs](int32_t i) -> dfAttr* { return attrs && i >= 0 && i < App::kSlots ? attrs[i] : nullptr; };
  dfAttr* dfA = attr_at(attrA_);
  if (!dfA) return kMsgInternalError;
  dfAttr* dfB = bValid_ ? attr_at(attrB_) : nullptr;
  if (bValid_ && !dfB) return kMsgInternalError;
  // 9.
  const bool split = dfA->ftp_sel_1 > 0;
  const int32_t dx = dfA->ftp_sel_2 - dfA->ftp_sel_1, dy = dfA->ftp_sel_3;
  // 10.
  if (bValid_ && config_ == 5) {
    // A reference needs the three selectors together. With one, the left axis may differ between
    // the two measurements; pitch and roll have to match in any case.
    refFlag_ = refRequest_ && refValid_ && refData_;
    if (dfA->ftp_result_1 != dfB->ftp_result_1 && split && !refFlag_) return kResultsMsgLeftAxis;
    if (dfA->ftp_result_3 != dfB->ftp_result_3) return kResultsMsgPitchAxis;
    if (dfA->ftp_result_4 != dfB->ftp_result_4) return kResultsMsgRollAxis;
  }
  // 11.
  const uint32_t extent = app->cameraCoordExtent();
  // The extent packs the width in the upper and the height in the lower 16 bits: 0x028001E0 is 640
  // by 480.
  const windowInfo camera{0, 0, int16_t(extent >> 16), int16_t(extent & 0xFFFF)};
  const int H = camera.height;
  auto* fitOfA = record<surfInfo>(testA_, rt::sel<"plnSurfInfoPtr">);
  auto* fitOfB = bValid_ ? record<surfInfo>(testB_, rt::sel<"plnSurfInfoPtr">) : nullptr;
  // 12.
  if (diag && bValid_ && fitOfA && fitOfB) {
    tiltInfo ta{}, tb{};
    fi_tilt_angles(fitOfA, s, &ta);
    fi_tilt_angles(fitOfB, s, &tb);
    results_[kWedgeX1] = ta.x_tilt - tb.x_tilt;
    results_[kWedgeY1] = ta.y_tilt + tb.y_tilt;
  }
  // 13.
  if (!split) return -ERR_INVALID_PARAM;
  windowInfo left{}, right{};
  if (int e = ftp_split_window(&camera, &left, &right)) return -e;
  // Configurations 3 and 4 have A in the left camera half and B in the right; the others take both
  // from the right half.
  const windowInfo winA = config_ == 3 || config_ == 4 ? left : right;
  const windowInfo winB = right;
  worldExtent_ = (uint32_t(uint16_t(left.width)) << 16) | uint16_t(left.height);
  // 14-17.
  auto surface = [&](DataCell* t, const windowInfo& win, datamat* world, datamat* flat, double* pv) -> int {
    auto* src = record<datamat>(t, rt::sel<"datamatPtr">);
    if (!src || !src->matrix) return ERR_INVALID_PARAM;
    if (int e = dm_resize_data(flat, &src->window, 1)) return e;
    if (int e = mt_copy(src, flat)) return e;
    // What the cell and its parent subtracted is put back, because size and wedge depend on the
    // true offset and tilt.
    if (int e = restore_removed(flat, record<surfInfo>(t, rt::sel<"removedSurfInfoPtr">))) return e;
    if (int e = restore_removed(flat, record<surfInfo>(t->parent(), rt::sel<"removedSurfInfoPtr">))) return e;
    if (int e = dm_resize_data(world, &win, 1)) return e;
    mt_fill(world, kNoData);
    // The insert must come before the fit is removed: world keeps tilt and height for the
    // comparison of A and B, while flat loses them and yields the flatness.
    if (int e = mt_insert(flat, world)) return e;
    if (int e = u_fit_remove(flat, 1, nullptr)) return e;
    peakvalInfo p{};
    if (int e = pv_peakval(flat, nullptr, &p)) return e;
    *pv = p.pv;
    return 0;
  };
  if (int e = surface(testA_, winA, &worldA_, &flatA_, &results_[kFlatPvA])) return -e;
  if (bValid_)
    if (int e = surface(testB_, winB, &worldB_, &flatB_, &results_[kFlatPvB])) return -e;
  // 18.
  const int32_t lw = left.width, lh = left.height;
  if (config_ == 3 || config_ == 4) {
    // A, seen in the left half, is mirrored in x and its heights negated; B is shifted by dx and
    // dy, so that both end in the frame of the left half and can be compared point by point.
    mt_flip_x(&worldA_);
    if (int e = mt_negate(&worldA_)) return -e;
    if (bValid_)
      if (int e = mt_move_window(&worldB_, dx, dy, lw, lh)) return -e;
  } else {
    if (int e = mt_move_window(&worldA_, dx, dy, lw, lh)) return -e;
    // The right-side zero gauge places its second surface as the first: in the right camera half,
    // moved by the same offset.
    if ((config_ == 5 || config_ == 2) && bValid_)
      if (int e = mt_move_window(&worldB_, dx, dy, lw, lh)) return -e;
  }
  // 19.
  if (diag) {
    peakvalInfo p{};
    if (pv_peakval(&worldA_, nullptr, &p) == 0) results_[kPistonA] = p.mean;
    if (bValid_ && pv_peakval(&worldB_, nullptr, &p) == 0) results_[kPistonB] = p.mean;
  }
  // 20.
  if (bValid_ && config_ != 4) {
    // Turns the ftp_mag_value offsets into pixels: with res 0.00005, k is 20 and a value of 5
    // becomes 100 pixels.
    const double k = 0.001 / res;
    // Zero stands unless configuration 5 brings a distance for A too; elsewhere kDistDiff is
    // simply B's distance.
    results_[kDistA] = 0;
    if (config_ == 5) {
      ftp_correct_stage_tilt(&worldA_, k * dfA->ftp_mag_value_a, k * dfA->ftp_mag_value_b, dfA->ftp_wedge_x,
                             dfA->ftp_wedge_y, 0, s);
      results_[kDistA] = convert(dfA->ftp_thickness, kResultsInches, kCounts);
    }
    // The piston passed is 0: the distance stays out of the maps and is added to the mean in
    // stats().
    ftp_correct_stage_tilt(&worldB_, k * dfB->ftp_mag_value_a, k * dfB->ftp_mag_value_b, dfB->ftp_wedge_x,
                           dfB->ftp_wedge_y, 0, s);
    results_[kDistB] = convert(dfB->ftp_thickness, kResultsInches, kCounts);
    results_[kDistDiff] = results_[kDistB] - results_[kDistA];
    if (refFlag_) {
      // The app prepares the reference on request. An abort or a missing map ends the analysis
      // without a message, while an answer other than 1 counts as an error.
      app->perform(refRequest_);
      if (userAbortFlag) return kQuiet;
      if (answer_int(app, refValid_) != 1) return -ERR_INVALID_PARAM;
      auto* ref = record<datamat>(app, refData_);
      if (!ref || !ref->matrix) return kQuiet;
      if (diag) {
        peakvalInfo p{};
        if (pv_peakval(ref, nullptr, &p) == 0) results_[kPistonRef] = p.mean;
        diagnostic_file("FTP_REF.dat", dfB, ref);
      }
      // Has to precede the fit of B, so that the planes and differences derived from worldB_
      // include the reference.
      if (int e = mt_add_into(ref, &worldB_)) return -e;
    }
  }
  // 21-23.
  if (diag) {
    checksumA_ = mt_sum_values(&worldA_);
    diagnostic_file("FTP_A.dat", dfA, &worldA_);
  }
  if (int e = fi_fit_poly_surf(&worldA_, nullptr, 1, &fitA, nullptr)) return -e;
  if (bValid_) {
    if (diag) {
      checksumB_ = mt_sum_values(&worldB_);
      diagnostic_file("FTP_B.dat", dfB, &worldB_);
    }
    if (int e = fi_fit_poly_surf(&worldB_, nullptr, 1, &fitB, nullptr)) return -e;
  }
  // 24.
  if (diag && bValid_) {
    // Copies, because fitA and fitB must stay in map orientation: the generated planes, planeA_
    // and planeB_ start from them.
    surfInfo a = fitA, b = fitB;
    surf_info_flip_y(&a, H - 1);
    surf_info_flip_y(&b, H - 1);
    tiltInfo ta{}, tb{};
    fi_tilt_angles(&a, s, &ta);
    fi_tilt_angles(&b, s, &tb);
    results_[kWedgeX2] = ta.x_tilt - tb.x_tilt;
    results_[kWedgeY2] = ta.y_tilt - tb.y_tilt;
  }
  // 25.
  bool useBA = false, useBAQ = false, useQQ = false;
  // Lays the minuend into an empty map of the left frame and subtracts. An overflow is no error:
  // use stays false and the results keep kNoValue. The map also needs more than 10 valid points,
  // so 11 are enough and 10 aren't.
  auto difference = [&](datamat* out, const datamat* minuend, const datamat* subtrahend, bool* use) -> int {
    if (int e = dm_resize_data(out, &left, 1)) return e;
    mt_fill(out, kNoData);
    if (int e = mt_insert(minuend, out)) return e;
    const int e = mt_subtract_in_place(out, subtrahend, kLo, kHi);
    if (e == ERR_SUBTRACT_OVERFLOW) return 0;
    if (e) return e;
    int32_t n = 0;
    if (int c = mt_count_valid(out, nullptr, &n)) return c;
    *use = n > 10;
    return 0;
  };
  if (bValid_ && config_ != 4) {
    if (int e = difference(&ba.m, &worldB_, &worldA_, &useBA)) return -e;
    if (int e = dm_resize_data(&aq.m, &left, 1)) return -e;
    if (int e = mt_generate_fit_surface(&aq.m, &fitA)) return -e;
    if (int e = dm_resize_data(&bq.m, &left, 1)) return -e;
    if (int e = mt_generate_fit_surface(&bq.m, &fitB)) return -e;
    {
      // bq is cut down to the points where B has data, so the plane difference averages over B's
      // area and not the whole window. wb first brings B's map to the size of bq.
      DataOwner wb;
      if (int e = dm_resize_data(&wb.m, &left, 1)) return -e;
      mt_fill(&wb.m, kNoData);
      if (int e = mt_insert(&worldB_, &wb.m)) return -e;
      if (int e = mt_invalidate_where_invalid(&bq.m, &wb.m)) return -e;
    }
    if (int e = difference(&baq.m, &worldB_, &aq.m, &useBAQ)) return -e;
    if (int e = difference(&qq.m, &bq.m, &aq.m, &useQQ)) return -e;
    if (diag) {
      if (useBA) diagnostic_file("FTP_BA.dat", dfA, &ba.m);
      diagnostic_file("FTP_AQ.dat", dfA, &aq.m);
      diagnostic_file("FTP_BQ.dat", dfA, &bq.m);
      if (useBAQ) diagnostic_file("FTP_BAQ.dat", dfA, &baq.m);
      if (useQQ) diagnostic_file("FTP_QQ.dat", dfA, &qq.m);
    }
    if (int e = fi_fit_poly_surf(&qq.m, nullptr, 1, &fitQQ, nullptr)) return -e;
    surf_info_flip_y(&fitQQ, H - 1);
    tiltInfo t{};
    fi_tilt_angles(&fitQQ, s, &t);
    results_[kWedgeMag] = t.tilt_mag;
    results_[kWedgeAng] = t.tilt_ang;
    if (diag) results_[kWedgeX3] = t.x_tilt, results_[kWedgeY3] = t.y_tilt;
  }
  // 26.
  const bool overlapWanted = (overlapPlotDC_ && overlapPlotDC_->dataNeeded()) ||
                             (overlapPointsDC_ && overlapPointsDC_->dataNeeded());
  if (bValid_ && config_ == 3 && overlapWanted) {
    // The loop uses one index for both maps, so their windows have to be identical.
    if (wn_compare(&worldA_.window, &worldB_.window) != WN_EQUAL || wn_compare(&worldA_.window, &left) != WN_EQUAL)
      return kMsgInternalError;
    if (int e = dm_resize_data(&overlap_, &left, 1)) return -e;
    const int64_t n = int64_t(left.width) * left.height;
    for (int64_t i = 0; i < n; ++i) {
      const bool va = dm_valid(worldA_.matrix[i]), vb = dm_valid(worldB_.matrix[i]);
      // 0 where both have data, -1 for A alone, 1 for B alone, no data elsewhere; the next line
      // counts the zeros.
      overlap_.matrix[i] = va && vb ? 0 : va ? -1 : vb ? 1 : kNoData;
      overlapPoints_ += va && vb;
    }
    if (int e = mt_shrink_to_data(&overlap_)) return -e;
    if (int e = pv_peakval(&overlap_, nullptr, &overlapPv_)) return -e;
    overlapValid_ = 1;
  }
  // 27.
  auto stats = [&](const datamat& m, Result size, Result par) {
    // Size is the mean of the difference plus the stage distance, parallelism its peak to valley:
    // a mean of -120 with a kDistDiff of 5000 gives 4880 counts. If the statistics fail, both keep
    // kNoValue.
    peakvalInfo p{};
    if (pv_peakval(&m, nullptr, &p) != 0) return;
    results_[size] = p.mean + results_[kDistDiff];
    results_[par] = p.pv;
  };
  if (useBA) stats(ba.m, kSizeLocal, kParLocal);
  if (useBAQ) stats(baq.m, kSizeDatum, kParDatum);
  if (useQQ) stats(qq.m, kSizeDatum2, kParDatum2);
  // 28.
  planeA_ = fitA;
  // The tilt cells read these through plnSurfInfoA and plnSurfInfoB, so they get the flipped fit,
  // whereas the generated planes used the unflipped one.
  surf_info_flip_y(&planeA_, H - 1);
  if (bValid_) {
    planeB_ = fitB;
    surf_info_flip_y(&planeB_, H - 1);
  }
  return 0;
}
