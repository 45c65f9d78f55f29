// The disk flatness application: its disk speed, the converters that read it, and its runout and
// intensity cells.
#include <cstring>

#include "applications/app_families.h"
#include "applications/interferometer/procedure_apps.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/menu.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"

namespace {

// These limits go only to the editable speed cell, and the lower one is also its starting value.
constexpr double kLowestRpm = 3000, kHighestRpm = 10000;

// A cell of the cells' library made by name; nil when that class is not linked.
template <class... A>
DataCell* disk_made(const char* cls, rt::Sel factory, A... args) {
  // The class is found by its name at run time and asked whether it has the factory before the
  // call, so a missing class or factory gives nil rather than a failed call.
  const rt::Class* k = rt::class_named(cls);
  rt::Object* o = k && k->respondsTo(factory) ? k->perform(factory, args...).obj() : nullptr;
  if (o && o->isKindOf(DataCell::staticClass())) return static_cast<DataCell*>(o);
  // An object of some other type is freed here, so the caller gets either a DataCell or nil and
  // has nothing left to release.
  if (o) o->free();
  return nullptr;
}

// The result is passed back without a type check and may be nil. createChildren() keeps it in a
// field, and terminate() frees it.
rt::Object* disk_converter(const char* cls, rt::Object* context, rt::Object* disk) {
  const rt::Class* k = rt::class_named(cls);
  rt::Sel make = rt::sel<"phaseContext:diskVelocityCell:">;
  return k && k->respondsTo(make) ? k->perform(make, context, disk).obj() : nullptr;
}

// Builds both forms of the speed cell. The editable one gets limits and starts at 3000; the
// read-only one gets neither, and is filled later by analyze() or updateBecause().
NumPC* velocity_cell(const char* ident, bool readOnly) {
  auto* c = rt::make<NumPC>();
  c->identSTR(ident)->labelSTR("Disk Velocity (RPM):");
  c->defaultWidth(5)->defaultPrec(0);
  if (readOnly) {
    c->readOnly(1);
  } else {
    c->maxNumber(kHighestRpm)->minNumber(kLowestRpm);
    c->number(kLowestRpm);
  }
  return c;
}

// A nil cell, or one that does not answer "number", reads as 0. That covers diskVelocity_ after
// its cell has been freed.
double number_of(rt::Object* cell) {
  return cell && cell->respondsTo(rt::sel<"number">) ? cell->perform(rt::sel<"number">).dbl() : 0;
}

}  // namespace

// A subclass may pass its own class; nil means this one. The label is set only if the base class
// produced an application.
App* DiskFlatApp::newDisk(const rt::Class* cls) {
  App* app = OrvaneApp::newRqi(cls ? cls : staticClass());
  if (app) app->labelSTR("Disk Flatness Application");
  return app;
}

App* DiskFlatApp::createChildren() {
  using procedure::attach;
  // The cell is kept in diskVelocity_ and given to the converters even when no P_MISC menu is
  // found to show it in.
  NumPC* rpm = velocity_cell("P_DISK_VELOCITY", false);
  if (auto* misc = dynamic_cast<MnuPC*>(lookupCell("APP/P_MISC"))) misc->addChild(rpm);
  // This registration is what brings the cell's "changed" and "free" notices to updateBecause();
  // terminate() undoes it.
  rpm->rt::Object::addDependent(this);
  diskVelocity_ = rpm;
  NumPC* shown = velocity_cell("A_DISK_VELOCITY", true);
  if (auto* misc = dynamic_cast<MnuPC*>(lookupCell("APP/A_MISC"))) misc->addChild(shown);
  diskVelocityA_ = shown;
  // Both converters are given the editable speed cell, not the recorded one. They must exist
  // before masked() runs, because its table copies the two pointers.
  velCvtr_ = disk_converter("VelUnCvtr", units().phaseContext(1), rpm);
  accCvtr_ = disk_converter("AccUnCvtr", units().phaseContext(1), rpm);

  // Without the intensity map its profile is not made either, since the profile is attached with
  // the map as its source.
  if (DataCell* iy = disk_made("IyMatDC", rt::sel<"masterModel:lateralUnitsConverter:">, this, units().lateralUnitsConverter())) {
    iy->dataSelector(rt::sel<"acmatPtr">)->dataValidSelector(rt::sel<"acDataValid">);
    cells_[0] = attach(this, iy, this, "Intensity Map");
    cells_[1] = attach(this,
           disk_made("IySlcDC", rt::sel<"masterModel:lateralUnitsConverter:heightUnitsConverter:">, this,
                units().lateralUnitsConverter(), rt::Value()),
           iy, "Intensity Profile");
  }
  rt::Sel profile = rt::sel<"masterModel:lateralUnitsConverter:lateralSpatFreqUnitsConverter:heightUnitsConverter:">;
  if (DataCell* runout = disk_made("DiskFlatMat1DC", rt::sel<"masterModel:lateralUnitsConverter:heightUnitsConverter:">,
                              this, units().lateralUnitsConverter(), units().heightUnitsConverter())) {
    cells_[2] = attach(this, runout, this, "Runout Map");
    runout->dataSelector(rt::sel<"cnmatPtr">);
    cells_[3] = attach(this,
           disk_made("DiskFlatSlcDC", profile, this, units().lateralUnitsConverter(), units().lateralSpatFreqUnitsConverter(),
                units().heightUnitsConverter()),
           runout, "Runout Profile");
    // The whole masked branch hangs from the runout map, so it is built only when that map exists.
    masked(runout);
  }
  return this;
}

