// The overall limits status and the pass/fail logic file: classes, bounds, errors with file and
// line, and a rejected file leaving the rules in use untouched.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "runtime/archive/ascii_filer.h"
#include "runtime/char_string.h"
#include "runtime/ord_cltn.h"
#include "results/numeric/limits_mgr.h"
#include "results/numeric/limits_status_mgr.h"
#include "results/numeric/num_dc.h"
#include "results/stub_cells.h"
#include "support/special_files.h"
#include "support/temp_dir.h"

namespace limits_status_test {

namespace {

const std::string kHeader = "# Quor Tessaray Failure Status Logic\n";

struct Results {
  // Must stay above pv and rms: members are initialised in declaration order, and make() uses
  // model.
  StubModel* model = rt::make<StubModel>();
  // PV at 10 is above its limit of 1, while rms at 1 lies inside 0 to 2, so a fresh set has
  // exactly one failure.
  NumDC* pv = make("PV", 1.0, 10);
  NumDC* rms = make("rms", 2.0, 1);
  rt::OrdCltn* all = rt::make<rt::OrdCltn>();
  Results() { all->add(pv)->add(rms); }
  // The list does not release its elements, so they are freed separately, and the model goes last
  // because the cells were built on it.
  ~Results() {
    all->free();
    pv->free();
    rms->free();
    model->free();
  }
  NumDC* make(const char* label, double hi, double value) {
    NumDC* n = NumDC::masterModelOptions(NumDC::staticClass(), model, 6);
    n->labelSTR(label);
    n->limitsMgr()->hiLimit(hi)->loLimit(0);
    n->number(value);
    return n;
  }
};

std::string write(const TempDir& dir, const std::string& name, const std::string& text) {
  std::string p = dir / name;
  // Binary mode keeps \r\n and control bytes as given. The temporary stream is destroyed at the
  // end of the statement, so the file is closed before anyone loads it.
  std::ofstream(p, std::ios::binary) << text;
  return p;
}

// Answers null on success, otherwise a message that the caller must free.
rt::CharString* load(LimitsStatusMgr* m, const std::string& path) {
  auto* p = rt::make<rt::CharString>(path.c_str());
  rt::CharString* answer = m->loadFrom(p);
  p->free();
  return answer;
}

}  // namespace

TEST(LimitsStatusMgr, OverallStateAndStatusWithoutALogicFile) {
  Results r;
  auto* m = rt::make<LimitsStatusMgr>();
  m->checkLimits(r.all);
  EXPECT_EQ(m->overallState(), 2);
  EXPECT_EQ(m->outOfLimits(), 1);
  EXPECT_STREQ(m->statusSTR(), "Fail");
  EXPECT_STREQ(m->statusChar(), "O");
  EXPECT_EQ(m->failedResults()->size(), 1u);
  // -1 is below the low limit of 0 that make() gives both cells.
  r.rms->number(-1);
  m->checkLimits(r.all);
  EXPECT_EQ(m->overallState(), 4);  // one above, one below
  m->clear();
  EXPECT_EQ(m->outOfLimits(), 0);
  EXPECT_STREQ(m->statusSTR(), "Pass");
  EXPECT_STREQ(m->statusChar(), "P");
  m->free();
}

TEST(LimitsStatusMgr, TheLogicFileClassifiesFailures) {
  TempDir dir;
  Results r;
  auto* m = rt::make<LimitsStatusMgr>();
  std::string file = kHeader + "# crown first\r\n\nC \"Crown\" \"rms\" above\nD \"Dip\" \"PV\" below both\n";
  ASSERT_EQ(load(m, write(dir, "head.lim", file)), nullptr);
  // The header, the comment ending in \r\n and the blank line are not counted as rules.
  EXPECT_EQ(m->ruleCount(), 2u);
  m->checkLimits(r.all);  // PV above: no class names it
  EXPECT_STREQ(m->statusSTR(), "Unclassified");
  EXPECT_STREQ(m->outOfLimitsChar(), "F");
  // -3 is below 0, which the rule for PV names, so the failure now has a class.
  r.pv->number(-3);
  m->checkLimits(r.all);
  EXPECT_STREQ(m->statusSTR(), "Dip");
  EXPECT_STREQ(m->statusChar(), "D");
  // 5 is above the rms limit of 2 and matches rule C, while PV at -3 still matches rule D.
  r.rms->number(5);  // both fail: the first rule in the file wins
  m->checkLimits(r.all);
  EXPECT_STREQ(m->statusSTR(), "Crown");

  // The rules travel with the manager in an archive.
  rt::ReadResult rr = rt::archive_read_bytes(rt::archive_text(m), "app.app");
  ASSERT_EQ(rr.error, "");
  auto* m2 = static_cast<LimitsStatusMgr*>(rr.root);
  EXPECT_EQ(m2->ruleCount(), 2u);
  EXPECT_EQ(m2->overallState(), m->overallState());
  // Checking again makes the status come from the rules that were read back, not from a stored
  // status.
  m2->checkLimits(r.all);
  EXPECT_STREQ(m2->statusSTR(), "Crown");
  m2->free();
  m->free();
}

TEST(LimitsStatusMgr, AMalformedFileIsRejectedWholeWithItsLine) {
  TempDir dir;
  auto* m = rt::make<LimitsStatusMgr>();
  // This one good rule is the baseline: each rejected file below must leave the count at 1.
  ASSERT_EQ(load(m, write(dir, "good.lim", kHeader + "C \"Crown\" \"rms\" any\n")), nullptr);
  const struct {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"empty", "", "bad.lim, line 1: the first line is not"},
      {"other header", "# Some Other File\n", "bad.lim, line 1: the first line"},
      {"unknown state", kHeader + "A \"a\" \"PV\" above\nB \"b\" \"rms\" sideways\n", "bad.lim, line 3: unknown state"},
      {"no state", kHeader + "A \"a\" \"PV\"\n", "bad.lim, line 2: no state given"},
      {"open quote", kHeader + "A \"a \"PV\" above\n", "bad.lim, line 2: result label"},
      {"two-letter class", kHeader + "AB \"a\" \"PV\" above\n", "bad.lim, line 2: a rule starts with one class"},
      {"long name", kHeader + "A \"" + std::string(40, 'n') + "\" \"PV\" above\n", "bad.lim, line 2: class name"},
      {"long line", kHeader + "# " + std::string(300, 'x') + "\n", "bad.lim, line 2: the line is longer"},
      {"control byte", kHeader + "A \"a\" \"PV\"\x01 above\n", "bad.lim, line 2: a control character"},
      {"too large", kHeader + std::string(70000, '\n'), "bad.lim, line 1: the file is larger"},
  };
  for (const auto& c : cases) {
    std::string p = write(dir, "bad.lim", c.text);
    rt::CharString* msg = load(m, p);
    ASSERT_NE(msg, nullptr) << c.what;
    std::string text = msg->str();
    EXPECT_NE(text.find(c.message), std::string::npos) << c.what << ": " << text;
    msg->free();
    EXPECT_EQ(m->ruleCount(), 1u) << c.what;  // the good rules stay
  }
  std::string many = kHeader;
  for (int i = 0; i < 65; ++i) many += "A \"a\" \"PV\" above\n";
  rt::CharString* msg = load(m, write(dir, "bad.lim", many));
  ASSERT_NE(msg, nullptr);
  EXPECT_NE(std::string(msg->str()).find("line 66: more than 64 rules"), std::string::npos) << msg->str();
  msg->free();
  // A FIFO named by mistake is refused at once, not waited on.
  ASSERT_TRUE(make_special(Special::kFifo, dir / "fifo.lim"));
  msg = load(m, dir / "fifo.lim");
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(std::string(msg->str()), dir / "fifo.lim" + ": a FIFO, not a regular file");
  msg->free();
  msg = load(m, dir / "missing.lim");
  ASSERT_NE(msg, nullptr);
  EXPECT_NE(std::string(msg->str()).find("missing.lim"), std::string::npos);
  msg->free();
  EXPECT_EQ(m->ruleCount(), 1u);
  m->free();
}

}  // namespace limits_status_test
