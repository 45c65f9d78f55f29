// The Q-DAS report window's configuration: a report configuration whose own cells are the Q-DAS
// set (eight buttons, eight controls, the part, test and measurement fields, the study sizes and
// the six study attributes), the gage-running state that undoes changes to the watched controls
// while a study runs, and the characteristic numbers the report's result items get in the header
// (kept in memory only: a file read back starts with none).
#pragma once
#include <cstdint>
#include <vector>

#include "views/report/report_vw_cfg.h"

class NumPC;

class QDasReportVwCfg : public ReportVwCfg {
  TS_OBJECT(QDasReportVwCfg)
 public:
  // "File Format:" and "Gage Sequence:" keys.
  static constexpr int32_t kSampleAnalysis = 0, kGageType1 = 1, kGageType3 = 3;
  static constexpr int32_t kManual = 0, kAllPartsPerTrial = 1, kAllTrialsPerPart = 2;
  // Largest study size: parts and counters are 16-bit numbers.
  static constexpr double kStudySizeMax = 65535;
  static constexpr const char* kGageRunningError = " The control cannot be changed while a gage is running. ";

  QDasReportVwCfg() = default;
  QDasReportVwCfg(const QDasReportVwCfg&) = default;
  ReportVwCfg* init() override;
  ReportVwCfg* initActuators() override;
  ReportVwCfg* initParameters() override;
  ReportVwCfg* initAttributes() override;
  rt::Object* fileOutFor(rt::AsciiFiler* filer) override;

  const rt::Class* normalViewClass() override;
  const char* defaultTitleSTR() override { return "Q-DAS Report"; }
  const char* defaultIconLabelSTR() override { return "Q-DAS Report"; }
  rt::IdArray* ownList(int list) const override;
  rt::IdArray* partsControls() const { return parts_; }
  rt::IdArray* resultsControls() const { return results_; }
  rt::IdArray* dataAttrControls() const { return dataAttr_; }

  // The commands the window carries out.
  QDasReportVwCfg* editReportHeader();
  QDasReportVwCfg* startGage();
  QDasReportVwCfg* stopGage();
  QDasReportVwCfg* clearReport();

  int32_t gageRunning() const { return gageRunning_; }
  QDasReportVwCfg* gageRunning(int32_t flag);

  // Characteristic numbers of the header.
  int32_t addToHeader(rt::Object* item);
  int32_t addToHeaderUseNumber(rt::Object* item, int32_t number);
  int32_t nextHeaderNumber() const;
  QDasReportVwCfg* resetHeaderInfo();

  rt::OrdCltn* qDasParamMenuCltnParts();
  rt::OrdCltn* qDasParamMenuCltnResults();
  rt::OrdCltn* qDasParamMenuCltnDataAttr();

  // ---- fields: texts, numbers (no value as kNoValue), states and keys
  const char* partText(uint32_t slot) const;
  QDasReportVwCfg* partText(uint32_t slot, const char* text);
  const char* resultText(uint32_t slot) const;
  QDasReportVwCfg* resultText(uint32_t slot, const char* text);
  double resultNumber(uint32_t slot) const;
  QDasReportVwCfg* resultNumber(uint32_t slot, double v);
  const char* dataAttrText(uint32_t slot) const;
  QDasReportVwCfg* dataAttrText(uint32_t slot, const char* text);
  double dataAttrNumber(uint32_t slot) const;
  QDasReportVwCfg* dataAttrNumber(uint32_t slot, double v);
  // The named getter and setter of each field, by name (the table of the class's operations).
  template <uint32_t S>
  const char* partTextAt() const { return partText(S); }
  template <uint32_t S>
  QDasReportVwCfg* setPartTextAt(const char* t) { return partText(S, t); }
  template <uint32_t S>
  const char* resultTextAt() const { return resultText(S); }
  template <uint32_t S>
  QDasReportVwCfg* setResultTextAt(const char* t) { return resultText(S, t); }
  template <uint32_t S>
  QDasReportVwCfg* setResultNumberAt(double v) { return resultNumber(S, v); }
  template <uint32_t S>
  double attributeNumberAt() const { return attributeNumber(S); }
  template <uint32_t S>
  QDasReportVwCfg* setAttributeNumberAt(double v) { return attributeNumber(S, v); }
  template <uint32_t S>
  const char* dataAttrTextAt() const { return dataAttrText(S); }
  template <uint32_t S>
  QDasReportVwCfg* setDataAttrTextAt(const char* t) { return dataAttrText(S, t); }
  template <uint32_t S>
  double dataAttrNumberAt() const { return dataAttrNumber(S); }
  template <uint32_t S>
  QDasReportVwCfg* setDataAttrNumberAt(double v) { return dataAttrNumber(S, v); }
  double attributeNumber(uint32_t slot) const;
  QDasReportVwCfg* attributeNumber(uint32_t slot, double v);
  const char* testPartNumberSTR() const { return partText(0); }
  const char* partDescriptionSTR() const { return partText(1); }
  double numberOfParts() const { return resultNumber(4); }
  double numberOfMeasurements() const { return resultNumber(5); }
  double numberOfReferences() const { return resultNumber(6); }
  double currentPart() const { return resultNumber(7); }
  NumPC* systemResolutionCell() const;
  // "System Resolution:" in metres, or converted from and to another length unit.
  double systemResolution() const;
  QDasReportVwCfg* systemResolution(double metres);
  double systemResolutionInUnits(int32_t units) const;
  QDasReportVwCfg* systemResolutionInUnits(double v, int32_t units);
  int32_t systemResolutionUnits() const;
  rt::Object* systemResolutionUnCvt() const;
  double systemResolutionGet() const { return systemResolution(); }
  QDasReportVwCfg* systemResolutionSet(double metres) { return systemResolution(metres); }
  double systemResolutionInUnitsGet(int32_t units) const { return systemResolutionInUnits(units); }
  QDasReportVwCfg* systemResolutionInUnitsSet(double v, int32_t units) { return systemResolutionInUnits(v, units); }
  int32_t splitDataFile() const;
  int32_t gageSequence() const;

  // "Event:" text: the numbers 0..255 among its tokens, each once, joined by single blanks.
  static std::string normalizedEvents(const char* text);

  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  Config* backConfig(Config* back) override;
  using Config::backConfig;
  void terminate() override;

 private:
  bool watches(rt::Object* cell) const;
  void watchCells();

  int32_t gageRunning_ = 0;
  rt::Object* headerItemsRef_ = nullptr;    // filed as an empty reference
  rt::Object* headerNumbersRef_ = nullptr;  // filed as an empty reference
  rt::IdArray* parts_ = nullptr;
  rt::IdArray* results_ = nullptr;
  rt::IdArray* dataAttr_ = nullptr;
  std::vector<rt::Object*> headerItems_;
  std::vector<int32_t> headerNumbers_;
};
