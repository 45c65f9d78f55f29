// The cavity in front of a wavelength-tuning interferometer: which surfaces beat with one another
// (a plain two-surface cavity, a plate adding a third surface, a plate between the reference and
// a return flat, or gaps the user gives), the gaps D1 and D2 the user must set for a plate, their
// tolerance bands and the cavity's OPD limits. The manager adds the "Cavity Geometry" groups to
// its application's tree, watches them, and discards the computed geometry whenever one of its
// inputs changes.
#pragma once
#include <cstdint>

#include "analysis/wavelength_tuning/cavity_geometry.h"
#include "runtime/object.h"

class App;
class DataCell;
class MnuPC;
class NumDC;
class NumPC;
class SelPC;
struct acqParms;
struct kvlAcqFields;

class FtpsiCavMgr : public rt::Object {
  TS_OBJECT(FtpsiCavMgr)
 public:
  FtpsiCavMgr() = default;
  FtpsiCavMgr(const FtpsiCavMgr&) = delete;
  FtpsiCavMgr& operator=(const FtpsiCavMgr&) = delete;

  FtpsiCavMgr* masterModel(rt::Object* app);
  App* masterModel() const { return app_; }
  FtpsiCavMgr* addCellsToMasterModel();
  FtpsiCavMgr* addActuatorsToMasterModel() { return this; }
  FtpsiCavMgr* addParametersToMasterModel();
  FtpsiCavMgr* addAttributesToMasterModel();
  FtpsiCavMgr* setCavitySetupTypeSelections();
  FtpsiCavMgr* addCavMgrDependents();
  FtpsiCavMgr* removeCavMgrDependents();

  int32_t getCavitySetupType();
  FtpsiCavMgr* setCavitySetupType(int32_t type);
  FtpsiCavMgr* saveCavitySetupType();
  int32_t getSavedCavitySetupType() const { return savedCavitySetupType_; }
  int32_t getCavityType() const { return cavityType_; }
  double getGeomScale() const { return geomScale_; }
  // The tuning range (Hz) the last geometry worked out put to the instrument's limits (no value
  // before one got that far), kept when the geometry is cleared.
  double getNeededTuneRange() const { return neededRange_; }
  int32_t getFSO();
  // The two-surface cavity's length from a measurement of it: no reaction of the manager's own,
  // then the application's resolution factor once.
  FtpsiCavMgr* set2SCavLenInUnits(double value, int32_t units);
  FtpsiCavMgr* reset() { return clearGeometrySetup(); }

  // ---- computations
  double calculateGroupIndex();
  double getGroupIndex();
  double getOpdCalculationIndex();
  double getOpdCalculationIndexOf(acqParms* ap);
  double getMinCavityOPD();
  double getMaxCavityOPD();
  FtpsiCavMgr* updateDminVal();
  int32_t setAcqParmsSysInfoPtrOptions(void* acqParmsRecord, void* sysInfoRecord, int32_t options);
  int32_t setGeomParms(ftpsi_geom::geomParms* g);
  int32_t verifyGeomParms(const ftpsi_geom::geomParms* g);
  int32_t calculateCavityGeometry();
  // The gaps of a filled geometry record (its d1Opd/d2Opd) and the cavity type and scale they
  // make; at "Max" the application's resolution factor becomes the one the full range needs.
  int32_t calcGeomSetup(void* geomParmsRecord);
  // The computed gaps and their totals into the cells.
  int32_t setParamsFromGeomParms(void* geomParmsRecord);
  int32_t isGeomRequired();
  int32_t verifyGeomSetup();
  int32_t verifyCalculatedGeometry();
  // The tolerance bands of the expected OPDs; the bucket count of acParms, else the application's
  // scan settings.
  int32_t execCalcGeomTolsAcParms(void* unused, void* acParmsRecord);
  // The bands of a tolerance record's entries at the manager's geometry scale.
  int32_t calcGeomTolerances(void* geomTolsRecord);
  // The D1 and D2 bands of a tolerance record into their cells' limits.
  int32_t setParamsGeomTolerances(void* geomTolsRecord, void* geomParmsRecord);
  FtpsiCavMgr* clearGeometrySetup();
  // The attributes of the cavity an acquisition measured, with the bands of its measured OPDs.
  FtpsiCavMgr* setAttrCellsFromAcq(void* acqParmsRecord, void* acParmsRecord, void* sysInfoRecord);
  const ftpsi_geom::geomTols& tolerances() const { return tols_; }

  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

  // The cells by ident (null when the application's features did not make them).
  rt::Object* cell(const char* ident) const;

 private:
  void currentGaps(double* d1, double* d2, double* nT);
  // The valid acquisition record of the application, null while it holds no acquisition.
  acqParms* validRecord() const;
  double metres(NumPC* c) const;
  double plain(NumPC* c) const;
  // Sets a cell's number without the manager's own reactions.
  void quietly(NumPC* c, double value);
  void clearQuietly();

  App* app_ = nullptr;
  SelPC* setupType_ = nullptr;
  SelPC* geomType_ = nullptr;
  NumPC* d1_ = nullptr;
  NumPC* d2_ = nullptr;
  NumPC* totalPhysical_ = nullptr;
  NumPC* totalOpd_ = nullptr;
  SelPC* minimizedGap_ = nullptr;
  SelPC* fso_ = nullptr;
  NumPC* dmin_ = nullptr;
  NumPC* maxGap_ = nullptr;
  NumPC* minGap_ = nullptr;
  NumPC* geomScaleCell_ = nullptr;
  NumPC* cavLen2S_ = nullptr;
  NumPC* cavLenTol_ = nullptr;
  NumPC* wavelen2_ = nullptr;
  NumPC* index2_ = nullptr;
  NumPC* thickness_ = nullptr;
  NumPC* index_ = nullptr;
  // The attribute side, by ident.
  rt::Object* attrs_[24] = {};
  int32_t attrCount_ = 0;
  NumDC* measured_[3] = {};
  int32_t cavityType_ = 0;
  double geomScale_ = 1.0;
  double neededRange_ = ftpsi_geom::kNone;
  ftpsi_geom::geomTols tols_{};
  int32_t savedCavitySetupType_ = 0x7FFFFFFF;
  int32_t notifyEnabled_ = 1;
  bool dependents_ = false;
};
