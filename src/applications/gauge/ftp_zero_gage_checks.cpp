/*
 * Decides whether a scan may go on with the stored zero gage, and answers with a verdict that the
 * caller acts on. The tests run in a fixed order: presence, scan kind and length, sides, age and
 * last the temperature, which may need a new reading. A mismatch in scan or sides is refused
 * outright. A failed age or temperature goes through doubt(), where an automatic sequence or the
 * user's yes lets the scan continue if overriding is allowed.
 */
#include "applications/gauge/ftp_zero_gage_checks.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "app/gauge_acquire.h"
#include "core/fs/file_util.h"
#include "core/sys_info.h"
#include "model/startup/error_text.h"

namespace {

enum : int {
  kMsgZgRequired = 1206,
  kMsgZgExtScan = 1031,
  kMsgZgScanLen = 1032,
  kMsgZgSides = 1049,
  kMsgZgAge = 1108,
  kMsgZgTemp = 1096,
  kMsgMeasureAnyway = 65,
};

ftpZeroGageVerdict refuse(const std::string& text) {
  ftpZeroGageVerdict v;
  v.kind = ftpZeroGageVerdict::kRefused;
  v.text = text + "\n" + messageText(kMsgZgRequired);
  return v;
}

// A failed age or temperature check: refused, passed in an automatic sequence, or the user's call.
ftpZeroGageVerdict doubt(const std::string& text, const ftpZeroGageRun& run) {
  // The order matters: without the override even an automatic sequence is refused, and the
  // sequence passes before the question so that it never waits for an answer. A missing ask
  // callback counts as no.
  if (!run.overrideAllowed) return refuse(text);
  if (run.autoSequence) return {};
  const std::string question = text + "\n" + messageText(kMsgMeasureAnyway);
  if (run.ask && run.ask(run.context, question.c_str()) == 1) return {};
  ftpZeroGageVerdict v;
  v.kind = ftpZeroGageVerdict::kDeclined;
  return v;
}

}  // namespace

void ftp_zero_gage_period_parts(int64_t period, std::string* days, std::string* rest) {
  // 90061 seconds give d = 1 and a remainder of 3661, so " 1 day" and "01:01:01 "; 172800 give " 2
  // days" and an empty rest.
  const int64_t d = period / 86400;
  int64_t remainder = period;
  days->clear();
  rest->clear();
  if (d > 0) {
    char text[32];
    if (d == 1) std::snprintf(text, sizeof text, " 1 day");
    else std::snprintf(text, sizeof text, " %lld days", static_cast<long long>(d));
    *days = text;
    remainder = period - d * 86400;
  }
  if (remainder > 0) {
    const time_t t = time_t(remainder);
    struct tm utc {};
    char text[21] = "";
    if (gmtime_r(&t, &utc)) std::strftime(text, sizeof text, "%H:%M:%S ", &utc);
    *rest = text;
  }
}

ftpZeroGageVerdict ftp_check_zero_gage(ftpInfo* f, const ftpZeroGageRun& run) {
  const int m = f->magIndex;
  // The index is tested before it is used, and the array accesses further down rely on this test.
  if (m < 0 || m >= kSysMags || f->zeroGageValid[m] != 1) {
    if (!run.overrideAllowed) {
      ftpZeroGageVerdict v;
      v.kind = ftpZeroGageVerdict::kRefused;
      v.text = messageText(kMsgZgRequired);
      return v;
    }
    if (!run.autoSequence && run.warn) run.warn(run.context, " Zero Gage data is needed. ");
    return {};
  }
  const bool extended = run.rampIndex >= 999;
  // Adding 0.5 before the cut rounds a positive length, 99.6 to 100, so that it can be compared
  // exactly with the stored integer.
  const int32_t scanLen = extended ? int32_t(run.extScanLen + 0.5) : run.rampScanLen;
  if (int(extended) != int(f->zeroGageExtScan[m])) return refuse(messageText(kMsgZgExtScan));
  if (scanLen != f->zeroGageScanLen[m]) {
    char text[256];
    std::snprintf(text, sizeof text, messageText(kMsgZgScanLen), int(scanLen), int(f->zeroGageScanLen[m]));
    return refuse(text);
  }
  if ((run.setupFlags & 2) && !f->zeroGageBothSides[m]) {
    ftpZeroGageVerdict v;
    v.kind = ftpZeroGageVerdict::kRefused;
    v.text = std::string(messageText(kMsgZgSides)) + "\n" + messageText(kMsgZgRequired);
    return v;
  }
  if (f->zeroGagePeriod > 0 && run.now > f->zeroGageTime[m] + f->zeroGagePeriod) {
    std::string days, rest;
    ftp_zero_gage_period_parts(f->zeroGagePeriod, &days, &rest);
    char text[256];
    std::snprintf(text, sizeof text, messageText(kMsgZgAge), days.c_str(), rest.c_str());
    // A kGoOn from doubt() must not return here, since the temperature still has to be checked.
    ftpZeroGageVerdict v = doubt(text, run);
    if (v.kind != ftpZeroGageVerdict::kGoOn) return v;
  }
  if (run.hasTempController && f->zeroGageTemp[m] > 0 && f->tempPeriod > 0 && run.now > f->tempReadTime + f->tempPeriod) {
    double celsius = 0;
    // On an error the old reading and its time stay as they were, so the next call tries again.
    if (int err = run.readTemperature ? run.readTemperature(run.context, &celsius) : 0) {
      ftpZeroGageVerdict v;
      v.kind = ftpZeroGageVerdict::kLibraryError;
      v.err = err;
      return v;
    }
    f->tempReading = celsius;
    f->tempReadTime = run.now;
    if (f->logFile[0]) {
      char date[20] = "", time[20] = "", line[96];
      formatLogTime(time_t(run.now), date, time, nullptr);
      std::snprintf(line, sizeof line, "# TEMPERATURE %s %s %.2f\n", date, time, f->tempReading);
      (void)u_log_to_file(f->logFile, line, f->logLimit1, f->logLimit2);
    }
    if (std::fabs(f->tempReading - f->zeroGageTemp[m]) > f->tempThreshold) return doubt(messageText(kMsgZgTemp), run);
  }
  return {};
}
