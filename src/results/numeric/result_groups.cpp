/*
 * Builds groups of result cells and fills them from a data source's height map or peak and valley
 * records. A factory makes the group through new_group and appends its children in a fixed order;
 * process() later reaches them by index through result(i), so the two orders must agree. The
 * measuring groups first call sourceReady, which clears the valid flag, and set it again after
 * they have found something to report. MnuDC supplies what the groups share: the menu tree, the
 * release of children, the custom cells made by dialogs and the access to the source. The
 * statistics groups at the end start out without children.
 */
#include "results/numeric/result_groups.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/map/data_extent.h"
#include "core/map/matrix_loops.h"
#include "model/cells/cell_text.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "results/numeric/limits_mgr.h"
#include "results/numeric/map_results.h"
#include "units/no_value.h"

TS_CLASS(MnuDC, DataCell, TS_DATACELL_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_OP("userNewCustomResultDC", userNewCustomResultDC), TS_OP("userNewCustomPlotDC", userNewCustomPlotDC));
TS_CLASS(PvDC, MnuDC, TS_DATACELL_DESC, rt::Archivable::yes, TS_FIELDS(),
         // Five arguments: named directly, as no overload needs picking.
         ::rt::class_op<"masterModel:lateralUnits:lateralUnitsConverter:heightUnits:heightUnitsConverter:",
                        &PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter>(),
         TS_OP("dataSelector1:", dataSelector1), TS_OP("pvNumDC", pvNumDC), TS_OP("peakNumDC", peakNumDC),
         TS_OP("valleyNumDC", valleyNumDC), TS_OP("meanNumDC", meanNumDC), TS_OP("ptsInPvSpecNumDC", ptsInPvSpecNumDC),
         TS_OP("peakLocXNumDC", peakLocXNumDC), TS_OP("peakLocYNumDC", peakLocYNumDC),
         TS_OP("valleyLocXNumDC", valleyLocXNumDC), TS_OP("valleyLocYNumDC", valleyLocYNumDC));
// Has the same nine children as PvDC, but each holds an array with one value per record, so
// childClass and process differ.
TS_CLASS(Pv1DC, PvDC, TS_DATACELL_DESC, rt::Archivable::yes, TS_FIELDS());
TS_CLASS(PvVectDC, Pv1DC, TS_DATACELL_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_OP("peakvalDataSelector:", peakvalDataSelector));
TS_CLASS(SizeDC, MnuDC, TS_DATACELL_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:internalUnits:unitsConverter:", masterModelInternalUnitsUnitsConverter),
         TS_OP("sizeXNumDC", sizeXNumDC), TS_OP("sizeYNumDC", sizeYNumDC), TS_OP("meanSizeXNumDC", meanSizeXNumDC),
         TS_OP("meanSizeYNumDC", meanSizeYNumDC));
