/*
 * Makes, wires up and reads the parameter cells of slider cells, and computes a crown from a rail
 * map. A parameter joins both the cell and a caller's list and reports its changes to the cell; an
 * attribute joins them too, but is read-only and does not get the cell as a dependent. The reading
 * helpers turn a missing object or an unanswered selector into 0. No state is kept here, so a
 * caller holds its own lists and passes them in again for the teardown.
 */
#include "cells/slider/slider_cell_params.h"

#include "analysis/surf_info_helpers.h"
#include "cells/cell_makers.h"
#include "core/fit/surface_fit.h"
#include "core/map/data_window.h"
#include "model/cells/data_set.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

int slider_crown_2(const datamat* rail, int extent, bool deskew, double angle, double nomLength, double res,
                   double* crown) {
  windowInfo W{};
  surfInfo F{};
  double rms = 0;
  if (int e = mt_find_data_window(rail, nullptr, &W)) return e;
  if (int e = fi_fit_poly_surf(rail, &W, 3, &F, &rms)) return e;
  surf_info_flip_y(&F, extent);
  if (deskew)
    if (int e = fi_rotate_surf_info(&F, angle)) return e;
  // A parabola c*y*y differs by c*(L/2)^2 between its middle and its ends, hence L*L/4. A y2_coef
  // of -0.0004 over 100 pixels gives +1, so a rail that is high in the middle has a positive
  // crown.
  const double L = nomLength != 0 ? nomLength / res : W.height;
  *crown = -F.y2_coef * L * L / 4;
  return 0;
}

// res must not be zero; slider_ready_source turns away a model whose resolution is.
int32_t slider_pixels(double metres, double res) {
  const double p = metres / res;
  // The cast truncates, so the half is added first: 2.5 becomes 3 and -2.5 becomes -3.
  return int32_t(p >= 0 ? p + 0.5 : p - 0.5);
}

void slider_param(DataSet* cell, std::vector<ParamCell*>& list, ParamCell* p) {
  cell->addParam(p);
  p->rt::Object::addDependent(cell);
  list.push_back(p);
}

void slider_attrib(DataSet* cell, std::vector<ParamCell*>& list, ParamCell* p) {
  p->readOnly(1);
  cell->addAttrib(p);
  list.push_back(p);
}

NumPC* slider_length(const char* ident, const char* label, rt::Object* linear, double value, bool atLeastZero) {
  NumPC* n = NumPC::internalUnitsUnitsConverterNew(nullptr, 15, linear);
  n->identSTR(ident)->labelSTR(label);
  n->number(value);
  if (atLeastZero) n->minNumber(0);
  return n;
}

NumPC* slider_edge_dimension(const char* ident, double value) {
  auto* n = rt::make<NumPC>();
  n->identSTR(ident)->labelSTR("Edge Dimension (%):");
  n->number(value);
  n->maxNumber(50);
  n->minNumber(0);
  n->defaultWidth(3)->defaultPrec(0);
  return n;
}

SelPC* slider_rail_choice(const char* ident, const char* label) {
  SelPC* s = SelPC::withEntries(ident, label, {{0, "Left"}, {1, "Right"}});
  s->dropDownMenu(0);
  s->selectionKey(0);
  return s;
}

bool slider_param_changed(const std::vector<ParamCell*>& params, const rt::Object* sender, rt::Sel aspect) {
  if (aspect != rt::sel<"changed">) return false;
  for (const ParamCell* p : params)
    if (p == sender) return true;
  return false;
}

void slider_forget_params(rt::Object* cell, std::vector<ParamCell*>& params, std::vector<ParamCell*>& attribs) {
  // Only params are unhooked, because slider_attrib does not register the cell as a dependent.
  for (ParamCell* p : params) p->removeDependent(cell);
  params.clear();
  attribs.clear();
}

double slider_number(const ParamCell* p) { return p ? static_cast<const NumPC*>(p)->number() : 0.0; }
int32_t slider_key(const ParamCell* p) { return p ? static_cast<const SelPC*>(p)->selectionKey() : 0; }

rt::Value slider_ask(rt::Object* o, rt::Sel op) { return o && op && o->respondsTo(op) ? o->perform(op) : rt::Value(); }

int64_t slider_ask_int(rt::Object* o, rt::Sel op) {
  const rt::Value v = slider_ask(o, op);
  return v.kind() == rt::Value::Kind::Int ? v.integer() : 0;
}

double slider_ask_double(rt::Object* o, rt::Sel op) {
  const rt::Value v = slider_ask(o, op);
  // An integer answer is widened, 3 to 3.0, whereas slider_ask_int gives 0 for a floating answer
  // instead of truncating it.
  return v.kind() == rt::Value::Kind::Dbl ? v.dbl() : v.kind() == rt::Value::Kind::Int ? double(v.integer()) : 0.0;
}

rt::Object* slider_ready_source(DataCell* cell) {
  rt::Object* source = cell->dataSource();
  if (!source) return nullptr;
  // The request comes before the validity test, since it may be what makes the data valid.
  if (cell->dataRequestSelector() && source->respondsTo(cell->dataRequestSelector()))
    source->perform(cell->dataRequestSelector());
  if (slider_ask_int(source, cell->dataValidSelector()) == 0) return nullptr;
  if (model_lateral_res(cell->masterModel()) == 0) return nullptr;
  return source;
}

void slider_report(rt::Object* model, int32_t message, int err) {
  if (message)
    report_message(model, message);
  else if (err)
    report_library_error(model, err);
}

int32_t slider_state(const ParamCell* p) { return p ? static_cast<const BoolPC*>(p)->state() : 0; }

bool slider_three_rail(int32_t type) {
  return type == 1 || type == 7 || type == 8 || type == 10 || type == 11 || type == 13 || type == 15;
}
