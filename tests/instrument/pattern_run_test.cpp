// Runs of stage patterns through a scripted host: the moves in run order, the statuses and
// percentages recorded, the pauses on a virtual clock, the prompts and failure actions answered
// by scripted dialogs, the start and end commands, and continuing an interrupted run.
#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "instrument/motion/pattern_adapt.h"
#include "instrument/motion/pattern_run.h"

namespace pattern_run_test {

namespace {

struct Host : PatternRunHost {
  std::vector<std::pair<float, float>> moves;
  std::string statuses;  // in recording order
  std::vector<std::string> dialogs;
  std::deque<std::string> answers;  // "OK", "Escape", "Yes", "No"
  std::set<std::pair<int, int>> acqFail, anaFail;  // (visit, attempt), both from 1
  std::vector<std::string> commands;
  std::vector<int32_t> ids;
  // Seconds on the virtual clock. promptTakes is how long the user takes over a confirm();
  // decide() adds nothing.
  double clock = 0, promptTakes = 0;
  int visit = 0, attempt = 0, reports = 0;
  std::pair<int, int> measured;  // the visit and attempt of the last acquisition
  char limitsChar = 'P';
  bool commandFails = false, instrument = true;
  bool hasInstrument() override { return instrument; }
  // Keeps the last failure's number; a later success does not clear it. A run that ends well
  // therefore has to give an empty result although errorNum() still returns 500 or 501.
  int lastErr = 0;