// The masked runout map below map 1, its profile, and the axial and radial cells below it.
void DiskFlatApp::masked(DataCell* runout) {
  using procedure::attach;
  DataCell* map2 = disk_made("DiskFlatMat2DC", rt::sel<"masterModel:lateralUnitsConverter:linearUnitsConverter:heightUnitsConverter:">,
                        this, units().lateralUnitsConverter(), units().linearUnitsConverter(), units().heightUnitsConverter());
  cells_[4] = attach(this, map2, runout, "Runout Map (Masked)");
  // Every later cell is attached to this map or to a map below it, so without it slots 5 to 17 are
  // not filled here.
  if (!map2) return;
  cells_[5] = attach(this,
                     disk_made("DiskFlatSlcDC", rt::sel<"masterModel:lateralUnitsConverter:lateralSpatFreqUnitsConverter:heightUnitsConverter:">,
                          this, units().lateralUnitsConverter(), units().lateralSpatFreqUnitsConverter(), units().heightUnitsConverter()),
                     map2, "Runout Profile (Masked)");
  // The slope converter takes the masked map as its client, so it can be made only after that map.
  // It is handed to units() and, unlike the velocity and acceleration converters, is not freed in
  // terminate().
  const rt::Class* sl = rt::class_named("SlUnCvtr");
  rt::Object* slope = sl ? sl->perform(rt::sel<"client:phaseContext:lateralResCell:wavelengthOutCell:">, map2,
                                       units().phaseContext(1), ownCell("A_LATERAL_RES"), ownCell("P_WAVE_OUT"))
                               .obj()
                         : nullptr;
  units().adoptSlopeUnitsConverter(slope);
  const rt::Sel slopeMade = rt::sel<"masterModel:lateralUnitsConverter:slopeUnitsConverter:">;
  const rt::Sel velocityMade = rt::sel<"masterModel:lateralUnitsConverter:velocityUnitsConverter:">;
  const rt::Sel accelMade = rt::sel<"masterModel:lateralUnitsConverter:accelUnitsConverter:">;
  // Each row fills two neighbouring slots, map then profile. Row order fixes the slot numbers, so
  // it must match kGroups in dataSetMenu().
  struct Pair {
    const char* map;
    const char* profile;
    const char* mapLabel;
    const char* profileLabel;
    rt::Object* converter;
    rt::Sel factory;  // the map's and the profile's; the acceleration maps ask the application
  } const pairs[] = {
      {"AxlSlpMatDC", "AxlSlpSlcDC", "Axial Slope Map", "Axial Slope Profile", slope, slopeMade},
      {"AxlVelMatDC", "AxlVelSlcDC", "Axial Velocity Map", "Axial Velocity Profile", velCvtr_, velocityMade},
      {"AxlVelMagMatDC", "AxlVelMagSlcDC", "Axial Velocity Mag Map", "Axial Velocity Mag Profile", velCvtr_,
       velocityMade},
      {"AxlAccMatDC", "AxlAccSlcDC", "Axial Accel Map", "Axial Accel Profile", accCvtr_, accelMade},
      {"AxlAccMagMatDC", "AxlAccMagSlcDC", "Axial Accel Mag Map", "Axial Accel Mag Profile", accCvtr_, accelMade},
      {"RdlSlpMatDC", "RdlSlpSlcDC", "Radial Slope Map", "Radial Slope Profile", slope, slopeMade},
  };
  int slot = 6;
  for (const Pair& p : pairs) {
    // The acceleration factory doubles as the marker for maps that are made with options 0 and no
    // converter. Their profiles still receive accCvtr_ through the row's own factory.
    DataCell* map = p.factory == accelMade ? disk_made(p.map, rt::sel<"masterModel:options:">, this, int64_t{0})
                                           : disk_made(p.map, p.factory, this, units().lateralUnitsConverter(), p.converter);
    cells_[slot] = attach(this, map, map2, p.mapLabel);
    if (map)
      cells_[slot + 1] =
          attach(this, disk_made(p.profile, p.factory, this, units().lateralUnitsConverter(), p.converter), map, p.profileLabel);
    // The slot advances even when a map could not be made, so later rows keep their places: row 3,
    // "Axial Accel Map", is always at 12 and its profile at 13.
    slot += 2;
  }
}

