// The asphere job plan: the data set in which the operator prepares the measurement of an
// aspheric part (identification, geometry, set-up, the conic-plus-polynomial equation, the
// multi-region and kinoform extras, the analysis controls and a table of sag heights). Its cells
// are the user's view of the job and its aspJob record the copy the job file and the sag and piston
// calculations use; the two are synchronised only when a job is loaded or saved, on the two
// calculation buttons, on a change of equation units and when defaults are restored.
//
// Units: the record holds millimetres whatever the plan shows; R0, the coefficients, the sag heights
// and the region and kinoform lengths are shown in the "Equation Units:" selection. The current
// equation units are the ones those cells' numbers and limits are in at the moment; they follow the
// selection whenever the numbers are converted.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "files/asphere_job.h"
#include "model/cells/data_set.h"
#include "units/no_value.h"

class ActPC;
class BoolPC;
class MnuPC;
class NumPC;
class ParamCell;
class SelPC;
class StrPC;
class TimePC;

class AsphereJobDC : public DataSet {
  TS_OBJECT(AsphereJobDC)
 public:
  AsphereJobDC();
  explicit AsphereJobDC(rt::ArchiveInit a);
  ~AsphereJobDC() override;
  // "masterModel:": the whole plan for the application; the multi-region cells only for a kind of
  // MRAsphereApp, the kinoform cells only for a kind of KinoformAsphereApp.
  static AsphereJobDC* masterModelNew(const rt::Class* cls, rt::Object* model);

  const rt::Class* configClass() override;
  // The data-set menus offer the plan as "Asphere Job".
  rt::Object* menuWithSelectorReceiver(rt::Sel op, rt::Object* receiver) override;
  DataCell* process() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  // A change of the sphere or converter cell saved as the interferometer's selection.
  void saveOpticsSelection(rt::Object* sender);
  void terminate() override;

  // ---- buttons
  AsphereJobDC* userLoadAspJob();
  AsphereJobDC* userSaveAspJob();
  AsphereJobDC* userCloseWindow();
  AsphereJobDC* clearAllPCs() { return this; }
  AsphereJobDC* clearEquationValues();
  AsphereJobDC* restoreBasicDefaults();
  AsphereJobDC* restoreAdvancedDefaults();
  AsphereJobDC* userCalcSagTable();
  AsphereJobDC* userCalcMultiRegionPistonValues();

  // ---- job file: nil, or a new text of the user message
  rt::CharString* loadAspJobFile(const char* path);
  rt::CharString* saveAspJobFile(const char* path);

  AsphereJobDC* updateStructFromParamCells();
  AsphereJobDC* updateParamCellsFromStruct();
  AsphereJobDC* calcSagTable();
  AsphereJobDC* calcMultiRegionPistonValues();
  AsphereJobDC* newEquationUnits();
  AsphereJobDC* setJobFileAttributes();

  // ---- state
  const aspJob& job() const { return *job_; }
  double sagValue(int i) const { return sag_[i]; }        // i = 0 .. 4
  double pistonValue(int i) const { return piston_[i]; }  // i = 0 .. 4
  int32_t equationUnits() const { return eqUnits_; }
  const char* jobFilePath() const { return path_; }
  double modificationTime() const { return modified_; }

  // The yes-or-no questions of the clear and restore buttons (a warning dialog); replaceable so
  // that a caller without a screen can answer them.
  static int (*decide)(const char* question);
  // Warnings the loading gives (the settings file that could not be loaded).
  static void (*warn)(const char* text);

 private:
  ParamCell* cell(const char* ident) const;
  NumPC* num(const char* ident) const;
  SelPC* sel(const char* ident) const;
  void build();
  void observe(ParamCell* c);
  // Millimetres in one unit of the selected equation units.
  double millimetresPerUnit() const;
  // Multiplies a number cell's limits (and its value when it has one) by f.
  static void scaleCell(NumPC* c, double f, bool value);
  // Rescales every unit-dependent cell's limits (and, with values, numbers) from the current to
  // the new units.
  void rescaleEquationCells(int32_t to, bool values);
  void stampModified();
  void childrenUpdate();

  aspJob* job_ = nullptr;
  double sag_[5] = {kNoValue, kNoValue, kNoValue, kNoValue, kNoValue};
  double piston_[5] = {kNoValue, kNoValue, kNoValue, kNoValue, kNoValue};
  int32_t eqUnits_ = 19;
  char path_[261] = "";
  double modified_ = 0;
  int32_t reactions_ = 0;
  bool multiRegion_ = false, kinoform_ = false;
  rt::Object* height_ = nullptr;
  rt::Object* lateral_ = nullptr;
  rt::Object* linear_ = nullptr;
  rt::Object* angle_ = nullptr;
  // The cells of unique ident; the families and the cells whose ident repeats have their own.
  std::unordered_map<std::string, ParamCell*> cells_;
  NumPC* a_[21] = {};
  NumPC* d_[11] = {};
  NumPC* sagH_[5] = {};
  NumPC* regionH_[5] = {};
  NumPC* regionR0_[5] = {};
  NumPC* regionK_[5] = {};
  NumPC* mrFocus_ = nullptr;
  NumPC* mrMargin_ = nullptr;
  BoolPC* mrJoin_ = nullptr;
  NumPC* kfFocus_ = nullptr;
  NumPC* kfMargin_ = nullptr;
  BoolPC* kfJoin_ = nullptr;
  StrPC* fileAttr_ = nullptr;
  StrPC* pathAttr_ = nullptr;
  TimePC* modifiedAttr_ = nullptr;
  ActPC* close_ = nullptr;
  std::vector<ParamCell*> observed_;
};
