// Small makers the map and profile cells share while building their cell trees.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "model/cells/data_cell.h"
#include "model/cells/param_cell.h"
#include "model/startup/abort_check.h"
#include "runtime/class.h"
#include "runtime/object.h"
#include "views/params/bool_pc.h"

// The points of the areal function curve the maps' clip and material-ratio results compute.
inline constexpr int32_t kAfcPoints = 2000;

// The map cell's "Save Data" button: the data-set save of the cell.
inline void add_save_data_button(DataCell* c) {
  auto* save = rt::make<ActPC>();
  save->labelSTR("Save Data")->identSTR("B_SAVE_DATA");
  save->client(c)->actionSelector(rt::sel<"saveData">);
  c->addActuator(save);
}

// A converter the application offers, or nil when it has none.
inline rt::Object* model_converter(rt::Object* model, rt::Sel op) {
  return model && model->respondsTo(op) ? model->perform(op).obj() : nullptr;
}

// v converted from one unit to another by a converter; unchanged without one.
inline double convert_units(rt::Object* converter, double v, int32_t from, int32_t to) {
  if (!converter || !converter->respondsTo(rt::sel<"convert:from:to:">)) return v;
  return converter->perform(rt::sel<"convert:from:to:">, v, from, to).dbl();
}

// The application's lateral resolution in metres per pixel; 0 (uncalibrated) without one.
inline double model_lateral_res(rt::Object* model) {
  return model && model->respondsTo(rt::sel<"lateralRes">) ? model->perform(rt::sel<"lateralRes">).dbl() : 0.0;
}

// The application's packed camera extent (width high, height low 16 bits); 0 without one.
inline uint32_t camera_extent(rt::Object* model) {
  return model && model->respondsTo(rt::sel<"cameraCoordExtent">)
             ? static_cast<uint32_t>(model->perform(rt::sel<"cameraCoordExtent">).integer())
             : 0;
}

inline BoolPC* new_bool(const char* ident, const char* label) {
  auto* c = rt::make<BoolPC>();
  c->identSTR(ident)->labelSTR(label);
  return c;
}

// A library error of a map cell's processing goes to the application (as its message) and stops
// the current update pass.
inline void report_library_error(rt::Object* model, int err) {
  if (model) model->perform(rt::sel<"tberrNum:">, err);
  userAbortFlag = 1;
}

// A failure of a map cell's own checks goes to the application as its message number and stops
// the current update pass.
inline void report_message(rt::Object* model, int32_t number) {
  if (model) model->perform(rt::sel<"errorNum:">, number);
  userAbortFlag = 1;
}

// A class of another subsystem made by name with one of its factories; nil when it is not built.
inline DataCell* make_cell(const char* cls, rt::Sel factory, std::initializer_list<rt::Value> args) {
  const rt::Class* c = rt::class_named(cls);
  if (!c || !c->respondsTo(factory)) return nullptr;
  rt::Object* o = c->performv(factory, args.begin(), static_cast<unsigned>(args.size())).obj();
  return o && o->isKindOf(DataCell::staticClass()) ? static_cast<DataCell*>(o) : nullptr;
}

// The owner hears the custom controls it announces (the base lists them) until it frees them.
inline void add_heard_custom_control(DataCell* owner, ParamCell* control) {
  owner->DataCell::addCustomControl(control);
  if (control) control->rt::Object::addDependent(owner);
}
inline void free_heard_custom_controls(DataCell* owner) {
  if (rt::OrdCltn* controls = owner->customControls())
    for (uint32_t i = 0; i < controls->size(); ++i)
      if (rt::Object* c = controls->at(static_cast<int>(i))) c->removeDependent(owner);
  owner->DataCell::freeCustomControls();
}

// The label of each member a result group answers by name.
inline void label_members(DataCell* g, std::initializer_list<std::pair<rt::Sel, const char*>> members) {
  if (!g) return;
  for (const auto& [op, label] : members)
    if (g->respondsTo(op))
      if (rt::Object* n = g->perform(op).obj(); n && n->isKindOf(DataCell::staticClass()))
        static_cast<DataCell*>(n)->labelSTR(label);
}

inline void peakval_labels(DataCell* g, const char* area) {
  auto l = [area](const char* what) { return std::string(what) + " (" + area + ")"; };
  const std::string peak = l("Peak"), valley = l("Valley"), pv = l("PV"), mean = l("Mean"),
                    pts = l("Pts in PV Spec") + "(%)";
  label_members(g, {{rt::sel<"peakNumDC">, peak.c_str()},
                    {rt::sel<"valleyNumDC">, valley.c_str()},
                    {rt::sel<"pvNumDC">, pv.c_str()},
                    {rt::sel<"meanNumDC">, mean.c_str()},
                    {rt::sel<"ptsInPvSpecNumDC">, pts.c_str()}});
}
