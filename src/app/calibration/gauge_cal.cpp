/*
 * Fits the step calibrator to the gauge: the panel reads and drives the magnification changer
 * through the ftp_ calls and labels a step by its field of view. A selected step travels from the
 * panel to the calibrator, which announces "newObjective".
 */
#include "app/calibration/gauge_cal.h"

#include <cstdio>

#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/sys_info.h"
#include "instrument/boards/ftp_board.h"
#include "runtime/class_def.h"

TS_CLASS(FTPCalCntrlr, MagStepCalCntrlr, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("selectSysObjSTR:", selectSysObjSTR));

std::string FTPCalCntrlr::stepLabel(double nominal) {
  const double fov = ftp_mag_to_size(nominal);
  // Only logged; the label is still made, with 0 as its field.
  if (fov == 0) tb_printf("Cannot get FOV for magnification %g\n", nominal);
  char text[64];
  std::snprintf(text, sizeof text, " %2.0f mm FOV ", fov);
  return text;
}

// Only the gauge's own board has the changer.
int FTPCalCntrlr::readStep(int32_t* step) {
  sysInfo* si = sysInfoRecord();
  return si->board_type == kBoardFtp ? ftp_read_motor(si, step) : kNotRead;
}

int FTPCalCntrlr::driveStep(uint32_t from, uint32_t to) {
  sysInfo* si = sysInfoRecord();
  if (si->board_type != kBoardFtp) return 0;
  // The gauge's zero point belongs to the magnification it was taken at.
  if (from < nSelections() && from != to) ftp_clear_dmi_valid(si, int(from));
  return ftp_change_mag(si, int(to));
}

void FTPCalCntrlr::stepSelected() {
  InterfCal* c = calibrator();
  if (!c) return;
  // Announced before newData(), so that the gauge has taken the new magnification index by then.
  c->perform(rt::sel<"newObjective">);
  c->newData();
}

TS_CLASS(FTPCal, MagStepCal, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(), TS_FACTORY("newFrom:", newFrom),
         TS_OP("newObjective", newObjective), TS_OP("selectSysObjSTR:", selectSysObjSTR));

FTPCal* FTPCal::newFrom(const rt::Class* cls, rt::Object* app) {
  return static_cast<FTPCal*>(MagStepCal::newFrom(cls, app));
}

InterfVwCntrlr* FTPCal::defaultCntrlr() { return MagStepCalCntrlr::newFrom(FTPCalCntrlr::staticClass(), this); }

FTPCal* FTPCal::newObjective() {
  changed(rt::sel<"newObjective">);
  return this;
}

FTPCal* FTPCal::selectSysObjSTR(const char* label) {
  if (MagStepCalCntrlr* p = stepPanel()) p->selectSysObjSTR(label);
  return this;
}
