/*
 * Runs the included positions of a pattern in order and words the outcome for the user. For each
 * position the stage stops, questions and pauses come, the position is measured or a script is
 * run, and its status is recorded before the next one. Stage, instrument and questions are all
 * reached through host_, while statuses go into the records of incl_ and the caller's index tells
 * where a continued run starts. Once the stage is prepared, every way out passes the same closing
 * steps, which undo the preparation and settle on one text. The last function words a record's
 * coordinates.
 */
#include "instrument/motion/pattern_run.h"

#include <cstdio>

#include "units/stage_units.h"
#include "units/unit_functions.h"

namespace {

// A text of blanks only gives "", which the callers treat as no command.
std::string trimmed(const std::string& s) {
  const char* ws = " \t\n\r";
  const size_t b = s.find_first_not_of(ws);
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// The format must take exactly two strings, and the result is cut at 1023 characters.
std::string printf_text(const char* fmt, const std::string& a, const std::string& b) {
  char buf[1024];
  std::snprintf(buf, sizeof buf, fmt, a.c_str(), b.c_str());
  return buf;
}

}  // namespace

// Only marks the position, without counting it. The host counts columns and rows from 0, so a
// record at column 1, row 1 is reported as 0, 0.
void PatternRun::show(PosAryRec& r, char status) {
  r.status = status;
  host_.setStatus(r.col - 1, r.row - 1, status);
}

// Each position is worth 100 / n percent of all included positions, not of those done so far: with
// n = 8, six passed and two out of limits give 75 and 25. Other letters, such as "A" and "?",
// change neither figure.
void PatternRun::record(PosAryRec& r, char status, int n) {
  show(r, status);
  if (status == 'P' || status == host_.outOfLimitsChar()) {
    (status == 'P' ? passed_ : failed_) += 100.0 / n;
    host_.setPercentages(passed_, failed_);
  }
}

// False means the user aborted, and that is looked for even when there is nothing to wait for.
// Waiting goes in slices of at most 0.1 s so that an abort is noticed soon. With a pause of 5 s
// and a prompt that took 3 s, 2 s are left.
bool PatternRun::pause(float seconds, double since) {
  if (seconds <= 0) return !host_.checkAbort();
  // The time spent in a prompt counts towards the pause.
  for (;;) {
    if (host_.checkAbort()) return false;
    const double left = seconds - (host_.now() - since);
    if (left <= 0) return true;
    host_.sleepFor(left < 0.1 ? left : 0.1);
  }
}

// A question to the user: the joysticks and reports are the user's while it is open. False when
// the stage could not be given or taken back (err then holds the error).
bool PatternRun::confirm(const std::string& text, bool* escaped, int* err) {
  if ((*err = host_.userStage(true)) != 0) return false;
  host_.confirm(text, escaped);
  return (*err = host_.userStage(false)) == 0;
}

// False stands for a "no" as well as for a stage error, so the caller must look at *err before it
// trusts the answer.
bool PatternRun::decide(const std::string& text, bool* escaped, int* err) {
  if ((*err = host_.userStage(true)) != 0) return false;
  const bool yes = host_.decide(text, escaped);
  if ((*err = host_.userStage(false)) != 0) return false;
  return yes;
}

// A setting of 1 asks before the position, 2 after it and 3 both times; only the first letter of
// when is looked at. On false, *err tells the cases apart: 0 means the user escaped the question,
// anything else is a host error.
bool PatternRun::prompt(const PatternRunSettings& s, const char* when, const PosAryRec& r, const std::string& posText,
                        int* err) {
  const bool before = when[0] == 'b';
  const bool asks = s.prompt == 3 || s.prompt == (before ? 1 : 2);
  if (!asks) return true;
  char buf[256];
  if (s.type == SC_PAT_RECT)
    std::snprintf(buf, sizeof buf, " Paused %s position %s \n Row %3d \n Col %3d ", when, posText.c_str(), r.row, r.col);
  else if (s.type == SC_PAT_CIRC)
    std::snprintf(buf, sizeof buf, " Paused %s position %s \n Circle %3d \n Radial %3d ", when, posText.c_str(), r.row, r.col);
  else
    std::snprintf(buf, sizeof buf, " Paused %s position %s ", when, posText.c_str());
  bool escaped = false;
  if ((*err = host_.liveForQuestion()) != 0) return false;
  if (!confirm(buf, &escaped, err)) return false;
  return !escaped;
}

// On entry *msg is the error: negative for one the host words itself, positive for a message
// number, 0 for the general message. On return it holds what the run should report, and 0 leaves
// that to stageErr_ or to a text the caller kept.
PatAnswer PatternRun::handleError(const PatternRunSettings& s, int* msg, const PosAryRec& r, const std::string& posText,
                                  int* retries) {
  const int m = *msg;
  if (m == kPatMsgProcAborted) return PatAnswer::Abort;
  const std::string err = m < 0 ? host_.errorText() : host_.messageText(m == 0 ? 1140 : m);
  const std::string question =
      printf_text("%s\n Error occurred at pattern position %s \n at ", err, posText) + host_.coordsText(r) + " ";
  bool escaped = false;
  if (s.failureAction == 2) {
    *msg = 0;
    return PatAnswer::Continue;
  }
  if (s.failureAction == 1) {
    // Two retries go by without a question, so a position is tried three times before the user is
    // asked. The caller keeps the count per position, and failed acquisitions and failed analyses
    // share it.
    if (*retries < 2) {
      ++*retries;
      *msg = 0;
      return PatAnswer::Retry;
    }
    // Live video runs while the user decides.
    const bool yes = (stageErr_ = host_.liveForQuestion()) == 0 &&
                     decide(" Retry failed. \n Continue pattern ? ", &escaped, &stageErr_);
    if (stageErr_) *msg = 0;
    else if (yes) {
      *msg = 0;
      return PatAnswer::Continue;
    }
    // After a plain "no" *msg still holds the error, which then becomes the run's text.
    return PatAnswer::Abort;
  }
  *msg = 0;
  const bool retry =
      (stageErr_ = host_.liveForQuestion()) == 0 && decide(question + "\n Retry ? ", &escaped, &stageErr_);
  if (stageErr_) return PatAnswer::Abort;
  if (retry) return PatAnswer::Retry;
  // Escape ends the pattern at once; a plain "no" to the retry leads to the second question.
  if (escaped) {
    *msg = kPatMsgProcAborted;
    return PatAnswer::Abort;
  }
  const bool go = decide(" Continue pattern ? ", &escaped, &stageErr_);
  return go && !stageErr_ ? PatAnswer::Continue : PatAnswer::Abort;
}

// *posAryIndex is both the position to start at and, on return, the one a continued run starts at;
// after a complete run it stays on the last. Trouble is carried in three ways: err for host
// errors, msg for message numbers, result for finished text.
std::string PatternRun::doRun(const PatternRunSettings& s, int32_t* posAryIndex) {
  std::string result;
  int msg = 0, err = 0;
  bool userAbort = false, prepared = false;
  stageErr_ = 0;
  passed_ = failed_ = 0;
  completed_ = false;
  host_.clearAbort();
  // The returns up to here and just below come before anything is prepared, so they may skip the
  // closing steps.
  if (s.operation == 1 && !host_.hasInstrument()) return host_.messageText(kPatMsgNoInstrument);
  const int n = incl_ ? int(incl_->nPoints) : 0;
  if (*posAryIndex < 0) *posAryIndex = 0;
  if (n == 0 || *posAryIndex >= n) return " There are no Positions included in this pattern. ";

  // A run that continues part way does not ask this again.
  if (*posAryIndex == 0) host_.askCounters(true);
  // Without a question or a pause after a measurement, the stage moves on during the analysis.
  const bool lookAhead = s.operation == 1 && s.prompt != 2 && s.prompt != 3 && s.pauseAfter == 0;
  const std::string start = trimmed(s.startCommand);
  // Variables of this scope have to be declared above the first goto, because C++ forbids a jump
  // past an initialisation.
  std::string failure;
  if ((err = host_.prepareStage()) != 0) goto end;
  // Set right after the stage is prepared, so that a failure in any later step still restores it.
  prepared = true;
  if ((err = host_.liveStart(s.operation)) != 0) goto end;
  host_.adaptStart(s.type, s.operation);
  // A command that starts with "#" is treated as switched off.
  if (!start.empty() && start[0] != '#' && !host_.runCommand(start, &failure)) {
    result = printf_text(" Pattern Start Command: \n %s \n %s ", start, failure);
    goto end;
  }
  host_.setPatternFile(s.fileName);
  // The first move goes to the plain coordinates; corrections exist only after a position has been
  // worked on.
  if ((err = host_.moveTo(incl_->recs[*posAryIndex].coords)) != 0) {
    if (err == kPatErrAborted) show(incl_->recs[*posAryIndex], 'A');
    goto end;
  }

  for (;;) {
    const int i = *posAryIndex;
    PosAryRec& r = incl_->recs[i];
    char posText[48], posCell[48];
    std::snprintf(posText, sizeof posText, "%d of %d", i + 1, n);
    std::snprintf(posCell, sizeof posCell, "%4d of %4d", i + 1, n);
    host_.setPositionText(posCell);
    host_.setCoordsText(host_.coordsText(r));
    if (s.type == SC_PAT_RECT) host_.setRowCol(r.row, r.col);
    host_.askCounters(false);
    if ((err = host_.waitForStop()) != 0) {
      if (err == kPatErrAborted) show(r, 'A');
      goto end;
    }
    if (std::string shown = host_.showPositions(); !shown.empty()) {
      result = shown;
      goto end;
    }
    double since = host_.now();
    // The index has not moved yet, so a run stopped here starts again at this same position.
    if (!prompt(s, "before", r, posText, &err)) {
      if (err != 0) goto end;
      userAbort = true;
    }
    if (userAbort || !pause(s.pauseBefore, since)) {
      show(r, 'A');
      msg = kPatMsgAborted;
      goto end;
    }

    // Stays "#" when the operation is neither a measurement nor a script.
    char status = '#';
    bool ending = false;
    int retries = 0;
    // Continue settles the position as failed; abort ends the run after recording it.
    const auto settle = [&](PatAnswer a, int m) {
      if (a == PatAnswer::Continue) {
        status = '?';
        return;
      }
      status = 'A';
      ending = true;
      userAbort = true;
      msg = m;
    };
    bool ahead = false;  // the stage has gone on to the next position
    // Begins afresh at each position, is filled by the adapt calls below and is used up by the
    // move to the next position.
    PatCorrections c;
    if (s.operation == 1) {
      // Keeps the ids of different patterns apart as long as r.id is below 998001: pattern 2 with
      // id 5 gives 2 x 998001 + 5 = 1996007.
      if (s.patternNumber > 0) host_.setMeasurementId(s.patternNumber * int32_t(kScPatMaxPositions) + r.id);
      const bool hasNext = i + 1 < n;
      // The next move starts while the application analyses; false when it fails (err is set).
      const auto goAhead = [&] {
        // Calling this again is harmless: it does nothing without look-ahead, at the last
        // position, or when the stage has already gone on. If the move fails, the index still
        // names r, so a continued run works on r again.
        if (!lookAhead || !hasNext || ahead) return true;
        ahead = true;
        if ((err = host_.moveCorrected(incl_->recs[i + 1], c)) == 0) return true;
        if (err == kPatErrAborted) show(r, 'A');
        return false;
      };
      // A failed analysis is asked about, and retried, at its own position.
      const auto comeBack = [&] {
        if (!ahead) return true;
        ahead = false;
        // The move under way has to end before the stage can be sent back. Clearing ahead first
        // lets goAhead start the next move again once the position is settled.
        if ((err = host_.waitForStop()) == 0) {
          if (std::string shown = host_.showPositions(); !shown.empty()) {
            result = shown;
            return false;
          }
          if ((err = host_.moveTo(r.coords)) == 0) err = host_.waitForStop();
        }
        if (err == 0) return true;
        if (err == kPatErrAborted) show(r, 'A');
        return false;
      };
      std::string acqText;
      for (;;) {
        int m = 0;
        if ((err = host_.liveStopForAcquire()) != 0) goto end;
        host_.adaptBeforeAcquire(r);
        const bool acquired = host_.acquire();
        // Called after a failed acquisition as well, so that it pairs with adaptBeforeAcquire on
        // every try.
        host_.adaptAfterAcquire();
        if (!acquired) {
          m = host_.errorNum();
          acqText = host_.errorText();
          const PatAnswer a = handleError(s, &m, r, posText, &retries);
          if (a == PatAnswer::Retry) {
            host_.adaptRetry(true);
            continue;
          }
          settle(a, m);
          // An acquisition error answered with continue moves on without an analysis.
          if (a == PatAnswer::Continue && !goAhead()) goto end;
          break;
        }
        // retries counts only the automatic ones, so this is skipped after an automatic retry but
        // done again after a retry the user asked for. At the last position there is no next
        // record, hence the null.
        if (retries == 0 && (err = host_.adaptAfterGoodAcquire(r, hasNext ? &incl_->recs[i + 1] : nullptr, lookAhead, &c)) != 0)
          goto end;
        if (!goAhead()) goto end;
        if (!host_.analyze()) {
          // No question will come, so the stage need not return and may keep moving to the next
          // position.
          if (s.failureAction == 2) {
            status = '?';
            break;
          }
          if (!comeBack()) goto end;
          m = host_.errorNum();
          const PatAnswer a = handleError(s, &m, r, posText, &retries);
          if (a == PatAnswer::Retry) {
            host_.adaptRetry(false);
            continue;
          }
          settle(a, m);
          // comeBack cleared ahead, so the move to the next position has to be started once more.
          if (a == PatAnswer::Continue && !goAhead()) goto end;
          break;
        }
        // With look-ahead the next move has already begun, so corrections from the analysis could
        // no longer affect it.
        if (!lookAhead) host_.adaptAfterAnalysis(&c);
        status = host_.statusChar();
        // A position a retry cured keeps no error for the run's result.
        acqText.clear();
        break;
      }
      // The text outlives the position: the run goes on, yet it answers this text at the end
      // unless a later one replaces it.
      if (!acqText.empty()) result = acqText;
    } else if (s.operation == 2) {
      for (;;) {
        status = 'P';
        int value = 0;
        if (!host_.runScript(s.scriptFile, &value)) {
          record(r, '?', n);
          result = " Pattern script fatal error. ";
          if (const std::string why = host_.scriptErrorText(); !why.empty()) result += "\n" + why;
          userAbort = true;
          goto end;
        }
        // A script value of -1 aborts the run without marking the position, 0 is success, and any
        // other value is handled as an error that may be retried.
        if (value == -1) {
          msg = kPatMsgAborted;
          goto end;
        }
        if (value == 0) {
          status = host_.statusAfterScript(r, status);
          break;
        }
        int m = 886;
        const PatAnswer a = handleError(s, &m, r, posText, &retries);
        if (a == PatAnswer::Retry) continue;
        settle(a, m);
        break;
      }
    }
    // A position counts, and its results are reported, once it is settled and the user has let
    // it go: one whose question after it is escaped, or whose pause after it is aborted, is
    // marked, but neither reported nor counted, and a continued run starts at it again. A move
    // on that fails comes after the position is done: a continued run starts with that move.
    const bool last = i + 1 >= n;
    const auto recordPosition = [&] {
      record(r, status, n);
      // Aborted and failed positions have no results to report, and the counters stay where they
      // are for them.
      if (s.operation == 1 && status != 'A' && status != '?') {
        host_.doReports();
        host_.advanceCounters();
      }
    };
    if (ending) {
      recordPosition();
      // The aborted position has been recorded, so a continued run starts at the one after it.
      if (!last) ++*posAryIndex;
      goto end;
    }
    since = host_.now();
    if (!lookAhead && !prompt(s, "after", r, posText, &err)) {
      if (err != 0) goto end;
      show(r, 'A');
      msg = kPatMsgAborted;
      goto end;
    }
    if (!lookAhead && !pause(s.pauseAfter, since)) {
      show(r, 'A');
      msg = kPatMsgAborted;
      goto end;
    }
    recordPosition();
    if (last) {
      // Set before the end command, so a pattern whose end command fails still counts as
      // completed.
      completed_ = true;
      const std::string endCmd = trimmed(s.endCommand);
      if (!userAbort && !endCmd.empty() && endCmd[0] != '#' && !host_.runCommand(endCmd, &failure))
        result = printf_text(" Pattern End Command: \n %s \n %s ", endCmd, failure);
      break;
    }
    ++*posAryIndex;
    // Skipped when look-ahead has already sent the stage on.
    if (!ahead && (err = host_.moveCorrected(incl_->recs[*posAryIndex], c)) != 0) {
      if (err == kPatErrAborted) show(r, 'A');
      goto end;
    }
  }

end:
  // An error from giving or taking the stage around a question replaces the message, but not an
  // error that err already holds.
  if (err == 0 && stageErr_ != 0) {
    err = stageErr_;
    msg = 0;
  }
  // Done before restoreStage, so that the host learns of an abort that was known only as a
  // message.
  if (err == 0 && msg == kPatMsgAborted) err = kPatErrAborted;
  if (prepared) {
    host_.adaptEnd();
    host_.restoreStage(err);
    host_.liveEnd();
  }
  // A finished text wins over a message number, and a message number over the error code. With all
  // three empty the answer is "".
  if (result.empty()) {
    if (err != 0 && msg == 0) msg = err == kPatErrAborted ? kPatMsgAborted : 0;
    if (msg < 0) result = host_.errorText();
    else if (msg > 0) result = host_.messageText(msg);
    else if (err != 0) result = host_.errorNumText(err);
  }
  if (s.patternNumber > 0) host_.setMeasurementId(0);
  return result;
}

// Lengths show three decimals in metric and four otherwise, angles three in both. Values already
// in the unit shown are not converted.
std::string sc_pat_coords_text(const PosAryRec& r, uint8_t coordSys, int32_t stageLin, int32_t stageAng, bool metric) {
  const int32_t lin = metric ? 19 : 14;
  const bool polar = coordSys == SC_POLAR;
  const int32_t ang = polar ? 33 : 0;
  char linAbbrev[16] = {}, angAbbrev[16] = {};
  // A Cartesian text has no angle, yet the call gets a real angle unit here instead of the 0 in
  // ang; angAbbrev is then not printed.
  u_unit_abbrevs(lin, polar ? ang : 33, linAbbrev, angAbbrev);
  const auto length = [&](float v) { return stageLin != lin ? convert_length_units(v, stageLin, lin) : double(v); };
  const double first = length(r.coords[SC_X]);
  const double second = polar ? (stageAng != ang ? convert_angle_units(r.coords[SC_T], stageAng, ang) : double(r.coords[SC_T]))
                              : length(r.coords[SC_Y]);
  const char* format = metric ? "%s = %8.3f %s, %s = %8.3f %s"
                       : polar ? "%s = %8.4f %s, %s = %8.3f %s"
                               : "%s = %8.4f %s, %s = %8.4f %s";
  char text[128];
  std::snprintf(text, sizeof text, format, "X", first, linAbbrev, polar ? "T" : "Y", second, polar ? angAbbrev : linAbbrev);
  return text;
}
