/*
 * Judges a list of results against their own limits and names the outcome. checkLimits collects
 * the failing results and folds their states into state_, then classify looks for the first rule
 * that one of them satisfies; the status texts and characters are read from state_, rules_ and
 * matched_. loadFrom classifies again after replacing the rules, because matched_ is an index into
 * them.
 */
#include "results/numeric/limits_status_mgr.h"

#include <cstring>

#include "core/hooks.h"
#include "runtime/class_def.h"

// The failed list and matched_ are not archived, so they start empty and at -1 after a read, until
// checkLimits rebuilds them.
TS_CLASS(LimitsStatusMgr, rt::Object, "#SSi@@", rt::Archivable::yes, TS_FIELDS(state_, logicText_, logicName_),
         TS_OP("loadFrom:", loadFrom), TS_OP("checkLimits:", checkLimits), TS_OP("clear", clear),
         TS_OP("outOfLimits", outOfLimits), TS_OP("statusSTR", statusSTR), TS_OP("statusChar", statusChar),
         TS_OP("outOfLimitsChar", outOfLimitsChar), TS_OP("failedResults", failedResults));

namespace {
const char* text_of(rt::Object* o) {
  if (!o) return nullptr;
  if (auto* t = o->is<rt::CharString>() ? static_cast<rt::CharString*>(o) : nullptr) return t->str();
  return o->respondsTo(rt::sel<"str">) ? o->perform(rt::sel<"str">).str() : nullptr;
}
void set_text(rt::CharString*& slot, const std::string& s) {
  if (!slot) slot = rt::make<rt::CharString>();
  slot->assignSTR(s.c_str());
}
}  // namespace

rt::CharString* LimitsStatusMgr::loadFrom(rt::Object* path) {
  const char* p = text_of(path);
  std::string text, error;
  // Reading and parsing go into locals, so a bad file leaves the kept text and name in step with
  // the rules.
  std::vector<limits_rule> rules;
  if (!limits_logic_read(p, &text, &error) || !limits_logic_parse(text, p, &rules, &error)) {
    tb_printf("LimitsStatusMgr loadFrom: %s\n", error.c_str());
    return rt::make<rt::CharString>(error);
  }
  rules_ = std::move(rules);
  set_text(logicText_, text);
  set_text(logicName_, p);
  // The failures of the last check are classified under the new rules without judging the results
  // again.
  classify();
  return nullptr;
}

LimitsStatusMgr* LimitsStatusMgr::checkLimits(rt::OrdCltn* results) {
  if (!failed_) failed_ = rt::make<rt::OrdCltn>();
  while (!failed_->isEmpty()) failed_->remove(failed_->firstElement());
  bool above = false, below = false;
  for (uint32_t i = 0; results && i < results->size(); ++i) {
    rt::Object* r = results->at(static_cast<int>(i));
    if (!r || !r->respondsTo(rt::sel<"limitsState">)) continue;
    if (r->respondsTo(rt::sel<"checkLimits">)) r->perform(rt::sel<"checkLimits">);
    int64_t s = r->perform(rt::sel<"limitsState">).integer();
    // States outside 2 to 4 are no failure: 1 is a pass, and a result without data can report -1.
    if (s < 2 || s > 4) continue;
    above |= s == 2 || s == 4;
    below |= s == 3 || s == 4;
    failed_->add(r);
  }
  // One result at 2 and another at 3 give 4, as does a single result at 4; an empty or null list
  // gives 1.
  state_ = above && below ? 4 : above ? 2 : below ? 3 : 1;
  classify();
  return this;
}

LimitsStatusMgr* LimitsStatusMgr::clear() {
  state_ = 1;
  if (failed_)
    while (!failed_->isEmpty()) failed_->remove(failed_->firstElement());
  matched_ = -1;
  return this;
}

// Rules are the outer loop, so the earliest rule in the file wins whatever the order of the failed
// results.
void LimitsStatusMgr::classify() {
  matched_ = -1;
  if (state_ < 2 || !failed_) return;
  for (size_t k = 0; k < rules_.size() && matched_ < 0; ++k)
    for (uint32_t i = 0; i < failed_->size(); ++i) {
      rt::Object* r = failed_->at(static_cast<int>(i));
      const char* label = r->respondsTo(rt::sel<"labelSTR">) ? r->perform(rt::sel<"labelSTR">).str() : nullptr;
      int64_t s = r->perform(rt::sel<"limitsState">).integer();
      // states is a bit mask indexed by limit state: a mask of 12 has bits 2 and 3 set, so it
      // accepts above and below but not 4, which needs bit 4 (16).
      if (label && rules_[k].resultLabel == label && (rules_[k].states & (1 << s))) {
        matched_ = static_cast<int>(k);
        break;
      }
    }
}

const char* LimitsStatusMgr::statusSTR() const {
  if (!outOfLimits()) return "Pass";
  if (rules_.empty()) return "Fail";
  return matched_ >= 0 ? rules_[static_cast<size_t>(matched_)].className.c_str() : "Unclassified";
}

const char* LimitsStatusMgr::statusChar() const { return outOfLimits() ? outOfLimitsChar() : chars_[0]; }

const char* LimitsStatusMgr::outOfLimitsChar() const {
  if (rules_.empty()) return chars_[1];
  if (matched_ < 0) return chars_[2];
  auto* self = const_cast<LimitsStatusMgr*>(this);
  // The text lives in a member, so the pointer stays usable after the return, but the next call
  // can overwrite its character.
  self->classChar_[0] = rules_[static_cast<size_t>(matched_)].classChar;
  return classChar_;
}

// Null means accepted. The rules are rebuilt from the archived text, so the original file need not
// exist; the message is kept in a member because the returned pointer refers to it.
const char* LimitsStatusMgr::checkArchived() {
  rules_.clear();
  if (state_ < 1 || state_ > 4) return "LimitsStatusMgr: overall state out of range";
  if (!logicText_) return nullptr;
  if (!limits_logic_parse(logicText_->str(), logicName_ ? logicName_->str() : nullptr, &rules_, &archiveError_))
    return archiveError_.c_str();
  return nullptr;
}

void LimitsStatusMgr::terminate() {
  for (rt::Object** o : {reinterpret_cast<rt::Object**>(&logicText_), reinterpret_cast<rt::Object**>(&logicName_),
                         reinterpret_cast<rt::Object**>(&failed_)}) {
    if (*o) (*o)->free();
    *o = nullptr;
  }
  rt::Object::terminate();
}
