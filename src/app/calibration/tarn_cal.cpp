/*
 * Fits the shared magnification-step calibrator to a motorised zoom by supplying the step labels,
 * the calls that read and drive the zoom, and the panel class to create.
 */
#include "app/calibration/tarn_cal.h"

#include "app/calibration/peralux_cal.h"
#include "instrument/inst_dispatch.h"
#include "runtime/class_def.h"

TS_CLASS(TarnCalCntrlr, MagStepCalCntrlr, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());

std::string TarnCalCntrlr::stepLabel(double nominal) { return PeraluxCalCntrlr::zoomLabel(nominal); }

int TarnCalCntrlr::readStep(int32_t* step) { return tarn_read_zoom(sysInfoRecord(), step); }

// The drive call needs only the target step, so the starting one is ignored.
int TarnCalCntrlr::driveStep(uint32_t, uint32_t to) { return tarn_change_zoom(sysInfoRecord(), int(to)); }

TS_CLASS(TarnCal, MagStepCal, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(), TS_FACTORY("newFrom:", newFrom));

TarnCal* TarnCal::newFrom(const rt::Class* cls, rt::Object* app) {
  return static_cast<TarnCal*>(MagStepCal::newFrom(cls, app));
}

// Passing this class to the base factory makes the panel use the overrides above.
InterfVwCntrlr* TarnCal::defaultCntrlr() { return MagStepCalCntrlr::newFrom(TarnCalCntrlr::staticClass(), this); }
