// The application's overall limits status: the results that failed their limits at the last check,
// the overall state (1 pass, 2 some above, 3 some below, 4 both) and, with a pass/fail logic file
// (limits_logic.h), the failure class of the measurement.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/char_string.h"
#include "runtime/object.h"
#include "runtime/ord_cltn.h"
#include "results/numeric/limits_logic.h"

class LimitsStatusMgr : public rt::Object {
  TS_OBJECT(LimitsStatusMgr)
 public:
  LimitsStatusMgr() = default;
  explicit LimitsStatusMgr(rt::ArchiveInit) {}
  LimitsStatusMgr(const LimitsStatusMgr&) = delete;

  // "loadFrom:": the logic file at the path a text object holds. Null when loaded; else a message
  // (a new text naming the file and line) and the rules in use are kept.
  rt::CharString* loadFrom(rt::Object* path);
  // "checkLimits:": each result re-judges its limits; the overall state and failed list follow.
  LimitsStatusMgr* checkLimits(rt::OrdCltn* results);
  // "clear": state 1 (pass), no failed results.
  LimitsStatusMgr* clear();
  int32_t outOfLimits() const { return state_ >= 2 ? 1 : 0; }
  int32_t overallState() const { return state_; }
  // "Pass" or "Fail"; with a logic file the failure class's name or "Unclassified".
  const char* statusSTR() const;
  // "P" within limits, else outOfLimitsChar.
  const char* statusChar() const;
  // "O" without a logic file, "F" when no class matches, else the class character.
  const char* outOfLimitsChar() const;
  rt::OrdCltn* failedResults() const { return failed_; }
  size_t ruleCount() const { return rules_.size(); }

  const char* checkArchived() override;
  void terminate() override;

 private:
  void classify();
  int32_t state_ = 1;
  rt::CharString* logicText_ = nullptr;  // the accepted file, so an archive keeps the rules
  rt::CharString* logicName_ = nullptr;
  rt::OrdCltn* failed_ = nullptr;
  std::vector<limits_rule> rules_;
  int matched_ = -1;
  char chars_[3][2] = {{'P', 0}, {'O', 0}, {'F', 0}};
  char classChar_[2] = {0, 0};
  std::string archiveError_;
};
