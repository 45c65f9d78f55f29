// The disk flatness application: its disk speed, the converters that read it, and its runout and
// intensity cells.
#include <cstring>

#include "applications/app_families.h"
#include "applications/interferometer/procedure_apps.h"
#include "runtime/class.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"

namespace {

constexpr double kLowestRpm = 3000, kHighestRpm = 10000;

// A cell of the cells' library made by name; nil when that class is not linked.
template <class... A>
DataCell* made(const char* cls, rt::Sel factory, A... args) {
  const rt::Class* k = rt::class_named(cls);
  rt::Object* o = k && k->respondsTo(factory) ? k->perform(factory, args...).obj() : nullptr;
  if (o && o->isKindOf(DataCell::staticClass())) return static_cast<DataCell*>(o);
  if (o) o->free();
  return nullptr;
}

rt::Object* disk_converter(const char* cls, rt::Object* context, rt::Object* disk) {
  const rt::Class* k = rt::class_named(cls);
  rt::Sel make = rt::sel<"phaseContext:diskVelocityCell:">;
  return k && k->respondsTo(make) ? k->perform(make, context, disk).obj() : nullptr;
}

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

double number_of(rt::Object* cell) {
  return cell && cell->respondsTo(rt::sel<"number">) ? cell->perform(rt::sel<"number">).dbl() : 0;
}

}  // namespace

App* DiskFlatApp::newDisk(const rt::Class* cls) {
  App* app = OrvaneApp::newRqi(cls ? cls : staticClass());
  if (app) app->labelSTR("Disk Flatness Application");
  return app;
}

App* DiskFlatApp::createChildren() {
  using procedure::attach;
  NumPC* rpm = velocity_cell("P_DISK_VELOCITY", false);
  if (auto* misc = dynamic_cast<MnuPC*>(lookupCell("APP/P_MISC"))) misc->addChild(rpm);
  rpm->rt::Object::addDependent(this);
  diskVelocity_ = rpm;
  NumPC* shown = velocity_cell("A_DISK_VELOCITY", true);
  if (auto* misc = dynamic_cast<MnuPC*>(lookupCell("APP/A_MISC"))) misc->addChild(shown);
  diskVelocityA_ = shown;
  velCvtr_ = disk_converter("VelUnCvtr", phaseContext(1), rpm);
  accCvtr_ = disk_converter("AccUnCvtr", phaseContext(1), rpm);

  if (DataCell* iy = made("IyMatDC", rt::sel<"masterModel:lateralUnitsConverter:">, this, lateralUnitsConverter())) {
    iy->dataSelector(rt::sel<"acmatPtr">)->dataValidSelector(rt::sel<"acDataValid">);
    cells_[0] = attach(this, iy, this, "Intensity Map");
    cells_[1] = attach(this,
           made("IySlcDC", rt::sel<"masterModel:lateralUnitsConverter:heightUnitsConverter:">, this,
                lateralUnitsConverter(), rt::Value()),
           iy, "Intensity Profile");
  }
  rt::Sel profile = rt::sel<"masterModel:lateralUnitsConverter:lateralSpatFreqUnitsConverter:heightUnitsConverter:">;
  if (DataCell* runout = made("DiskFlatMat1DC", rt::sel<"masterModel:lateralUnitsConverter:heightUnitsConverter:">,
                              this, lateralUnitsConverter(), heightUnitsConverter())) {
    cells_[2] = attach(this, runout, this, "Runout Map");
    runout->dataSelector(rt::sel<"cnmatPtr">);
    cells_[3] = attach(this,
           made("DiskFlatSlcDC", profile, this, lateralUnitsConverter(), lateralSpatFreqUnitsConverter(),
                heightUnitsConverter()),
           runout, "Runout Profile");
  }
  return this;
}

rt::OrdCltn* DiskFlatApp::dataSetMenu(rt::Sel op, rt::Object* receiver) {
  return procedure::grouped_data_set_menu(op, receiver,
                                          {{"Intensity", {{"Map", cells_[0]}, {"Profile", cells_[1]}}},
                                           {"Runout", {{"Map", cells_[2]}, {"Profile", cells_[3]}}}});
}

App* DiskFlatApp::analyze() {
  if (diskVelocityA_) diskVelocityA_->perform(rt::sel<"number:">, number_of(diskVelocity_));
  return OrvaneApp::analyze();
}

void DiskFlatApp::updateBecause(rt::Object* sender, rt::Sel aspect) {
  OrvaneApp::updateBecause(sender, aspect);
  if (!sender || sender != diskVelocity_) return;
  // The recorded speed belongs to the data: without valid data there is nothing to record it for.
  if (aspect == rt::sel<"changed"> && dataValid() && diskVelocityA_)
    diskVelocityA_->perform(rt::sel<"number:">, number_of(diskVelocity_));
  else if (aspect == rt::sel<"free">)
    diskVelocity_ = nullptr;
}

void DiskFlatApp::terminate() {
  for (rt::Object** c : {&velCvtr_, &accCvtr_})
    if (*c) {
      (*c)->free();
      *c = nullptr;
    }
  if (diskVelocity_) diskVelocity_->removeDependent(this);
  diskVelocity_ = nullptr;
  OrvaneApp::terminate();
}
