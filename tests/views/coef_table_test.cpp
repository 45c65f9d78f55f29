// The coefficient-table windows against tools/coef_table_golden.py, which works the tables out from
// their formats alone: the Zernike text in its three layouts (the worked example, every block
// shape, no decimals, 25 decimals with coefficients of 1e300), the drawn pieces of the three
// tables, the windows' text output, logging and menus, and the configurations' decimal places.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "cells/test_map/zernike_results.h"
#include "coef_table_cases.h"
#include "results/stub_cells.h"
#include "toolkit/platform/gp_window.h"
#include "menu_entries.h"
#include "runtime/archive/ascii_filer.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "support/temp_dir.h"
#include "toolkit/controls/button.h"
#include "toolkit/dialogs/print_panels.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/font.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/modal_script.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/platform/gp_print_host.h"
#include "platform/win/win_types.h"
#include "views/coef_table_vw.h"
#include "views/plot_fixture.h"

namespace coef_table_test {
namespace {

using namespace coeftest;
using namespace layertest;

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Counts the notices a configuration sends.
class Listener : public rt::Object {
 public:
  void updateBecause(rt::Object*, rt::Sel aspect) override { heard.push_back(aspect); }
  std::vector<rt::Sel> heard;
};

TEST(CoefTableText, ZernikeTextEqualsTheScriptsInEveryLayout) {
  const struct {
    const char* name;
    int32_t layout;
  } rows[] = {{"sphere", 0}, {"sphere", 1}, {"sphere", 2}, {"plane", 0}, {"plane", 2}, {"full", 0},
              {"full", 1},   {"full", 2},   {"huge", 0},   {"huge", 1},  {"prec0", 0}, {"prec0", 1}, {"five", 0}};
  for (const auto& row : rows) {
    const ZernCase& c = zern_case(row.name);
    const std::string want = golden(std::string("zernike-text ") + row.name + " " + std::to_string(row.layout));
    EXPECT_EQ(coef_tables::zernike_text(zern_record(c), c.factor, c.prec, row.layout), want)
        << row.name << " layout " << row.layout;
  }
  // The worked example: six lines, the coefficients right-aligned six wide.
  const ZernCase& s = zern_case("sphere");
  const std::string text = coef_tables::zernike_text(zern_record(s), 1.0, 2, 0);
  EXPECT_NE(text.find("\n  0.01 -0.02  0.00  0.15\n"), std::string::npos) << text;
  // Report layout 3 writes what the tabs layout writes.
  const ZernCase& f = zern_case("full");
  EXPECT_EQ(coef_tables::zernike_text(zern_record(f), 0.5, 3, 3), coef_tables::zernike_text(zern_record(f), 0.5, 3, 2));
  // Places out of 0..25 (from a file; the dialog allows no others) format as the nearer end
  // rather than building a broken format.
  EXPECT_EQ(coef_tables::zernike_text(zern_record(f), 0.5, -4, 0), coef_tables::zernike_text(zern_record(f), 0.5, 0, 0));
  EXPECT_EQ(coef_tables::zernike_text(zern_record(f), 0.5, 4000, 1),
            coef_tables::zernike_text(zern_record(f), 0.5, 25, 1));
}

TEST(CoefTableText, DrawnPiecesEqualTheScripts) {
  for (int32_t h : {14, 17, 90}) {  // at 90, 1.3 h is 117 in double precision, 116 in single
    for (const ZernCase& c : zern_cases()) {
      const std::string want = golden(std::string("zernike-draw ") + c.name + " " + std::to_string(h));
      EXPECT_EQ(pieces_text(coef_tables::zernike_pieces(zern_record(c), c.factor, c.prec, h)), want)
          << c.name << " h " << h;
    }
    for (int16_t n : {8, 9, 37})
      for (int32_t p : {0, 3, 25}) {
        const std::string want =
            golden("seidel-draw " + std::to_string(n) + " " + std::to_string(p) + " " + std::to_string(h));
        EXPECT_EQ(pieces_text(coef_tables::seidel_pieces(seidel_record(n), p, h)), want) << n << " " << p;
      }
    const mtfInfo m = mtf_record();
    const struct {
      double spatial, angular;
      const char* args;
    } cuts[] = {{HUGE_VAL, HUGE_VAL, "none none"}, {HUGE_VAL, 2.5, "none 2.5"}, {123.4, 2.5, "123.4 2.5"}};
    for (const auto& cut : cuts) {
      const std::string want = golden(std::string("mtf-draw ") + cut.args + " " + std::to_string(h));
      EXPECT_EQ(pieces_text(coef_tables::mtf_pieces(&m.profile[0][0], cut.spatial, cut.angular, h)), want) << cut.args;
    }
  }
}

// ---- the windows

class CoefTableWindow : public LayerFixture {
 protected:
  void SetUp() override {
    LayerFixture::SetUp();
    colors = ColorMap::createFor(display);
    cell = rt::make<CoefCellStub>();
    conv = rt::make<CoefConverterStub>();
    cell->converter = conv;
  }
  void TearDown() override {
    for (StdVw* v : views) {
      v->removeFromBackLayer();
      v->free();
    }
    for (Config* c : configs) c->free();
    cell->free();
    conv->free();
    plottest::endDrawing(colors, [this] { LayerFixture::TearDown(); });
  }
  template <class V>
  V* open(const rt::Class* cfgClass) {
    auto* cfg = static_cast<StdVwCfg*>(Config::createInterfaceFor(cfgClass, cell, nullptr));
    configs.push_back(cfg);
    cfg->activate();
    auto* v = static_cast<V*>(StdVw::createViewOf(cfg->normalViewClass(), cfg, nullptr));
    views.push_back(v);
    return v;
  }
  ColorMap* colors = nullptr;
  CoefCellStub* cell = nullptr;
  CoefConverterStub* conv = nullptr;
  std::vector<StdVw*> views;
  std::vector<Config*> configs;
};

TEST_F(CoefTableWindow, ZernikeWindowWritesLogsAndSavesTheTableInWaves) {
  const ZernCase& c = zern_case("full");
  cell->zern = zern_record(c);
  conv->factor = c.factor;
  auto* v = open<ZernVw>(ZernVwCfg::staticClass());
  ASSERT_TRUE(v->isKindOf(ZernVw::staticClass()));
  EXPECT_EQ(v->perform(rt::sel<"canPrintData">).integer(), 1);
  TempDir tmp;
  for (int32_t layout : {0, 1, 2, 3}) {
    const std::string path = tmp / ("log" + std::to_string(layout));
    FILE* f = std::fopen(path.c_str(), "w");
    rt::Value answer = v->perform(rt::sel<"printToFile:format:">, rt::Value::record(f, 0), layout);
    std::fclose(f);
    EXPECT_TRUE(answer.isNil());
    EXPECT_EQ(read_all(path), golden("zernike-text full " + std::to_string(layout == 3 ? 2 : layout))) << layout;
  }
  EXPECT_EQ(conv->lastFrom, 102);
  EXPECT_EQ(conv->lastTo, 23);
  // Saving to a named file: the layout the print panel chose, columns without one.
  auto* name = rt::make<rt::CharString>((tmp / "saved.txt").c_str());
  EXPECT_EQ(v->printDataToWithHeaderUseDialog(name, 1, 0), nullptr);
  EXPECT_EQ(read_all(tmp / "saved.txt"), golden("zernike-text full 0"));
  v->perform(rt::sel<"printView">);  // what the print box and "Print ..." send
  auto* panel = v->printPanel() && v->printPanel()->isKindOf(StdPrintPanel::staticClass())
                    ? static_cast<StdPrintPanel*>(v->printPanel())
                    : nullptr;
  ASSERT_NE(panel, nullptr) << "the window's print panel";
  for (fdlg::PanelButton b : {fdlg::PanelButton::Data, fdlg::PanelButton::Commas}) panel->pushed(panel->button(b));
  EXPECT_EQ(v->printDataToWithHeaderUseDialog(name, 1, 0), nullptr);
  EXPECT_EQ(read_all(tmp / "saved.txt"), golden("zernike-text full 1")) << "the panel's comma layout";
  v->cancelPrint();
  // A file that cannot be made is reported.
  auto* bad = rt::make<rt::CharString>((tmp / "no/such/dir.txt").c_str());
  rt::CharString* m = v->printDataToWithHeaderUseDialog(bad, 1, 0);
  ASSERT_NE(m, nullptr);
  m->free();
  bad->free();

  // Without valid data: the messages, and nothing written.
  cell->valid = 0;
  const std::string path = tmp / "invalid";
  FILE* f = std::fopen(path.c_str(), "w");
  rt::CharString* log = v->printToFileFormat(f, 0);
  std::fclose(f);
  ASSERT_NE(log, nullptr);
  EXPECT_STREQ(log->str(), " There are no results to log. ");
  log->free();
  EXPECT_EQ(read_all(path), "");
  rt::CharString* print = v->printDataToWithHeaderUseDialog(name, 1, 0);
  ASSERT_NE(print, nullptr);
  EXPECT_STREQ(print->str(), " There is no data to print. ");
  print->free();
  name->free();

  // To the printer through a temporary file of the private directory, gone afterwards.
  cell->valid = 1;
  const std::string dir = tmp / "run";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  const char* was = std::getenv("XDG_RUNTIME_DIR");
  const std::string kept = was ? was : "";
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  const int32_t background = gp_backgroundModeFlag;
  gp_backgroundModeFlag = 1;
  // A printer that takes the job (a PDF file): a print that fails is told, so the case needs one.
  PrintSettings settings;
  settings.output_path = tmp / "printed.pdf";
  GpCairoPrintHost host(settings);
  gp_setPrintHost(&host);
  rt::CharString* printed = v->printDataToWithHeaderUseDialog(nullptr, 1, 0);
  gp_setPrintHost(nullptr);
  gp_backgroundModeFlag = background;
  if (was) setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(printed, nullptr) << (printed ? printed->str() : "");
  int left = 0;  // files anywhere below the private directory: the program's own folder stays
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) left += e.is_regular_file();
  EXPECT_EQ(left, 0);
}

// The fit cells of an application name these windows: a Zernike cell that has copied its
// source's record opens a Zernike window with the cell's three decimal places and its table.
TEST_F(CoefTableWindow, TheFitCellsOpenTheirTables) {
  auto* model = rt::make<StubModel>();
  const ZernCase& c = zern_case("full");
  cell->zern = zern_record(c);
  conv->factor = c.factor;
  ZernDC* z = ZernDC::make(nullptr, model, 102, conv);
  z->dataSource(cell)->dataSelector(rt::sel<"zernikeInfoPtr">);
  z->dataValidSelector(rt::sel<"dataValid">)->dataRequestSelector(rt::Sel());
  z->process();
  SeidDC* s = SeidDC::make(nullptr, model, 102, conv);
  const rt::Class* zc = z->configClass();
  const rt::Class* sc = s->configClass();
  ASSERT_EQ(zc, ZernVwCfg::staticClass());
  ASSERT_EQ(sc, SeidVwCfg::staticClass());
  auto* cfg = static_cast<ZernVwCfg*>(Config::createInterfaceFor(zc, z, nullptr));
  EXPECT_EQ(cfg->numPrec(), 3);
  cfg->activate();
  auto* v = static_cast<ZernVw*>(StdVw::createViewOf(cfg->normalViewClass(), cfg, nullptr));
  ASSERT_TRUE(v->isKindOf(ZernVw::staticClass()));
  TempDir tmp;
  FILE* f = std::fopen((tmp / "log").c_str(), "w");
  EXPECT_EQ(v->printToFileFormat(f, 1), nullptr);
  std::fclose(f);
  EXPECT_EQ(read_all(tmp / "log"), golden("zernike-text full 1"));
  Config* scfg = Config::createInterfaceFor(sc, s, nullptr);
  EXPECT_TRUE(scfg->viewClass() == SeidVw::staticClass());
  v->free();
  cfg->free();
  scfg->free();
  z->free();
  s->free();
  model->free();
}

TEST_F(CoefTableWindow, ConfigurationsKeepTheirDecimalPlacesAndRelayNewData) {
  cell->prec = 5;
  auto* z = open<ZernVw>(ZernVwCfg::staticClass());
  auto* s = open<SeidVw>(SeidVwCfg::staticClass());
  auto* m = open<MtfTableVw>(MtfTableVwCfg::staticClass());
  auto* zc = static_cast<ZernVwCfg*>(z->config());
  auto* sc = static_cast<SeidVwCfg*>(s->config());
  EXPECT_EQ(zc->numPrec(), 5);
  EXPECT_EQ(sc->numPrec(), 5);
  EXPECT_STREQ(zc->titleSTR(), "Zernike Polynomials");
  EXPECT_STREQ(sc->titleSTR(), "Seidel Coefficients");
  EXPECT_STREQ(sc->iconLabelSTR(), "Seidels");
  EXPECT_STREQ(m->config()->titleSTR(), "MTF Table");
  EXPECT_TRUE(s->isKindOf(SeidVw::staticClass()));
  EXPECT_TRUE(m->isKindOf(MtfTableVw::staticClass()));
  EXPECT_EQ(z->defaultExtent(), pt_make(720, 500));
  EXPECT_EQ(s->defaultExtent(), pt_make(335, 225));
  EXPECT_EQ(m->defaultExtent(), pt_make(424, 352));
  EXPECT_EQ(m->perform(rt::sel<"canPrintData">).integer(), 0);
  EXPECT_TRUE(m->perform(rt::sel<"printDataTo:withHeader:useDialog:">, rt::Value(), 1, 0).isNil());

  Listener l;
  zc->addDependent(&l);
  zc->numPrec(5);
  EXPECT_TRUE(l.heard.empty());
  zc->numPrec(7);
  ASSERT_EQ(l.heard.size(), 1u);
  EXPECT_EQ(l.heard[0], rt::Sel(rt::sel<"numPrec:">));
  zc->removeDependent(&l);
  // New data in the cell reaches each window's listeners as its configuration's "changed".
  for (Config* cfg : {static_cast<Config*>(zc), static_cast<Config*>(sc), static_cast<Config*>(m->config())}) {
    Listener heard;
    cfg->addDependent(&heard);
    cell->changed();
    cfg->removeDependent(&heard);
    ASSERT_EQ(heard.heard.size(), 1u) << cfg->name();
    EXPECT_EQ(heard.heard[0], rt::Sel(rt::sel<"changed">)) << cfg->name();
  }
}

// In an application file the Zernike and Seidel configurations append their decimal places after
// the 38 fields of a standard window, read back as saved; the MTF one appends nothing.
TEST(CoefTableConfig, ApplicationFilesKeepTheDecimalPlaces) {
  const struct {
    const rt::Class* cls;
    int32_t prec;
    const char* tail;
  } rows[] = {{ZernVwCfg::staticClass(), 7, " d0 d0 d0 d0 i7 \n"},
              {SeidVwCfg::staticClass(), 0, " d0 d0 d0 d0 i0 \n"},
              {MtfTableVwCfg::staticClass(), -1, " l0 d0 d0 d0 d0 \n"}};
  for (const auto& row : rows) {
    Config* c = Config::createInterfaceFor(row.cls, nullptr, nullptr);
    if (row.prec >= 0) c->perform(rt::sel<"numPrec:">, row.prec);
    rt::AsciiFiler writer;
    const std::string text = writer.archiveText(c);
    EXPECT_EQ(text.rfind(std::string("#AsciiFiler i3 \n0 #") + row.cls->name() + " @0 ", 0), 0u) << text;
    ASSERT_GE(text.size(), std::strlen(row.tail));
    EXPECT_EQ(text.substr(text.size() - std::strlen(row.tail)), row.tail) << text;
    rt::AsciiFiler reader;
    reader.quiet(true);
    rt::Object* back = reader.readBytes(text);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isMemberOf(row.cls));
    if (row.prec >= 0) {
      EXPECT_EQ(back->perform(rt::sel<"numPrec">).integer(), row.prec);
    }
    back->free();
    c->free();
  }
}