  std::string events;  // M a move (with the X it goes to), a an acquisition, z an analysis
  bool moving = false;  // a move started and not yet waited for
  int acquiredMoving = 0;  // acquisitions taken while the stage was still moving
  int moveTo(const float* c) override {
    // X is cut to a whole number, which is enough because the Line patterns lie at 0, 1, 2 and so
    // on.
    events += "M" + std::to_string(int(c[SC_X]));
    moving = true;
    moves.emplace_back(c[SC_X], c[SC_Y]);
    ++visit;
    attempt = 0;
    return 0;
  }
  int waitForStop() override {
    moving = false;
    return 0;
  }
  bool acquire() override {
    events += 'a';
    // Adds 1 if no waitForStop() came since the last move, so any value above 0 shows a
    // measurement taken too early.
    acquiredMoving += moving;
    ++attempt;
    // The stage may go on to the next position while the analysis runs.
    measured = {visit, attempt};
    if (acqFail.count({visit, attempt})) {
      lastErr = 500;
      return false;
    }
    return true;
  }
  bool analyze() override {
    events += 'z';
    // Looks up the visit and attempt of the acquisition, not the current ones: by now a move ahead
    // may have raised visit and set attempt back to 0.
    if (anaFail.count(measured)) {
      lastErr = 501;
      return false;
    }
    return true;
  }
  void doReports() override { ++reports; }
  int errorNum() override { return lastErr; }
  std::string errorText() override { return " acquisition failed " + std::to_string(visit) + " "; }
  char statusChar() override { return limitsChar; }
  char outOfLimitsChar() override { return 'O'; }
  // Once the script runs out, the answer is "OK". That lets a confirm() go on, but in decide() it
  // is neither "Yes" nor "Escape" and so counts as no.
  std::string next() {
    if (answers.empty()) return "OK";
    std::string a = answers.front();
    answers.pop_front();
    return a;
  }
  void confirm(const std::string& text, bool* escaped) override {
    dialogs.push_back(text);
    clock += promptTakes;
    *escaped = next() == "Escape";
  }
  bool decide(const std::string& text, bool* escaped) override {
    dialogs.push_back(text);
    const std::string a = next();
    *escaped = a == "Escape";
    return a == "Yes";
  }
  std::string messageText(int n) override { return n == kPatMsgAborted ? " Pattern aborted. " : "msg " + std::to_string(n); }
  std::string errorNumText(int e) override { return "err " + std::to_string(e); }
  double now() override { return clock; }
  bool checkAbort() override { return false; }
  // Moves the virtual clock forward instead of waiting, so pauses take no real time and can be
  // measured exactly.
  void sleepFor(double s) override { clock += s; }
  bool runCommand(const std::string& line, std::string* failure) override {
    commands.push_back(line);
    if (commandFails) *failure = "not found";
    return !commandFails;
  }
  // Drops the row and column: statuses follow the order of recording, not the layout of the
  // pattern.
  void setStatus(int32_t, int32_t, char s) override { statuses += s; }
  void setMeasurementId(int32_t id) override { ids.push_back(id); }
};

// A 1 x n pattern at X = 0, 1, 2, ...
struct Line {
  ScPatternDesc d;
  ScPatArrays a;
  explicit Line(uint32_t n) {
    d.type = SC_PAT_RECT;
    sc_pat_set_defaults(d, 19, 33, true);
    sc_pat_set_size(d, 1, n);
    // From this corner X grows with the column. The spacing of 1 then makes a position's X equal
    // to its index.
    d.rectOriginLoc = SC_PAT_UPPER_RIGHT;
    d.colSpcOrRad2 = 1;
    // EXPECT is needed here because the ASSERT macros return from the function, which a
    // constructor does not allow.
    EXPECT_EQ(sc_pat_set_coords(d, ScPatStage{SC_CARTESIAN, 19, 33}, a), "");
  }
};

TEST(PatternRun, VisitsIncludedPositionsInOrderWithStatuses) {
  Line l(5);
  l.d.map = {"11011"};
  // The arrays were built with a full map in the constructor, so the changed map takes effect only
  // after they are built again.
  ASSERT_EQ(sc_pat_set_coords(l.d, ScPatStage{SC_CARTESIAN, 19, 33}, l.a), "");
  Host h;
  PatternRunSettings s;
  s.patternNumber = 5;
  // A start index of -1 begins at the first position. The run writes its progress back here, which
  // is what lets a later call continue.
  int32_t idx = -1;
  PatternRun run(h, l.a.incl);
  EXPECT_EQ(run.doRun(s, &idx), "");
  EXPECT_EQ(h.moves, (std::vector<std::pair<float, float>>{{0, 0}, {1, 0}, {3, 0}, {4, 0}}));
  EXPECT_EQ(h.statuses, "PPPP");
  EXPECT_DOUBLE_EQ(run.passed(), 100);
  EXPECT_EQ(h.reports, 4);
  ASSERT_EQ(h.ids.size(), 5u);
  // The third position visited is number 4 of the full pattern, since number 3 is left out, and
  // its identifier is 5 * 998001 + 4 = 4990009. The fifth entry is the 0 written after the last
  // position.
  EXPECT_EQ(h.ids[2], 5 * 998001 + 4);
  EXPECT_EQ(h.ids.back(), 0);
  // The index counts within the included array, whose four records run from 0 to 3.
  EXPECT_EQ(idx, 3);
  // Pattern number 1 numbers from 998001; without a pattern number no identifier is written.
  for (int32_t number : {1, 0}) {
    Host g;
    s.patternNumber = number;
    idx = -1;
    PatternRun again(g, l.a.incl);
    EXPECT_EQ(again.doRun(s, &idx), "");
    if (number) {
      ASSERT_EQ(g.ids.size(), 5u);
      EXPECT_EQ(g.ids[0], 998001 + 1);
    } else {
      EXPECT_TRUE(g.ids.empty());
    }
  }
}

// Percentages are taken over all the positions of the run, not just those reached: an abort at the
// second of three leaves one P, or 33.3 percent. A "?" counts as neither passed nor failed, and
// "#" marks a position visited without measuring.
TEST(PatternRun, StatusKinds) {
  struct Case {
    const char* what;
    int8_t op, failure;
    char limits;
    std::set<std::pair<int, int>> acq, ana;
    // With failure action 0 there are up to two questions, first whether to retry and then whether
    // to continue. "No", "Yes" therefore leaves a "?" and goes on, while "No", "No" aborts with an
    // A.
    std::deque<std::string> answers;
    std::string statuses;
    double passed, failed;
  };
  const Case cases[] = {
      {"none visits", 0, 0, 'P', {}, {}, {}, "###", 0, 0},
      {"out of limits", 1, 0, 'O', {}, {}, {}, "OOO", 0, 100},
      {"continue on analysis failure", 1, 2, 'P', {}, {{2, 1}}, {}, "P?P", 200.0 / 3, 0},
      {"prompt: no retry, continue", 1, 0, 'P', {{1, 1}}, {}, {"No", "Yes"}, "?PP", 200.0 / 3, 0},
      {"prompt: retry cures", 1, 0, 'P', {{1, 1}}, {}, {"Yes"}, "PPP", 100, 0},
      {"prompt: no, no aborts", 1, 0, 'P', {{2, 1}}, {}, {"No", "No"}, "PA", 100.0 / 3, 0},
  };
  for (const Case& c : cases) {
    Line l(3);
    Host h;
    h.limitsChar = c.limits;
    h.acqFail = c.acq;
    h.anaFail = c.ana;
    h.answers = c.answers;
    PatternRunSettings s;
    s.operation = c.op;
    s.failureAction = c.failure;
    int32_t idx = -1;
    PatternRun run(h, l.a.incl);
    run.doRun(s, &idx);
    EXPECT_EQ(h.statuses, c.statuses) << c.what;
    EXPECT_NEAR(run.passed(), c.passed, 1e-9) << c.what;
    EXPECT_NEAR(run.failed(), c.failed, 1e-9) << c.what;
  }
}

TEST(PatternRun, RetryTwiceThenAsks) {
  Line l(2);
  Host h;
  // Action 1 retries twice unasked, so three failures at visit 1 use up the first attempt and both
  // retries. What follows is a single question, whether to continue.
  h.acqFail = {{1, 1}, {1, 2}, {1, 3}};
  h.answers = {"Yes"};
  PatternRunSettings s;
  s.failureAction = 1;
  int32_t idx = -1;
  PatternRun run(h, l.a.incl);
  const std::string result = run.doRun(s, &idx);
  EXPECT_EQ(h.dialogs, std::vector<std::string>{" Retry failed. \n Continue pattern ? "});
  EXPECT_EQ(h.statuses, "?P");
  EXPECT_EQ(result, " acquisition failed 1 ") << "a position continued with ? keeps its error";
}

TEST(PatternRun, ACuredRetryLeavesNoErrorAsTheResult) {
  Line l(2);
  Host h;
  // Only the first attempt of visit 2 fails, so the automatic retry passes and no question is
  // asked.
  h.acqFail = {{2, 1}};
  PatternRunSettings s;
  s.failureAction = 1;
  int32_t idx = -1;
  PatternRun run(h, l.a.incl);
  EXPECT_EQ(run.doRun(s, &idx), "");
  EXPECT_EQ(h.statuses, "PP");
}

TEST(PatternRun, PauseCountsThePromptTime) {
  Line l(1);
  Host h;
  // The pause is measured from before the prompt, so 3 seconds spent there already cover the 2
  // asked for, and the clock ends at 3 and not at 5.
  h.promptTakes = 3;
  PatternRunSettings s;
  s.prompt = 1;
  s.pauseBefore = 2;
  int32_t idx = -1;
  PatternRun run(h, l.a.incl);
  run.doRun(s, &idx);
  EXPECT_DOUBLE_EQ(h.clock, 3) << "the prompt outlasted the pause";
  ASSERT_EQ(h.dialogs.size(), 1u);
  EXPECT_EQ(h.dialogs[0], " Paused before position 1 of 1 \n Row   1 \n Col   1 ");

  Host g;
  // Without a prompt the whole pause is slept.
  s.prompt = 0;
  PatternRun run2(g, l.a.incl);
  idx = -1;
  run2.doRun(s, &idx);
  EXPECT_NEAR(g.clock, 2, 1e-9);
}

// The pause prompts by prompt setting and pattern kind: rows and columns, circles and radials,
// or the position alone.
TEST(PatternRun, PromptTextsByKindBeforeAndAfter) {
  struct Case {
    // Prompt 1 asks before a position, 2 after it and 3 both times. Types 3 and 4 get no row or
    // column lines.
    int8_t prompt, type;
    std::vector<std::string> dialogs;
  } cases[] = {
      {2, SC_PAT_RECT, {" Paused after position 1 of 1 \n Row   1 \n Col   1 "}},
      {3, SC_PAT_RECT, {" Paused before position 1 of 1 \n Row   1 \n Col   1 ", " Paused after position 1 of 1 \n Row   1 \n Col   1 "}},
      {3, SC_PAT_CIRC, {" Paused before position 1 of 1 \n Circle   1 \n Radial   1 ", " Paused after position 1 of 1 \n Circle   1 \n Radial   1 "}},
      {1, 3, {" Paused before position 1 of 1 "}},
      {2, 4, {" Paused after position 1 of 1 "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.prompt) << " " << int(c.type));
    Line l(1);
    Host h;
    PatternRunSettings s;
    s.prompt = c.prompt;
    // Only the type in the settings changes; the array still comes from a rectangular pattern. The
    // wording therefore follows the settings.
    s.type = c.type;
    int32_t idx = -1;
    PatternRun run(h, l.a.incl);
    run.doRun(s, &idx);
    EXPECT_EQ(h.dialogs, c.dialogs);
  }
}

TEST(PatternRun, EscapeAtAPromptThenContinue) {
  Line l(5);
  Host h;
  // One answer is used at each position, so the Escape falls on the third. Its status is A, and
  // the index stays at 2.
  h.answers = {"OK", "OK", "Escape"};
  PatternRunSettings s;
  s.prompt = 1;
  int32_t idx = -1;
  PatternRun run(h, l.a.incl);
  EXPECT_EQ(run.doRun(s, &idx), " Pattern aborted. ");
  EXPECT_EQ(h.statuses, "PPA");
  EXPECT_EQ(idx, 2);
  h.moves.clear();
  h.statuses.clear();
  // The same index is passed again, so the run starts with the aborted position at X = 2 and
  // measures the remaining three. The answers are used up, and the prompts now get "OK".
  EXPECT_EQ(run.doRun(s, &idx), "");
  EXPECT_EQ(h.moves.front(), std::make_pair(2.0f, 0.0f));
  EXPECT_EQ(h.statuses, "PPP");
}

// The check comes before any move. The refused run also leaves the index at the start, since the
// second call, with operation 0, visits both positions.
TEST(PatternRun, MeasuringNeedsAnInstrument) {
  Line l(2);
  Host h;
  h.instrument = false;
  PatternRunSettings s;
  int32_t idx = -1;
  PatternRun run(h, l.a.incl);
  EXPECT_EQ(run.doRun(s, &idx), "msg 781");
  EXPECT_TRUE(h.moves.empty());
  s.operation = 0;
  EXPECT_EQ(run.doRun(s, &idx), "") << "visiting needs none";
  EXPECT_EQ(h.moves.size(), 2u);
}

TEST(PatternRun, StartAndEndCommands) {
  Line l(2);
  {
    Host h;
    PatternRunSettings s;
    // A command line that begins with # after its blanks is a comment and is not run. Other
    // commands are trimmed, so " done " reaches the host as "done".
    s.startCommand = "  # not run \n";
    s.endCommand = " done ";
    int32_t idx = -1;
    PatternRun run(h, l.a.incl);
    EXPECT_EQ(run.doRun(s, &idx), "");
    EXPECT_EQ(h.commands, std::vector<std::string>{"done"});
  }
  {
    Host h;
    h.commandFails = true;
    PatternRunSettings s;
    s.startCommand = "prepare";
    int32_t idx = -1;
    PatternRun run(h, l.a.incl);
    // A failing start command ends the run before the stage moves, and the result names both the
    // command and the host's reason.
    EXPECT_EQ(run.doRun(s, &idx), " Pattern Start Command: \n prepare \n not found ");
    EXPECT_TRUE(h.moves.empty());
  }
}

}  // namespace

namespace {

TEST(PatternAdaptation, CorrectionsStayWithinTheirLimits) {
  struct Case {
    float e, limit, want;
  };
  // The correction is the error with its sign turned and then limited: 0.8 becomes -0.8 and is
  // held at -0.5, while 0.2 becomes -0.2 unchanged.
  for (const Case& c : {Case{0.8f, 0.5f, -0.5f}, {-0.8f, 0.5f, 0.5f}, {0.2f, 0.5f, -0.2f}, {0, 0.5f, 0}})
    EXPECT_FLOAT_EQ(sc_clamp_focus_correction(c.e, c.limit), c.want) << c.e;
  // The 9s lie outside the limit, so a value that was not written would show. Unlike focus, tilt
  // keeps its sign, and roll and pitch are limited separately: 0.3 passes through and -0.9 becomes
  // -0.5.
  float roll = 9, pitch = 9;
  sc_clamp_tilt_corrections(0.3f, -0.9f, 0.5f, &roll, &pitch);
  EXPECT_FLOAT_EQ(roll, 0.3f);
  EXPECT_FLOAT_EQ(pitch, -0.5f);
  sc_clamp_tilt_corrections(0, 0.9f, 0.5f, &roll, &pitch);
  EXPECT_FLOAT_EQ(roll, 0);
  EXPECT_FLOAT_EQ(pitch, 0.5f);
}

}  // namespace

namespace {

// Without a question or a pause after a measurement, the stage moves on to the next position
// while the application analyses; a failed analysis brings it back first, so the question and a
// retry happen where the measurement was taken.
TEST(PatternRun, TheNextMoveStartsDuringTheAnalysis) {
  struct Case {
    const char* what;
    int8_t prompt;
    float pauseAfter;
    // The return to a position is a move and so a new visit. After M0, M1 and M0 the stage is on
    // visit 3, which is why {1, 1} fails the first measurement but not the retry.
    std::set<std::pair<int, int>> ana;
    std::deque<std::string> answers;
    // In "M0aM1zaM2zaz" each z after a move belongs to the measurement before that move, and the
    // last position has no move to make ahead. When the failed analysis is continued, the stage
    // goes back to 0 for the questions and then needs a second M1 before it measures there.
    const char* events;
    const char* statuses;
  } cases[] = {
      {"moves ahead", 0, 0, {}, {}, "M0aM1zaM2zaz", "PPP"},
      {"a prompt before still moves ahead", 1, 0, {}, {}, "M0aM1zaM2zaz", "PPP"},
      {"a prompt after waits", 2, 0, {}, {}, "M0azM1azM2az", "PPP"},
      {"a pause after waits", 0, 1, {}, {}, "M0azM1azM2az", "PPP"},
      // Visit 1's analysis fails: back to 0, retried there, ahead again.
      {"a retried analysis", 0, 0, {{1, 1}}, {"Yes"}, "M0aM1zM0aM1zaM2zaz", "PPP"},
      {"an analysis continued", 0, 0, {{1, 1}}, {"No", "Yes"}, "M0aM1zM0M1aM2zaz", "?PP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Line l(3);
    Host h;
    h.anaFail = c.ana;
    h.answers = c.answers;
    PatternRunSettings s;
    s.prompt = c.prompt;
    s.pauseAfter = c.pauseAfter;
    int32_t idx = -1;
    PatternRun run(h, l.a.incl);
    EXPECT_EQ(run.doRun(s, &idx), "");
    EXPECT_EQ(h.events, c.events);
    EXPECT_EQ(h.statuses, c.statuses);
    EXPECT_EQ(idx, 2);
    EXPECT_EQ(h.acquiredMoving, 0) << "each measurement is taken once the stage has stopped";
  }
}

}  // namespace

namespace {

// The coordinate text of a position in either pattern unit system, from either kind of stage.
TEST(PatternRun, CoordinateTextInThePatternUnitSystem) {
  // Stage values are converted first to the system asked for: 1000 mm becomes 39.3701 in.
  // Millimetres and degrees have three decimals and inches four, each in a field eight wide.
  // Angles come out in degrees in both systems, so pi / 2 with angle unit 36 reads 90.000.
  struct Case {
    uint8_t coordSys;
    int32_t lin, ang;
    float first, second;
    bool metric;
    const char* want;
  };
  const Case cases[] = {
      {SC_CARTESIAN, 14, 33, 1, -0.5f, true, "X =   25.400 mm, Y =  -12.700 mm"},
      {SC_CARTESIAN, 14, 33, 1, -0.5f, false, "X =   1.0000 in, Y =  -0.5000 in"},
      {SC_CARTESIAN, 19, 33, 12.7f, 1000, false, "X =   0.5000 in, Y =  39.3701 in"},
      {SC_POLAR, 19, 33, 25.4f, 45, false, "X =   1.0000 in, T =   45.000 deg"},
      {SC_POLAR, 14, 36, 2, float(M_PI / 2), true, "X =   50.800 mm, T =   90.000 deg"},
  };
  for (const Case& c : cases) {
    PosAryRec r;
    // The record is initialised first, and then just the two coordinates in use are set; the
    // second goes to T on a polar stage and to Y otherwise.
    sc_init_pos(&r);
    r.coords[SC_X] = c.first;
    (c.coordSys == SC_POLAR ? r.coords[SC_T] : r.coords[SC_Y]) = c.second;
    EXPECT_EQ(sc_pat_coords_text(r, c.coordSys, c.lin, c.ang, c.metric), c.want);
  }
}

}  // namespace

}  // namespace pattern_run_test
