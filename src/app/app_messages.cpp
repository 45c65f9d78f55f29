// The application's messages: error numbers and texts, the report mode and the status line.
#include "app/app.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/app_host.h"
#include "core/hooks.h"
#include "model/cells/param_cell.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"

namespace {
constexpr int32_t kMsgLateralCalRequired = 679;
constexpr int32_t kMsgProcessingAborted = 916;
}  // namespace

App* App::errorNum(int32_t n) { return errorNumSaying(n, ""); }

// Any number is stored, but only a positive one is counted and shown: errorNum(0) resets the
// number and leaves the displayed text alone.
App* App::errorNumSaying(int32_t n, const std::string& after) {
  errorNum_ = n;
  if (n > 0) {
    ++errorCount_;
    // A lateral calibration message directly after another is counted but not shown again: 679,
    // 679 shows once, while 679, 5, 679 shows it twice.
    if (n == kMsgLateralCalRequired && lateralCalSaid_) return this;
    lateralCalSaid_ = n == kMsgLateralCalRequired;
    errorMessageSTR((messageText(n) + after).c_str());
  }
  return this;
}

// A library call that succeeded (0) leaves the message as it is: the table's entry for 0 is an
// internal error, which would report a failure on success.
App* App::tberrNum(int32_t err) {
  int32_t m = err == 0 ? 0 : errorNumToMessage(err);
  // The stored number is the application's message number, while the text below is looked up from
  // the library's own error.
  errorNum_ = m;
  if (m != 0) {
    ++errorCount_;
    errorMessageSTR(errorNumToText(err));
  }
  return this;
}

App* App::errorMessageSTR(const char* text) {
  if (!text || !*text) {
    message_->assignSTR("");
    app_host().messageArea(this, "");
    return this;
  }
  // The argument may be the message's own buffer, which must not be assigned to itself.
  if (text != message_->str()) message_->assignSTR(text);
  // Once the user has aborted a measurement, the abort text is kept as the message but neither
  // displayed nor reported.
  if (userMeasuring_ && userAbortFlag && std::strcmp(message_->str(), messageText(kMsgProcessingAborted)) == 0)
    return this;
  app_host().messageArea(this, message_->str());
  report(message_->str());
  return this;
}

App* App::messageArea(const char* text) {
  app_host().messageArea(this, text ? text : "");
  return this;
}

void App::report(const char* text) {
  // Logging combines with either dialog form; with both dialog bits set, the confirmation wins
  // over the timed display.
  if (errorReportMode_ & kReportLog) tb_printf("Error:%s\n", text);
  if (errorReportMode_ & kReportConfirm)
    app_host().confirmError(text);
  else if (errorReportMode_ & kReportTimed)
    app_host().showFor(text, 1.0);
}

const char* App::errorMessageSTR() const { return message_->str(); }

App* App::errorMessage(rt::CharString* text) { return errorMessageSTR(text ? text->str() : nullptr); }

rt::CharString* App::getErrorMessageAsSingleLine() {
  std::string m(message_->str());
  // The cut comes before the trim, so the result can be shorter than the limit; text of blanks
  // alone becomes an empty string.
  if (m.size() > kSingleLineMax) m.resize(kSingleLineMax);
  std::replace(m.begin(), m.end(), '\n', ' ');
  size_t b = m.find_first_not_of(" \t\n");
  size_t e = m.find_last_not_of(" \t\n");
  m = b == std::string::npos ? std::string() : m.substr(b, e - b + 1);
  return rt::make<rt::CharString>(m);
}

App* App::errorReportMode(int32_t mode) {
  errorReportMode_ = mode;
  return this;
}

App* App::statusMessageSTR(const char* text) {
  // The status cell lies in the attribute menu of the application's tree.
  if (ParamCell* cell = cellWithIdent("A_STATUS"); cell && cell->respondsTo(rt::sel<"string:">))
    cell->perform(rt::sel<"string:">, text ? text : "");
  return this;
}

App* App::statusNum(int32_t n) { return statusMessageSTR(messageText(n)); }