TEST_F(CoefTableWindow, MenusOfferTheDecimalPlaces) {
  auto* z = open<ZernVw>(ZernVwCfg::staticClass());
  auto* s = open<SeidVw>(SeidVwCfg::staticClass());
  auto* m = open<MtfTableVw>(MtfTableVwCfg::staticClass());
  Menu1* zm = z->defaultMenu();
  const std::string zt = menu_entries(zm);
  EXPECT_EQ(zt.substr(0, zt.find("Window Control")),
            "Result Window ... [Value Format [Decimal Places:  3 ...], Copy to Clipboard, ");
  Menu1* sm = s->defaultMenu();
  const std::string st = menu_entries(sm);
  EXPECT_EQ(st.substr(0, st.find("Window Control")), "Result Window ... [Value Format [Decimal Places:  3 ...], ");
  Menu1* mm = m->defaultMenu();
  EXPECT_EQ(menu_entries(mm).find("Value Format"), std::string::npos);
  for (Menu1* menu : {zm, sm, mm}) menu->free();
}

TEST_F(CoefTableWindow, TheFontIsTheSmallStandardOne) {
  Font* f = CoefTableVw::tableFont();
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->fontName(), "Courier New(-12)");
}

// The decimal-places dialog of the menu: a typed number becomes the configuration's places, an
// escaped dialog leaves them.
class PlacesDialog : public ModalScriptFixture {};

