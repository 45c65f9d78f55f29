/*
 * Gives the cells their abort flag, a rate-limited event drain, and texts for message and error
 * numbers.
 */
#include "model/cells/startup_stand_ins.h"

#include <cstdio>
#include <ctime>

#include "core/errors.h"
#include "core/hooks.h"

int32_t userAbortFlag = 0;

namespace {
time_t g_last_flush = 0;

struct Message {
  int32_t n;
  const char* text;
};

// Searched from the front by messageText, so the order matters only if a number were entered
// twice.
constexpr Message kMessages[] = {
    {249, " Cannot save multiple data to single file in format other than binary. "},
    {476, " Feature is not implemented. "},
    {584, " A horizontal slice through the world origin contains no valid data. "},
    {585, " A horizontal slice through the world origin does not intersect the data map. "},
    {614, " Internal error "},
    {662, " Invalid sag grid width. "},
    {791, " There is no data to export. "},
    {794, " There is no data to save. "},
    {916, " Processing aborted. "},
    {1146, " Unsupported data format. "},
    {1166, " A vertical slice through the world origin contains no valid data. "},
    {1167, " A vertical slice through the world origin does not intersect the data map. "},
};
}  // namespace

void flushEventsIfDue() {
  time_t now = time(nullptr);
  // Whole seconds are compared: after a drain at 10, a call at 11 does nothing and one at 12
  // drains.
  if (now - g_last_flush > 1) {
    // Set before the drain, so a nested call made during it returns at once.
    g_last_flush = now;
    if (tb_flush_events) tb_flush_events();
  }
}

const char* messageText(int32_t n) {
  for (const Message& m : kMessages)
    if (m.n == n) return m.text;
  return " Internal error ";
}

const char* errorNumToMessage(int32_t err) {
  // One buffer per thread: the next call on the same thread overwrites the text, so copy it to
  // keep it.
  static thread_local char buf[160];
  snprintf(buf, sizeof buf, " Library error %d (%s). ", err, tb_err_name(err));
  return buf;
}

void programVersion(int16_t* major, int16_t* minor, int16_t* fix) {
  *major = 1;
  *minor = 0;
  *fix = 0;
}
