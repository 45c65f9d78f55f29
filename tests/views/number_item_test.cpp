// Number items: the configuration made for a parameter or a result, what it passes on to its view,
// and the result's managers that it shares while engaged and keeps as copies while not; value
// texts against Python's % formatting, the judgement against limits, the layouts' placements, the
// layout menu and the report texts of the view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "results/numeric/limits_mgr.h"
#include "results/numeric/num_dc.h"
#include "runtime/class.h"
#include "results/stub_cells.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/layer_fixture.h"
#include "views/number/num_text.h"
#include "views/number/num_vw.h"
#include "views/number/num_vw_cfg.h"
#include "views/params/ndx_air_pc.h"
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
  EXPECT_STREQ(cfg->viewClass() ? cfg->viewClass()->name() : "", "NumVw");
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

// Expected texts from Python's % formatting, the exponent then written with three digits.
TEST(NumText, FormatsAgainstPythonFormatting) {
  struct Case {
    double x;
    int width, prec;
    char fmt;
    const char* text;
  };
  const Case cases[] = {
      {12.5, 10, 3, 'f', "    12.500"},
      {0, 10, 3, 'f', "     0    "},  // zero loses its decimals
      {1e12, 10, 3, 'f', "1.000E+012"},  // too long fixed: the exponent form
      {1e12, 9, 3, 'f', "*********"},
      {-3.14159, 8, 2, 'z', "-0003.14"},
      {-123.45, 10, 2, 'E', "-1.23E+002"},
      {-123.45, 9, 2, 'E', "*********"},  // 'E' is never reformatted
      {0.000123, 8, 3, 'f', "   0.000"},
      {1.0002712959, 9, 7, 'f', "1.0002713"},
      {99999.5, 6, 0, 'f', "100000"},
      {-0.5, 6, 2, 'z', "-00.50"},
      {0, 8, 2, 'E', "********"},
      {6.02e23, 12, 3, 'E', "  6.020E+023"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(num_value_text(c.x, true, c.width, c.prec, c.fmt), c.text) << c.x << " " << c.width << c.fmt;
  EXPECT_EQ(num_value_text(1, false, 6, 2, 'f'), "      ") << "no value: blanks";
  EXPECT_EQ(num_dash_text(10), "     -    ");
  // Columns: the widest fixed text; rows right-aligned in it, asterisks beyond the width.
  const double values[] = {-1.5, 123.25};
  EXPECT_EQ(num_col_width(values, 2, 2, 'f'), 6);
  EXPECT_EQ(num_row_text(-1.5, true, 2, 2, 'f', 6, 6), " -1.50");
  EXPECT_EQ(num_row_text(123.25, true, 2, 2, 'f', 5, 6), "*****");
  EXPECT_EQ(num_col_width(values, 2, 3, 'E'), 11);
  EXPECT_EQ(num_int_text(5, true, 2, 6, 3), "  5");
}

TEST(NumText, ValuesJudgedAgainstLimits) {
  auto lim = [](double hi, double lo, double nominal, double hiA, double loA) {
    limits_values l{};
    l.hiLimit = hi, l.loLimit = lo, l.nominal = nominal, l.hiAllowance = hiA, l.loAllowance = loA;
    l.hiLimitValid = hi != kNoValue, l.loLimitValid = lo != kNoValue, l.nominalValid = nominal != kNoValue;
    l.hiAllowanceValid = hiA != kNoValue, l.loAllowanceValid = loA != kNoValue;
    return l;
  };
  const double no = kNoValue;
  using C = NumColor;
  struct Case {
    const char* name;
    limits_values limits;
    double value;
    bool valid;
    const char* mark;
    C item, hi, lo;
  };
  const Case cases[] = {
      {"on the high limit", lim(5, no, no, no, no), 5, true, "P", C::kGreen, C::kGreen, C::kBlack},
      {"just above", lim(5, no, no, no, no), 5.000001, true, "F", C::kRed, C::kRed, C::kBlack},
      {"allowance below the limit", lim(10, no, 4, 3, no), 8, true, "F", C::kRed, C::kRed, C::kBlack},
      {"crossed limits", lim(3, 5, no, no, no), 4, true, "F", C::kRed, C::kRed, C::kRed},
      {"below the low limit", lim(no, 2, no, no, no), 1, true, "F", C::kRed, C::kBlack, C::kRed},
      {"within both", lim(3, 1, no, no, no), 2, true, "P", C::kGreen, C::kGreen, C::kGreen},
      {"no limits", lim(no, no, no, no, no), 2, true, " ", C::kBlack, C::kBlack, C::kBlack},
      {"no value", lim(5, no, no, no, no), 2, false, " ", C::kBlack, C::kBlack, C::kBlack},
  };
  for (const Case& c : cases) {
    const num_judgement j = num_judge(c.value, c.valid, c.limits);
    EXPECT_STREQ(j.passFail, c.mark) << c.name;
    EXPECT_EQ(j.item, c.item) << c.name;
    EXPECT_EQ(j.hi, c.hi) << c.name;
    EXPECT_EQ(j.lo, c.lo) << c.name;
  }
}

using NumberItem = layertest::LayerFixture;

struct Item {
  NumVwCfg* cfg = nullptr;
  NumVw* view = nullptr;
  Item(rt::Object* cell, int32_t layout, int32_t border = 2) {
    cfg = config_for(cell);
    cfg->layout(layout);
    cfg->borderWidth(border);
    cfg->origin(uint32_t(pt_make(20, 30)));
    view = static_cast<NumVw*>(NumVw::createViewOf(nullptr, cfg, nullptr));
  }
  ~Item() {
    view->free();
    cfg->free();
  }
};

TEST_F(NumberItem, LayoutsPlaceTheirLayers) {
  auto* cell = rt::make<NumPC>();
  cell->labelSTR("Gain:");
  cell->identSTR("P_GAIN");
  cell->minNumber(0)->maxNumber(10);
  cell->number(2.5);
  struct Case {
    int32_t layout;
    bool stacked;
    int layers;
  };
  for (const Case& c : {Case{0x01, false, 2}, Case{0x10, false, 1}, Case{0x81, false, 4}, Case{0x11, true, 2}}) {
    Item item(cell, c.layout);
    NumVw* v = item.view;
    ASSERT_NE(v->numLayer(), nullptr);
    EXPECT_EQ(int(v->frontLayerCount()), c.layers) << c.layout;
    EXPECT_EQ(v->numLayer()->str(), std::string("      2.50"));
    StringLayer* first = c.layout == 0x10 ? v->numLayer() : v->labelLayer();
    EXPECT_EQ(first->outsideOrigin(), pt_make(20, 30)) << "the first layer at the item's origin, " << c.layout;
    if (c.layout == 0x10) continue;
    StringLayer* label = v->labelLayer();
    StringLayer* num = v->numLayer();
    if (c.stacked) {
      EXPECT_EQ(num->outsideLeft(), label->outsideLeft());
      EXPECT_EQ(num->outsideTop(), label->outsideBottom() + 1);
      EXPECT_EQ(num->outsideWidth(), label->outsideWidth()) << "both as wide as the wider";
      EXPECT_EQ(pt_y(v->extent()), label->outsideHeight() + num->outsideHeight()) << "two lines high";
    } else {
      EXPECT_EQ(num->outsideLeft(), label->outsideRight() + 1) << "beside";
      EXPECT_EQ(num->outsideTop(), label->outsideTop());
    }
    if (c.layout == 0x81) {
      EXPECT_EQ(v->minNumberLayer()->str(), std::string("[       0   "));
      EXPECT_EQ(v->maxNumberLayer()->str(), std::string(",      10.00 ]"));
      EXPECT_EQ(v->minNumberLayer()->outsideLeft(), num->outsideRight() + 1);
    }
  }
  // A borderless item's layers are not widened.
  Item framed(cell, 0x10);
  Item bare(cell, 0x10, -1);
  EXPECT_EQ(framed.view->numLayer()->outsideWidth(), bare.view->numLayer()->outsideWidth() + 6);
  cell->free();
}

TEST_F(NumberItem, TheLayoutMenuOffersWhatTheCellCanShow) {
  auto* param = rt::make<NumPC>();
  param->identSTR("P_GAIN");
  auto* model = rt::make<StubModel>();
  NumDC* plain = NumDC::masterModelOptions(nullptr, model, 2);
  NumDC* judged = NumDC::masterModelOptions(nullptr, model, 2 | 4);
  plain->identSTR("D_PV");
  judged->identSTR("D_RMS");
  auto texts = [](rt::Object* cell) {
    Item item(cell, 1);
    rt::OrdCltn* list = item.view->layoutMenuCltn();
    std::vector<std::string> t;
    for (uint32_t i = 0; i < list->size(); ++i) t.push_back(static_cast<Menu*>(list->at(int(i)))->str());
    list->freeContents();
    list->free();
    return t;
  };
  EXPECT_EQ(texts(param), (std::vector<std::string>{"*Name Value              ", " Name Value [ min, max ] ",
                                                    " Name / Value            ", " Value                   "}));
  EXPECT_EQ(texts(plain), (std::vector<std::string>{"*Name Value              ", " Name / Value            ",
                                                    " Value                   "}));
  EXPECT_EQ(texts(judged), (std::vector<std::string>{"*Name Value             ", " Name Value P/F         ",
                                                     " Name Value [ lo, hi ]  ", " Name / Value           ",
                                                     " Value                  "}));
  judged->free();
  plain->free();
  model->free();
  param->free();
}

TEST_F(NumberItem, AResultIsJudgedColouredAndReported) {
  auto* model = rt::make<StubModel>();
  NumDC* result = NumDC::masterModelOptions(nullptr, model, 2 | 4);
  result->labelSTR("PV");
  result->identSTR("D_PV");
  result->defaultWidth(8);
  result->defaultPrec(3);
  result->limitsMgr()->loLimit(0);
  result->limitsMgr()->hiLimit(0.2);
  result->number(0.123);
  Item item(result, 0x09);
  NumVw* v = item.view;
  EXPECT_EQ(v->numLayer()->str(), std::string("   0.123"));
  EXPECT_EQ(v->loLimitLayer()->str(), std::string("[    0    ")) << "a zero limit loses its decimals";
  EXPECT_EQ(v->hiLimitLayer()->str(), std::string(",    0.200 ]"));
  EXPECT_EQ(v->insideColor(), static_cast<rt::Object*>(stdGreen)) << "a passing value";
  EXPECT_EQ(v->asText(1), "\"PV\",0.123,0,0.200,");
  result->number(0.3);
  EXPECT_EQ(v->insideColor(), static_cast<rt::Object*>(stdRed)) << "the item follows its result";
  EXPECT_EQ(v->passFailSTR(), "F");
  result->number(kNoValue);
  EXPECT_EQ(v->asText(2), "\"PV\"\t9.9e+99\t0\t0.200\t");
  result->free();
  model->free();
}

TEST_F(NumberItem, TheIndexOfAirShowsSevenDecimals) {
  auto* t = rt::make<NumPC>();
  auto* p = rt::make<NumPC>();
  auto* h = rt::make<NumPC>();
  t->number(20);
  p->number(760);
  h->number(50);
  NdxAirPC* n = NdxAirPC::temperaturePCPressurePCHumidityPC(nullptr, t, p, h);
  {
    Item item(n, 0x10);
    EXPECT_EQ(item.view->numLayer()->str(), std::string("1.0002713"));
    t->number(25);  // recomputed at once, and the item follows
    EXPECT_EQ(item.view->numLayer()->str(), std::string("1.0002665"));
  }
  n->free();
  t->free();
  p->free();
  h->free();
}

std::vector<std::string> entry_texts(rt::OrdCltn* list) {
  std::vector<std::string> t;
  for (uint32_t i = 0; list && i < list->size(); ++i) t.push_back(static_cast<Menu*>(list->at(int(i)))->str());
  return t;
}

TEST_F(NumberItem, MenusOfAResult) {
  auto* model = rt::make<StubModel>();
  NumDC* result = NumDC::masterModelOptions(nullptr, model, 2 | 4);
  result->identSTR("D_PV");
  Item item(result, 1);
  auto* menu = static_cast<Menu*>(item.view->menu());
  EXPECT_STREQ(menu->str(), "Result Box");
  const std::vector<std::string> top = entry_texts(menu->children());
  ASSERT_GE(top.size(), 4u);
  EXPECT_EQ(top[0], "Limits");
  EXPECT_EQ(top[1], "Move");
  menu->free();

  item.view->limitsMenuCltn()->freeContents()->free();
  result->limitsMgr()->hiLimit(0.5);
  rt::OrdCltn* limits = item.view->limitsMenuCltn();
  const std::vector<std::string> l = entry_texts(limits);
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[0], "High:       0.50 ...");
  EXPECT_EQ(l[1], "Low:       -     ...") << "no low limit: the dash text";
  limits->freeContents()->free();

  rt::OrdCltn* format = item.view->formatMenuCltn();
  const std::vector<std::string> f = entry_texts(format);
  EXPECT_EQ(f, (std::vector<std::string>{"Width: 10 ...", "Decimal Places:  2 ...", "Display As"}));
  auto* as = static_cast<Menu*>(format->at(2));
  EXPECT_EQ(entry_texts(as->children()), (std::vector<std::string>{"*  -123.45", "  -0123.45", "  -1.2E+02"}));
  item.view->selectFmtType(as->children()->at(2));
  EXPECT_EQ(item.cfg->fmtType(), 'E');
  format->freeContents()->free();
  result->free();
  model->free();
}

}  // namespace