TEST_F(PlacesDialog, TypedPlacesReachTheConfiguration) {
  auto* cell = rt::make<CoefCellStub>();
  cell->seid = seidel_record(9);
  for (const rt::Class* cls : {ZernVwCfg::staticClass(), SeidVwCfg::staticClass()}) {
    auto* cfg = static_cast<PrecTableVwCfg*>(Config::createInterfaceFor(cls, cell, nullptr));
    // Small enough that the dialog below it is on the screen.
    cfg->origin(uint32_t(pt_make(10, 10)))->extent(uint32_t(pt_make(300, 150)));
    StdVw* v = StdVw::createViewOf(cfg->normalViewClass(), cfg, nullptr);
    key('1'), key('2'), key(win::VK_RETURN);
    v->perform(rt::sel<"numPrecFromUser">);
    EXPECT_EQ(cfg->numPrec(), 12) << cls->name();
    key(win::VK_ESCAPE);
    v->perform(rt::sel<"numPrecFromUser">);
    EXPECT_EQ(cfg->numPrec(), 12) << "escaped: " << cls->name();
    // 25 places at most: 25 is taken; 26 is refused (its box answered), and the escape keeps 25.
    key('2'), key('5'), key(win::VK_RETURN);
    v->perform(rt::sel<"numPrecFromUser">);
    EXPECT_EQ(cfg->numPrec(), 25) << cls->name();
    key('2'), key('6'), key(win::VK_RETURN), key(win::VK_RETURN), key(win::VK_ESCAPE);
    v->perform(rt::sel<"numPrecFromUser">);
    EXPECT_EQ(cfg->numPrec(), 25) << "26: " << cls->name();
    key('0'), key(win::VK_RETURN);
    v->perform(rt::sel<"numPrecFromUser">);
    EXPECT_EQ(cfg->numPrec(), 0) << "none: " << cls->name();
    v->free();
    cfg->free();
  }
  cell->free();
}

}  // namespace
}  // namespace coef_table_test
