// The configuration of a number item: the saved half of an item that shows a numeric parameter or
// result. Besides the display settings (view mode, width, decimal places, format, rows shown) it
// holds a share of each manager of a result (limits, Q-DAS data, mapping, normalization), so the
// managers travel with the window arrangement into the application file. While the client is
// disengaged the fields hold private copies instead; engaging again copies those settings back
// into the client's live managers.
#pragma once
#include <cstdint>

#include "views/item_vw_cfg.h"

// The type description of the record, which the unit-aware kinds extend.
#define TS_NUM_VW_CFG_DESC TS_ITEM_VW_CFG_DESC "@@@iiccccdd@"

class NumVwCfg : public ItemVwCfg {
  TS_OBJECT(NumVwCfg)
 public:
  static constexpr int kSingle = 0, kMultiValue = 1, kMemory = 2, kMemoryInLimits = 3;
  NumVwCfg() = default;
  NumVwCfg(const NumVwCfg&) = default;

  Config* initInterface() override;
  const rt::Class* viewClass() override;

  int32_t viewMode() const { return viewMode_; }
  NumVwCfg* viewMode(int32_t mode);
  int32_t nResultsInUse();
  int32_t nResultsShown() const { return nResultsShown_; }
  NumVwCfg* nResultsShown(int32_t n);
  int32_t numWidth() const { return numWidth_; }
  NumVwCfg* numWidth(int32_t w);
  int32_t numPrec() const { return numPrec_; }
  NumVwCfg* numPrec(int32_t p);
  int32_t fmtType() const { return fmtType_; }
  NumVwCfg* fmtType(int32_t t);
  // The client's number, and a number for the client.
  double number();
  NumVwCfg* number(double v);
  // 1 when the client is valid and holds a value.
  int32_t numberValid();
  rt::Object* limitsMgr() const { return limitsMgr_; }
  rt::Object* qDasRsltDataMgr() const { return qDasRsltDataMgr_; }
  rt::Object* mappingMgr() const { return mappingMgr_; }
  rt::Object* normalizationMgr() const { return normalizationMgr_; }
  // The client's statistic records for the mode; mode 0 has none (a programming error).
  void* statDescrs();
  double standardValue() const { return standardValue_; }
  NumVwCfg* standardValue(double v);
  double numResolution() const { return numResolution_; }
  NumVwCfg* numResolution(double v);

  Config* activate() override;
  Config* deactivate() override;
  int32_t engageClients() override;
  Config* disengageClients() override;
  Config* takeOwnershipOfClients() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  rt::Object* copy() override;
  void terminate() override;

 private:
  // The manager slots in the order every pass walks them.
  enum { kLimits, kQDas, kMapping, kNormalization, kManagerCount };
  static rt::Sel managerSel(int slot);
  rt::Object*& manager(int slot);
  rt::Object* liveManager(int slot);
  bool clientIsCustom();
  // Binds a custom control read from a file to the application's converter it names.
  void bindClientConverter();

  // Declared order is the archive order: limits, mapping, normalization, ..., Q-DAS.
  rt::Object* limitsMgr_ = nullptr;
  rt::Object* mappingMgr_ = nullptr;
  rt::Object* normalizationMgr_ = nullptr;
  int32_t numWidth_ = 10;
  int32_t numPrec_ = 2;
  int8_t fmtType_ = 'f';
  int8_t nResultsShown_ = 1;
  int8_t reserved_ = 0;
  int8_t viewMode_ = 0;
  double standardValue_ = 0.0;
  double numResolution_ = 0.0;
  rt::Object* qDasRsltDataMgr_ = nullptr;
};
