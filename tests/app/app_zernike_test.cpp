// The Zernike generation cells of an application: the record gathered from them, their reset,
// and Zernike files written and read back at the application's wavelength.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdio>
#include <string>

#include "app/engine/app2.h"
#include "core/result_records.h"
#include "files/zernike_file.h"
#include "model/cells/param_cell.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "support/temp_dir.h"

namespace app_zernike_test {

namespace {

std::string take(rt::CharString* m) {
  std::string s = m ? m->str() : "";
  if (m) m->free();
  return s;
}

double number(ParamCell* c) { return c->perform(rt::sel<"number">).dbl(); }
void number(ParamCell* c, double v) { c->perform(rt::sel<"number:">, v); }
int32_t key(ParamCell* c) { return c->perform(rt::sel<"selectionKey">).integer(); }
void key(ParamCell* c, int32_t k) { c->perform(rt::sel<"selectionKey:">, k); }

class Zernikes : public ::testing::Test {
 protected:
  void SetUp() override {
    resetStartupOptions();
    app = static_cast<App2*>(rt::class_named("OrvaneApp")->perform(rt::sel<"new">).as<App>());
    ASSERT_NE(app, nullptr);
    ASSERT_NE(app->zernikeCell("P_TERMS"), nullptr);
    userAbortFlag = 0;
  }
  void TearDown() override {
    if (app) app->free();
    resetStartupOptions();
    userAbortFlag = 0;
  }
  // Terms, coefficients 0.1 * (i + 1) waves, centre and radius.
  void fill(int32_t terms, double cx, double cy, double r) {
    key(app->zernikeCell("P_TERMS"), terms);
    for (int i = 0; i < kZernikeTerms; ++i) number(app->zernikeCoefCell(i), 0.1 * (i + 1));
    number(app->zernikeCell("P_CENTER_X"), cx);
    number(app->zernikeCell("P_CENTER_Y"), cy);
    number(app->zernikeCell("P_RADIUS"), r);
  }
  const zerngenInfo& record() { return *static_cast<zerngenInfo*>(app->zerngenInfoPtr()); }
  App2* app = nullptr;
  TempDir dir;
};

TEST_F(Zernikes, TheRecordGathersTheCells) {
  const struct {
    int32_t terms;
    double cx, cy, r;
    int16_t rx, ry;
    int32_t r2;
  } cases[] = {
      {9, 12.7, 3.2, 10.3, 12, 3, 106},  // 10.3^2 = 106.09
      {4, -1, -1, -1, -1, -1, -1},
      {37, 0, 0, 0, 0, 0, -1},
      {16, 5.9, 7.5, 2.5, 5, 7, 6},  // 6.25 + 0.5, truncated
      {4, 1, 1, 2.1, 1, 1, 4},       // 4.41 rounds down
      {4, 1, 1, 2.35, 1, 1, 6},      // 5.5225 rounds up
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.terms);
    fill(c.terms, c.cx, c.cy, c.r);
    const zerngenInfo& z = record();
    EXPECT_EQ(z.nterms, c.terms);
    for (int i = 0; i < kZernikeTerms; ++i) EXPECT_DOUBLE_EQ(z.coef[i], i < c.terms ? 0.1 * (i + 1) : 0.0) << i;
    EXPECT_EQ(z.center_x, c.rx);
    EXPECT_EQ(z.center_y, c.ry);
    EXPECT_EQ(z.radius2, c.r2);
  }
  // A reset clears the coefficients and unsets the geometry; the cells keep telling the
  // application.
  app->resetZernikes();
  const zerngenInfo& z = record();
  for (int i = 0; i < kZernikeTerms; ++i) EXPECT_EQ(number(app->zernikeCoefCell(i)), 0) << i;
  EXPECT_EQ(z.center_x, -1);
  EXPECT_EQ(z.radius2, -1);
  EXPECT_EQ(app->cellUpdatesEnabled(), 1);
}

// Asked by name, as other commands ask: without a valid fit of the test-surface map the fit is
// tried first, the coefficients' with the user's message and the geometry's quietly; the answers
// are the cells' values (waves, pixels).
TEST_F(Zernikes, TheCoefficientsAndGeometryAskedByNameTryTheFitFirst) {
  fill(9, 30, 20, 15);
  app->errorMessageSTR("");
  const struct {
    rt::Sel op;
    const char* ident;
  } geometry[] = {{rt::sel<"zernikeCenterXPC">, "P_CENTER_X"},
                  {rt::sel<"zernikeCenterYPC">, "P_CENTER_Y"},
                  {rt::sel<"zernikeRadiusPC">, "P_RADIUS"}};
  for (const auto& g : geometry) {
    SCOPED_TRACE(g.ident);
    EXPECT_DOUBLE_EQ(app->perform(g.op).dbl(), number(app->zernikeCell(g.ident)));
    EXPECT_EQ(userAbortFlag, 0) << "the failed fit is not reported";
    EXPECT_STREQ(app->errorMessageSTR(), "");
  }
  double coefficients[kZernikeTerms];
  std::fill(std::begin(coefficients), std::end(coefficients), -1.0);
  app->perform(rt::sel<"getZernikeCoef:">, rt::Value::record(coefficients, 0));
  for (int i = 0; i < kZernikeTerms; ++i) EXPECT_DOUBLE_EQ(coefficients[i], 0.1 * (i + 1)) << i;
  EXPECT_EQ(userAbortFlag, 1) << "the fit was tried and its refusal reported";
  EXPECT_STREQ(app->errorMessageSTR(), " There are no valid zernike results. ");
}

TEST_F(Zernikes, FilesRoundTripAtTheApplicationsWavelength) {
  fill(9, 30, 20, 15);
  const std::string path = dir / "terms.zfr";
  EXPECT_EQ(take(app->saveZernikesTo(path.c_str())), "");
  EXPECT_STREQ(app->getLastZernikesFilePath()->str(), path.c_str());
  // What the file holds, through its own reader: phase counts at the file's resolution.
  dfAttr attr{};
  zerngenInfo z{};
  swinfo sw{};
  windowInfo w{};
  ASSERT_EQ(df_read_zfr_file(path.c_str(), &attr, &z, &sw, &w), 0);
  EXPECT_EQ(z.nterms, 9);
  const double counts = z.coef[0] / 0.1;  // counts per wave
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(z.coef[i], counts * 0.1 * (i + 1), 1e-6 * counts) << i;

  // Read back at the same wavelength: the same waves, the geometry not set.
  app->resetZernikes();
  key(app->zernikeCell("P_TERMS"), 37);
  EXPECT_EQ(take(app->loadZernikesFrom(path.c_str())), "");
  EXPECT_EQ(key(app->zernikeCell("P_TERMS")), 9);
  for (int i = 0; i < kZernikeTerms; ++i)
    EXPECT_NEAR(number(app->zernikeCoefCell(i)), i < 9 ? 0.1 * (i + 1) : 0.0, 1e-6) << i;
  for (const char* ident : {"P_CENTER_X", "P_CENTER_Y", "P_RADIUS"}) EXPECT_EQ(number(app->zernikeCell(ident)), -1);

  // At twice the wavelength the same surface is half as many waves.
  ParamCell* wave = app->valueCellWithIdent("P_WAVE_IN");
  const double lambda = number(wave);
  number(wave, 2 * lambda);
  EXPECT_EQ(take(app->loadZernikesFrom(path.c_str())), "");
  EXPECT_NEAR(number(app->zernikeCoefCell(3)), 0.4 / 2 * (attr.wavelength_in / lambda), 1e-6);
  number(wave, lambda);
}

TEST_F(Zernikes, FailuresLeaveTheCellsAndTheLastPath) {
  fill(9, 30, 20, 15);
  // A save that could not write reports it, sets the abort flag and is not remembered.
  EXPECT_NE(take(app->saveZernikesTo((dir / "missing/terms.zfr").c_str())), "");
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(app->getLastZernikesFilePath(), nullptr);
  const struct {
    int32_t type, letter;
    const char* name;
    const char* message;
  } cases[] = {
      {19, 'G', "g.zrs", " Invalid Super Oslo spreadsheet vector. "},
      {19, -1, "n.zrs", " Unsupported data format. "},
      {7, 'a', "x.dat", " Unsupported data format. "},
      {4, 'a', "missing/x.zfr", nullptr},
      {19, 'U', "u.zrs", ""},
      {4, -1, "t.zfr", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    userAbortFlag = 0;
    const std::string path = dir / c.name;
    const std::string m = take(app->saveZernikesToAsWith(path.c_str(), c.type, c.letter));
    if (c.message) {
      EXPECT_EQ(m, c.message);
    } else {
      EXPECT_NE(m, "");
    }
    EXPECT_EQ(userAbortFlag, m.empty() ? 0 : 1);
    rt::CharString* last = app->getLastZernikesFilePath();
    EXPECT_EQ(last && path == last->str(), m.empty()) << "only a written file is remembered";
  }
  // A file the reader refuses changes no cell.
  std::FILE* f = std::fopen((dir / "bad.zfr").c_str(), "w");
  std::fputs("not a Zernike file\n", f);
  std::fclose(f);
  userAbortFlag = 0;
  EXPECT_NE(take(app->loadZernikesFrom((dir / "bad.zfr").c_str())), "");
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(key(app->zernikeCell("P_TERMS")), 9);
  EXPECT_DOUBLE_EQ(number(app->zernikeCoefCell(2)), 0.3);
  EXPECT_EQ(number(app->zernikeCell("P_RADIUS")), 15);
  // Without data there is no fit to take.
  userAbortFlag = 0;
  app->userGetZernikes();
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(app->errorNum(), -1);
  EXPECT_STREQ(app->errorMessageSTR(), " There are no valid zernike results. ");
}

}  // namespace

}  // namespace app_zernike_test
