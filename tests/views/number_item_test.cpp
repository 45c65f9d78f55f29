// Number items: the configuration made for a parameter or a result, what it passes on to its view,
// and the result's managers that it shares while engaged and keeps as copies while not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "results/numeric/limits_mgr.h"
#include "results/numeric/num_dc.h"
#include "runtime/class.h"
#include "results/stub_cells.h"
#include "views/number/num_vw_cfg.h"
#include "views/params/num_pc.h"

namespace {

class Listener : public rt::Object {
 public:
  std::vector<std::string> heard;
  void updateBecause(rt::Object*, rt::Sel aspect) override { heard.push_back(aspect.name()); }
};

NumVwCfg* config_for(rt::Object* cell) {
  return static_cast<NumVwCfg*>(Config::createInterfaceFor(NumVwCfg::staticClass(), cell, nullptr));
}

TEST(NumVwCfg, MadeForAParameter) {
  auto* cell = rt::make<NumPC>();
  cell->labelSTR("Gain:");
  cell->defaultWidth(12)->defaultPrec(4);
  NumVwCfg* cfg = config_for(cell);
  EXPECT_STREQ(cfg->labelSTR(), "Gain:");
  EXPECT_EQ(cfg->limitsMgr(), nullptr);
  EXPECT_EQ(cfg->qDasRsltDataMgr(), nullptr);
  EXPECT_EQ(cfg->mappingMgr(), nullptr);
  EXPECT_EQ(cfg->normalizationMgr(), nullptr);
  EXPECT_EQ(cfg->numWidth(), 12);
  EXPECT_EQ(cfg->numPrec(), 4);
  EXPECT_EQ(cfg->fmtType(), 'f');
  EXPECT_EQ(cfg->viewMode(), 0);
  EXPECT_EQ(cfg->nResultsShown(), 1);
  EXPECT_EQ(cfg->layout(), 1);
  EXPECT_EQ(cfg->numberValid(), 0) << "nothing set yet";
  cfg->number(2.5);
  EXPECT_EQ(cell->number(), 2.5);
  EXPECT_EQ(cfg->numberValid(), 1);
  cell->number(kNoValue);
  EXPECT_EQ(cfg->numberValid(), 0) << "valid but no value";
  cfg->free();
  cell->free();
}

TEST(NumVwCfg, TellsItsViewWhatChanged) {
  auto* cell = rt::make<NumPC>();
  NumVwCfg* cfg = config_for(cell);
  auto* ear = rt::make<Listener>();
  cfg->addDependent(ear);
  cfg->numWidth(10);  // unchanged: nothing
  cfg->numWidth(8);
  cfg->numPrec(2);
  cfg->fmtType('E');
  cfg->nResultsShown(1);  // told even when unchanged
  cell->maxNumber(10);
  cell->number(3);
  EXPECT_EQ(ear->heard, (std::vector<std::string>{"numWidth:", "fmtType:", "nResultsShown:", "maxNumber:", "changed"}));
  cfg->removeDependent(ear);
  ear->free();
  cfg->free();
  cell->free();
}

TEST(NumVwCfg, SavedLimitsGoBackIntoTheLiveManager) {
  auto* model = rt::make<StubModel>();
  NumDC* result = NumDC::masterModelOptions(nullptr, model, 2 | 4);
  ASSERT_NE(result, nullptr);
  LimitsMgr* live = result->limitsMgr();
  ASSERT_NE(live, nullptr);
  NumVwCfg* cfg = config_for(result);
  EXPECT_EQ(cfg->limitsMgr(), live) << "shared while engaged";
  auto* ear = rt::make<Listener>();
  cfg->addDependent(ear);
  live->hiLimit(5);
  ASSERT_FALSE(ear->heard.empty());
  EXPECT_EQ(ear->heard.back(), "limitsMgr") << "after the result re-judged its value";
  cfg->removeDependent(ear);
  ear->free();

  cfg->disengageClients();
  auto* kept = static_cast<LimitsMgr*>(cfg->limitsMgr());
  ASSERT_NE(kept, live) << "a private copy while disengaged";
  live->hiLimit(9);
  EXPECT_EQ(kept->hiLimit(), 5) << "the copy does not follow the live manager";

  ASSERT_EQ(cfg->engageClients(), 1);
  EXPECT_EQ(cfg->limitsMgr(), live);
  EXPECT_EQ(live->hiLimit(), 5) << "the saved setting is copied into the live manager";
  cfg->free();
  result->free();
  model->free();
}

}  // namespace