// "Intensity", then "Runout (Masked) ..." (itself a choice, holding the masked map and profile and
// the axial and radial submenus), then "Runout"; each leaf sends the caller's operation for its cell.
rt::OrdCltn* DiskFlatApp::dataSetMenu(rt::Sel op, rt::Object* receiver) {
  rt::OrdCltn* out = procedure::grouped_data_set_menu(op, receiver,
                                                      {{"Intensity", {{"Map", cells_[0]}, {"Profile", cells_[1]}}},
                                                       {"Runout", {{"Map", cells_[2]}, {"Profile", cells_[3]}}}});
  // The cell travels as the item's data object, which is how one operation and receiver can serve
  // all the leaves.
  auto leaf = [&](Menu* parent, const char* text, DataCell* cell) {
    auto* l = static_cast<Menu1*>(Menu::strSelectorReceiver(Menu1::staticClass(), text, op, receiver));
    l->dataObject(cell);
    parent->append(l);
  };
  // This item sends "menuSelection:" with the receiver as its data object, so choosing it does not
  // send the caller's operation.
  auto* masked = static_cast<Menu1*>(
      Menu::strSelectorReceiver(Menu1::staticClass(), "Runout (Masked) ...", rt::sel<"menuSelection:">, receiver));
  masked->dataObject(receiver);
  leaf(masked, "Map", cells_[4]);
  leaf(masked, "Profile", cells_[5]);
  static constexpr const char* kGroups[] = {"Axial Slope", "Axial Velocity", "Axial Velocity Mag",
                                            "Axial Accel", "Axial Accel Mag", "Radial Slope"};
  for (int g = 0; g < 6; ++g) {
    Menu* group = Menu::str(Menu::staticClass(), kGroups[g]);
    // The same numbering as in masked(): group 5, "Radial Slope", takes slots 16 and 17.
    leaf(group, "Map", cells_[6 + 2 * g]);
    leaf(group, "Profile", cells_[7 + 2 * g]);
    masked->append(group);
  }
  // Between the intensity and the runout menus.
  out->atInsert(out->size() ? 1 : 0, masked);
  return out;
}

App* DiskFlatApp::analyze() {
  // The speed is copied before the base class analyzes, so the recorded cell already holds the
  // current value during that run.
  if (diskVelocityA_) diskVelocityA_->perform(rt::sel<"number:">, number_of(diskVelocity_));
  return OrvaneApp::analyze();
}

void DiskFlatApp::updateBecause(rt::Object* sender, rt::Sel aspect) {
  OrvaneApp::updateBecause(sender, aspect);
  // Only notices from the speed cell matter below. Once the pointer is nil, no sender can match
  // it.
  if (!sender || sender != diskVelocity_) return;
  // The recorded speed belongs to the data: without valid data there is nothing to record it for.
  if (aspect == rt::sel<"changed"> && dataValid() && diskVelocityA_)
    diskVelocityA_->perform(rt::sel<"number:">, number_of(diskVelocity_));
  else if (aspect == rt::sel<"free">)
    diskVelocity_ = nullptr;
}

void DiskFlatApp::terminate() {
  // The loop goes over the fields' addresses so that each can be cleared after its free, which
  // makes a second call harmless.
  for (rt::Object** c : {&velCvtr_, &accCvtr_})
    if (*c) {
      (*c)->free();
      *c = nullptr;
    }
  // The pointer is already nil if the cell was freed first, because updateBecause() clears it on
  // "free"; otherwise the registration made in createChildren() is withdrawn before the base class
  // shuts down.
  if (diskVelocity_) diskVelocity_->removeDependent(this);
  diskVelocity_ = nullptr;
  OrvaneApp::terminate();
}