TS_CLASS(CentroidDC, MnuDC, TS_DATACELL_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:internalUnits:unitsConverter:", masterModelInternalUnitsUnitsConverter));
TS_CLASS(AbsHtDC, MnuDC, TS_DATACELL_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:heightUnits:heightUnitsConverter:", masterModelHeightUnitsHeightUnitsConverter),
         TS_OP("maxHtNumDC", maxHtNumDC), TS_OP("minHtNumDC", minHtNumDC), TS_OP("avgHtNumDC", avgHtNumDC));
TS_CLASS(ProcStatsDC, MnuDC, TS_DATACELL_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:", masterModelNew), TS_OP("viewMode", viewMode));
TS_CLASS(ProcStats2DC, ProcStatsDC, TS_DATACELL_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:", masterModelNew));
TS_CLASS(SlcStatsDC, MnuDC, TS_DATACELL_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:", masterModelNew));

namespace {

// Common start of the factories. T is the least class accepted: a null cls builds T, a subclass
// passes, and a cell of another class is freed and answered as null, since the cast below would be
// invalid. The non-zero menuKey is what makes a group count as a member in its parent's menu.
template <class T>
T* new_group(const rt::Class* cls, rt::Object* model, const char* label, const char* ident, int32_t menuKey) {
  DataCell* d = DataCell::masterModelNew(cls ? cls : T::staticClass(), model);
  if (d && !d->isKindOf(T::staticClass())) {
    d->free();
    return nullptr;
  }
  if (d) d->labelSTR(label)->identSTR(ident)->menuKey(menuKey);
  return static_cast<T*>(d);
}

}  // namespace

// ---- MnuDC

DataCell* MnuDC::process() {
  setDataValid(1);
  setDataStale(0);
  return this;
}

// Answers a plain entry when no child has a menuKey. Otherwise the title gets " ...", the entry
// carries op, receiver and this group, and the children's entries are appended by recursion. A
// "Size" group with its four results becomes "Size ..." with four entries below it.
rt::Object* MnuDC::menuWithSelectorReceiver(rt::Sel op, rt::Object* receiver) {
  const rt::Class* menu = rt::class_named("Menu1");
  if (!menu) return nullptr;
  rt::OrdCltn* kids = children();
  bool members = false;
  // A pass of its own, because the title must be known before the entry is made. When it finds a
  // member, kids cannot be null, so the second loop reads its size without a test.
  for (uint32_t i = 0; kids && i < kids->size(); ++i)
    if (auto* c = kids->at(static_cast<int>(i))->is<DataCell>() ? static_cast<DataCell*>(kids->at(static_cast<int>(i))) : nullptr)
      members |= c->menuKey() != 0;
  if (!members) return menu->perform(rt::sel<"str:">, labelSTR()).obj();
  std::string title = std::string(labelSTR()) + " ...";
  rt::Object* entry = menu->perform(rt::sel<"str:">, title.c_str()).obj();
  if (!entry) return nullptr;
  entry->perform(rt::sel<"selector:receiver:">, op, receiver);
  entry->perform(rt::sel<"dataObject:">, this);
  for (uint32_t i = 0; i < kids->size(); ++i) {
    auto* c = static_cast<DataCell*>(kids->at(static_cast<int>(i)));
    if (c->menuKey() == 0) continue;
    if (rt::Object* sub = c->menuWithSelectorReceiver(op, receiver)) entry->perform(rt::sel<"append:">, sub);
  }
  return entry;
}

// The children go first: those of a PvDC may point into the group's own values_ and must not
// outlive it.
void MnuDC::terminate() {
  freeChildren();
  DataCell::terminate();
}

namespace {

// The dialogs that ask the user for a custom cell belong to the toolkit, above the results: made
// and asked by name, and deleted again. The cell, or nil when the user cancelled.
rt::Object* ask_for_cell(const char* dialogClass, rt::Object* app, rt::Sel ask, const rt::Value& arg) {
  const rt::Class* k = rt::class_named(dialogClass);
  rt::Object* d = k && k->respondsTo(rt::sel<"masterModel:">) ? k->perform(rt::sel<"masterModel:">, app).obj() : nullptr;
  if (!d) return nullptr;
  // The cell is taken before the dialog is released, and the caller then has to adopt or free it.
  rt::Object* cell = d->respondsTo(ask) ? d->perform(ask, arg).obj() : nullptr;
  if (d->respondsTo(rt::sel<"delete">))
    d->perform(rt::sel<"delete">);
  else
    d->free();
  return cell;
}

}  // namespace

rt::Object* MnuDC::userNewCustomResultDC() {
  // Kept in a local variable so that the characters behind c_str() last until the dialog has
  // returned.
  const std::string ident = cells::next_custom_ident(children(), "D_CUSTOM_RESULT_");
  return adoptCustomCell(ask_for_cell("CustomResultDialog", masterModel(), rt::sel<"newDataCellWithIdentSTR:">,
                                      rt::Value(ident.c_str())),
                         true);
}

rt::Object* MnuDC::userNewCustomPlotDC() {
  // This dialog takes a number rather than an identifier, so the number is read back from the next
  // free identifier.
  int32_t n = 0;
  cells::custom_number(cells::next_custom_ident(children(), "D_CUSTOM_PLOT_").c_str(), &n);
  return adoptCustomCell(
      ask_for_cell("CustomPlotDialog", masterModel(), rt::sel<"createCustomPlotDataCellWithIndex:">, rt::Value(n)),
      false);
}

// Takes over the cell: it ends up either as a child of this group or freed, so the caller must not
// use its own pointer after a null answer. addChild may refuse, which is why parent() is compared
// afterwards.
rt::Object* MnuDC::adoptCustomCell(rt::Object* cell, bool result) {
  if (!cell) return nullptr;
  auto* c = cell->is<DataCell>() ? static_cast<DataCell*>(cell) : nullptr;
  if (c) addChild(c);
  if (!c || c->parent() != this) {  // refused: nothing shows it
    cell->free();
    return nullptr;
  }
  // A custom result keeps its statistics with the application's other results.
  rt::Object* app = masterModel();
  // Being in this list is what lets a store request from the process cell reach the new result.
  // The contains() test keeps it from being listed twice, which would store its value twice per
  // request.
  if (result && app && app->respondsTo(rt::sel<"resultsCltn">) && c->respondsTo(rt::sel<"accumulate::">))
    if (auto* list = app->perform(rt::sel<"resultsCltn">).as<rt::OrdCltn>(); list && !list->contains(c)) list->add(c);
  return cell;
}

// The order of these calls fixes the index under which result(i) finds each cell later.
NumDC* MnuDC::addResult(const rt::Class* cls, const char* label, const char* ident, int32_t units,
                        rt::Object* converter) {
  NumDC* n = NumDC::masterModelInternalUnitsUnitsConverter(cls, masterModel(), units, converter);
  if (!n) return nullptr;
  n->labelSTR(label)->identSTR(ident)->menuKey(3);
  addChild(n);
  return n;
}

// Answers null for an index out of range and for a child that is not a NumDC, so callers test
// before they write. Custom cells are added after the built-in ones and do not shift their
// indexes.
NumDC* MnuDC::result(int i) const {
  rt::OrdCltn* kids = children();
  if (!kids || i < 0 || static_cast<uint32_t>(i) >= kids->size()) return nullptr;
  rt::Object* o = kids->at(i);
  return o && o->is<NumDC>() ? static_cast<NumDC*>(o) : nullptr;
}

// The flag is cleared first, so an early return leaves the group invalid. The request goes to the
// source before its validity is read, since the request may be what brings its data up to date.
bool MnuDC::sourceReady() {
  setDataValid(0);
  rt::Object* source = dataSource();
  if (!source) return false;
  if (dataRequestSelector() && source->respondsTo(dataRequestSelector())) source->perform(dataRequestSelector());
  return sourceValid();
}

// A source counts as valid unless it says otherwise: with no selector set, or one the source does
// not answer, the result is true. It takes an explicit false to refuse. Unlike sourceReady, this
// sends no request.
bool MnuDC::sourceValid() {
  setDataValid(0);
  rt::Object* source = dataSource();
  return source && !(dataValidSelector() && source->respondsTo(dataValidSelector()) &&
                     answers_false(source->perform(dataValidSelector())));
}

// ---- peak and valley

PvDC* PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
    const rt::Class* cls, rt::Object* model, int32_t lateralUnits, rt::Object* lateralConverter, int32_t heightUnits,
    rt::Object* heightConverter) {
  // Serves the derived classes as well: the class passed in cls decides both the selector and the
  // kind of children.
  auto* g = new_group<PvDC>(cls, model, "Peak/Valley", "D_PV_ATTR", 3);
  if (!g) return nullptr;
  // The array groups ask for a collection of records, the others for a single record.
  g->dataSelector(g->isKindOf(Pv1DC::staticClass()) ? rt::Sel(rt::sel<"peakvalCltn">) : rt::Sel(rt::sel<"peakvalInfoPtr">));
  const rt::Class* k = g->childClass();
  struct Child {
    const char* label;
    const char* ident;
    int kind;  // 0 height, 1 none, 2 lateral
  } static const kChildren[] = {
      {"PV", "D_PV", 0},
      {"Peak", "D_PEAK", 0},
      {"Valley", "D_VALLEY", 0},
      {"Mean", "D_MEAN", 0},
      {"Pts in PV Spec (%)", "D_PCT_IN_PV_SPEC", 1},
      {"Peak Loc X", "D_PEAK_LOC_X", 2},
      {"Peak Loc Y", "D_PEAK_LOC_Y", 2},
      {"Valley Loc X", "D_VALLEY_LOC_X", 2},
      {"Valley Loc Y", "D_VALLEY_LOC_Y", 2},
  };
  // "Peak Loc X" has kind 2 and takes the lateral units and converter, "PV" has kind 0 and takes
  // those for height. The percentage has kind 1, so it gets units 0 and no converter.
  for (const Child& c : kChildren)
    g->addResult(k, c.label, c.ident, c.kind == 0 ? heightUnits : c.kind == 2 ? lateralUnits : 0,
                 c.kind == 0 ? heightConverter : c.kind == 2 ? lateralConverter : nullptr);
  // The single-map group's members read their values where the group keeps them.
  if (!g->isKindOf(Pv1DC::staticClass()))
    for (int i = 0; i < 9; ++i)
      if (NumDC* r = g->result(i)) r->dataType('d')->dataPtr(&g->values_[i]);
  return g;
}

// setRows fills Num1DC children and passes over others, so an array group needs the class answered
// by the second of these methods.
const rt::Class* PvDC::childClass() const { return NumDC::staticClass(); }
const rt::Class* Pv1DC::childClass() const { return Num1DC::staticClass(); }

// Names the request for the height map, which is needed for the percentage within the
// specification; without it that child shows no value.
PvDC* PvDC::dataSelector1(rt::Sel s) {
  mapSel_ = s;
  return this;
}

// Percentage of the valid points that lie within half the allowed width of the mean, edges
// included. With width 100 and mean 20 the band runs from -30 to 70; three of four points inside
// give 75.
double PvDC::pointsInSpec(const datamat* m, double mean, NumDC* pv) {
  LimitsMgr* l = pv ? pv->limitsMgr() : nullptr;
  if (!m || !m->matrix || !l || is_no_value(mean)) return kNoValue;
  // The tighter of the two bounds wins: a high limit of 120 against nominal 80 plus allowance 30
  // gives 110. Starting from kNoValue relies on it comparing greater than a real limit, and if it
  // is still there afterwards no bound was set.
  double width = l->hiLimitValid() ? l->hiLimit() : kNoValue;
  if (l->nominalValueValid() && l->hiAllowanceValid()) width = std::min(width, l->nominalValue() + l->hiAllowance());
  if (is_no_value(width)) return kNoValue;
  int64_t n = 0, inside = 0;
  auto rows = mt_loops::rows_of(m, &m->window);
  for (int r = 0; r < m->window.height; ++r) {
    const int32_t* p = rows.row(r);
    for (int c = 0; c < m->window.width; ++c)
      if (p[c] < kNoDataMin) {
        // Points at or above kNoDataMin are gaps and do not count in the total either.
        ++n;
        inside += std::fabs(p[c] - mean) <= width / 2;
      }
  }
  // A window without valid points gives no value instead of a division by zero.
  return n ? 100.0 * static_cast<double>(inside) / static_cast<double>(n) : kNoValue;
}

DataCell* PvDC::process() {
  bool ready = sourceReady();
  const peakvalInfo* info = nullptr;
  if (ready && dataSelector() && dataSource()->respondsTo(dataSelector()))
    info = static_cast<const peakvalInfo*>(dataSource()->perform(dataSelector()).ptr());
  // A record made from no points is treated like a missing one.
  bool have = info && info->npoints > 0;
  // The zeroed record lets the table below be built without null tests; its zeros are not shown,
  // as the loop puts kNoValue in their place.
  peakvalInfo pv = have ? *info : peakvalInfo{};
  const datamat* m = nullptr;
  if (have && mapSel_ && dataSource()->respondsTo(mapSel_))
    m = static_cast<const datamat*>(dataSource()->perform(mapSel_).ptr());
  // The order must match kChildren in the factory, because the loop pairs value i with child i.
  const double values[9] = {static_cast<double>(pv.pv),     static_cast<double>(pv.peak),
                            static_cast<double>(pv.valley), pv.mean,
                            pointsInSpec(m, pv.mean, pvNumDC()), static_cast<double>(pv.peak_x),
                            static_cast<double>(pv.peak_y), static_cast<double>(pv.valley_x),
                            static_cast<double>(pv.valley_y)};
  for (int i = 0; i < 9; ++i) {
    // Written both here and to the child, so that a child reading through its data pointer finds
    // the same number.
    values_[i] = have ? values[i] : kNoValue;
    if (NumDC* r = result(i)) r->number(values_[i]);
  }
  if (have) {
    setDataValid(1);
    setDataStale(0);
  }
  return this;
}

DataCell* Pv1DC::process() {
  bool ready = sourceReady();
  using peakval_ary = counted_array<peakvalInfo>;
  const peakval_ary* a = nullptr;
  const rt::Sel records = recordsSelector();
  if (ready && records && dataSource()->respondsTo(records))
    a = static_cast<const peakval_ary*>(dataSource()->perform(records).ptr());
  const int32_t n = a && a->items && a->count > 0 ? a->count : 0;
  std::vector<double> rows;
  // One row of nine per record, in the order of the children: the valley of record 2 is at 2 * 9 +
  // 2 = 20.
  rows.reserve(static_cast<size_t>(n) * 9);
  for (int32_t i = 0; i < n; ++i) {
    const peakvalInfo& p = a->items[i];
    // An empty record still gets its row, filled with kNoValue, so that index i in every child
    // keeps meaning record i. The fifth column is kNoValue throughout, as no map is read here.
    const bool any = p.npoints > 0;
    for (double v : {double(p.pv), double(p.peak), double(p.valley), p.mean, kNoValue, double(p.peak_x),
                     double(p.peak_y), double(p.valley_x), double(p.valley_y)})
      rows.push_back(any ? v : kNoValue);
  }
  setRows(n, rows.data());
  return this;
}

// Turns the rows into one array per child. With n = 0 the children are set to no values and the
// group stays invalid.
void Pv1DC::setRows(int32_t n, const double* rows) {
  for (int k = 0; k < 9; ++k) {
    auto* r = result(k) && result(k)->is<Num1DC>() ? static_cast<Num1DC*>(result(k)) : nullptr;
    if (!r) continue;
    // The size has to be set before the array is fetched, because the loop writes items 0 to n - 1
    // into it.
    r->nValues(n);
    auto* values = static_cast<dbl_ary*>(r->numberArray());
    for (int32_t i = 0; i < n; ++i) values->items[i] = rows[size_t(i) * 9 + size_t(k)];
    // The children read the values just written.
    r->dataPtr(values)->dataValidSelector(rt::Sel())->dataRequestSelector(rt::Sel());
    r->process();
    // The pointer is lent for that one process() call and then withdrawn.
    r->dataPtr(nullptr);
  }
  if (n > 0) {
    setDataValid(1);
    setDataStale(0);
  }
}

PvVectDC* PvVectDC::peakvalDataSelector(rt::Sel s) {
  peakvalSel_ = s;
  return this;
}

// ---- map groups

SizeDC* SizeDC::masterModelInternalUnitsUnitsConverter(const rt::Class* cls, rt::Object* model, int32_t units,
                                                       rt::Object* converter) {
  auto* g = new_group<SizeDC>(cls, model, "Size", "D_SIZE", 3);
  if (!g) return nullptr;
  g->dataSelector(rt::sel<"datamatPtr">);
  // Computed in pixels; shown in the units asked for.
  (void)units;
  // The order matches the array v in process(): width, height, mean width, mean height.
  for (auto [label, ident] : {std::pair{"Size X", "D_SIZE_X"}, std::pair{"Size Y", "D_SIZE_Y"},
                              std::pair{"Mean Size X", "D_MEAN_SIZE_X"}, std::pair{"Mean Size Y", "D_MEAN_SIZE_Y"}})
    g->addResult(NumDC::staticClass(), label, ident, 101, converter);
  return g;
}

DataCell* SizeDC::process() {
  const datamat* m = sourceReady() ? result_map(this) : nullptr;
  dataExtent e{};
  sizeInfo s{};
  // Both functions answer 0 on success. If there is no map or either one fails, all four children
  // show no value, even if the extent was found; the zeroed structs make v harmless to build in
  // that case.
  bool have = m && mt_data_extent(m, &m->window, &e) == 0 && mt_size_info(m, nullptr, &s) == 0;
  const double v[4] = {double(e.width), double(e.height), s.avg_width, s.avg_height};
  for (int i = 0; i < 4; ++i)
    if (NumDC* r = result(i)) r->number(have ? v[i] : kNoValue);
  if (have) {
    setDataValid(1);
    setDataStale(0);
  }
  return this;
}

CentroidDC* CentroidDC::masterModelInternalUnitsUnitsConverter(const rt::Class* cls, rt::Object* model,
                                                               int32_t units, rt::Object* converter) {
  auto* g = new_group<CentroidDC>(cls, model, "Centroid", "D_CENTROID", 3);
  if (!g) return nullptr;
  g->dataSelector(rt::sel<"datamatPtr">);
  g->addResult(NumDC::staticClass(), "Centroid X", "D_CENTROID_X", units, converter);
  g->addResult(NumDC::staticClass(), "Centroid Y", "D_CENTROID_Y", units, converter);
  return g;
}

DataCell* CentroidDC::process() {
  const datamat* m = sourceReady() ? result_map(this) : nullptr;
  sizeInfo s{};
  // One call yields both coordinates, so X and Y are shown or blanked together.
  bool have = m && mt_size_info(m, nullptr, &s) == 0;
  if (NumDC* r = result(0)) r->number(have ? s.centroid_x : kNoValue);
  if (NumDC* r = result(1)) r->number(have ? s.centroid_y : kNoValue);
  if (have) {
    setDataValid(1);
    setDataStale(0);
  }
  return this;
}

AbsHtDC* AbsHtDC::masterModelHeightUnitsHeightUnitsConverter(const rt::Class* cls, rt::Object* model, int32_t units,
                                                             rt::Object* converter) {
  auto* g = new_group<AbsHtDC>(cls, model, "Absolute Height", "D_ABS_HT", 3);
  if (!g) return nullptr;
  g->dataSelector(rt::sel<"datamatPtr">);
  g->addResult(NumDC::staticClass(), "Max Height", "D_MAX_HT", units, converter);
  g->addResult(NumDC::staticClass(), "Min Height", "D_MIN_HT", units, converter);
  g->addResult(NumDC::staticClass(), "Avg Height", "D_AVG_HT", units, converter);
  return g;
}

DataCell* AbsHtDC::process() {
  const datamat* m = sourceReady() ? result_map(this) : nullptr;
  // The start values make the first valid point replace both bounds. Heights 5, -3 and 10 give a
  // maximum of 10, a minimum of -3 and an average of 4. The sum is a double, so a large map does
  // not overflow an integer.
  double lo = kNoValue, hi = -kNoValue, sum = 0;
  int64_t n = 0;
  if (m && m->matrix) {
    auto rows = mt_loops::rows_of(m, &m->window);
    for (int r = 0; r < m->window.height; ++r) {
      const int32_t* p = rows.row(r);
      for (int c = 0; c < m->window.width; ++c)
        if (p[c] < kNoDataMin) {
          hi = std::max(hi, double(p[c]));
          lo = std::min(lo, double(p[c]));
          sum += p[c];
          ++n;
        }
    }
  }
  const double v[3] = {hi, lo, n ? sum / double(n) : kNoValue};
  // Without valid points hi would still be -kNoValue, so n decides for all three children.
  for (int i = 0; i < 3; ++i)
    if (NumDC* r = result(i)) r->number(n ? v[i] : kNoValue);
  if (n) {
    setDataValid(1);
    setDataStale(0);
  }
  return this;
}

// ---- statistics containers

ProcStatsDC* ProcStatsDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  // The statistics containers get no children and no data selector here. Until a child with a
  // menuKey is added, their menu entry is a plain one.
  return new_group<ProcStatsDC>(cls, model, "Process Stats", "D_PROC_STATS", 3);
}
// A separate identifier, so that both containers can be told apart in one application.
ProcStats2DC* ProcStats2DC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  return new_group<ProcStats2DC>(cls, model, "Process Stats (Limits)", "D_PROC_STATS_2", 3);
}
// The view configuration is found by name at run time, so this code needs no header for it.
const rt::Class* ProcStatsDC::configClass() { return rt::class_named("ProcStatsVwCfg"); }

SlcStatsDC* SlcStatsDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  return new_group<SlcStatsDC>(cls, model, "Profile Stats", "D_SLICE_STATS", 3);
}
const rt::Class* SlcStatsDC::configClass() { return rt::class_named("SlcStatsVwCfg"); }
