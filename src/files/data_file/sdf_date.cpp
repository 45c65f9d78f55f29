// The dates of SDF files: free-form date words in, 12-digit dates out, and back.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "files/data_file/sdf_file.h"

namespace {

// Upper case because df_parse_date_text folds its text before name_index compares it. The index
// counts from 0, so parse_word adds 1: "MAR" has index 2 and becomes month 3.
const char* const kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                 "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
const char* const kMonthsLong[12] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",
                                     "MAY",     "JUNE",     "JULY",      "AUGUST",
                                     "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
// The spelling df_sdf_date_to_text prints; the parser does not use this table.
const char* const kMonthsC[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kDays[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
const char* const kDaysLong[7] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY",
                                  "THURSDAY", "FRIDAY", "SATURDAY"};

// Only a whole word matches, in its short or its long form: "SEP" and "SEPTEMBER" both give 8,
// "SEPT" gives -1.
int name_index(const char* word, const char* const* short_names, const char* const* long_names,
               int n) {
  for (int i = 0; i < n; ++i)
    if (std::strcmp(word, short_names[i]) == 0 || std::strcmp(word, long_names[i]) == 0) return i;
  return -1;
}

// Up to three numbers of a word separated by any of the separators; answers how many.
int numbers_of(const char* word, const char* separators, int out[3]) {
  int n = 0;
  const char* p = word;
  while (n < 3) {
    // atoi stops at the separator by itself, so the word need not be cut. An empty field counts as
    // 0.
    out[n++] = std::atoi(p);
    p = std::strpbrk(p, separators);
    if (!p) break;
    ++p;
  }
  return n;
}

// Gathers what the words of one text give. The parts persist from word to word, and -1 marks a
// part not yet found.
struct DateParts {
  int year = -1, month = -1, day = -1, weekday = -1, hour = -1, minute = -1, second = -1;
};

// Classifies one upper-case word by its first letter, its separators or its length. The order of
// the words matters: "3:15 PM" gives hour 15, while a "PM" ahead of the time finds no hour and is
// ignored.
void parse_word(const char* w, DateParts& d) {
  size_t len = std::strlen(w);
  int nums[3];
  if (std::isalpha(static_cast<unsigned char>(w[0]))) {
    int m = name_index(w, kMonths, kMonthsLong, 12);
    if (m >= 0) {
      d.month = m + 1;
      return;
    }
    int wd = name_index(w, kDays, kDaysLong, 7);
    if (wd >= 0)
      d.weekday = wd + 1;
    else if (std::strcmp(w, "PM") == 0 && d.hour >= 0)
      d.hour += 12;
  } else if (std::strchr(w, ':')) {
    int n = numbers_of(w, ":", nums);
    d.hour = nums[0];
    if (n > 1) d.minute = nums[1];
    if (n > 2) d.second = nums[2];
  } else if (std::strpbrk(w, "/\\")) {
    int n = numbers_of(w, "/\\", nums);
    d.month = nums[0];
    if (n > 1) d.day = nums[1];
    if (n > 2) {
      d.year = nums[2];
      // Two-digit years pivot at 80: 85 becomes 1985 and 24 becomes 2024.
      if (d.year < 100) d.year += d.year >= 80 ? 1900 : 2000;
    }
  } else if (len > 2) {
    // A longer number counts only with four characters; "123" is passed over.
    if (len == 4) d.year = std::atoi(w);
  } else {
    int n = std::atoi(w);
    // The first short number below 32 is the day and the next one the year, so "5 24" gives day 5
    // of 2024.
    if (d.day < 0) {
      if (n >= 32)
        d.year = n <= 80 ? 2000 + n : 1900 + n;
      else
        d.day = n;
    } else {
      d.year = n < 80 ? 2000 + n : 1900 + n;
    }
  }
}

}  // namespace

void df_parse_date_text(const char* text, int* year, int* month, int* day, int* weekday,
                        int* hour, int* minute, int* second) {
  DateParts d;
  char copy[256];
  // strtok_r writes into the text it splits, hence the copy. Text beyond 255 characters is
  // dropped, and null acts as an empty text.
  std::snprintf(copy, sizeof copy, "%s", text ? text : "");
  for (char* p = copy; *p; ++p) *p = char(std::toupper(static_cast<unsigned char>(*p)));
  char* save = nullptr;
  for (char* w = strtok_r(copy, " \t", &save); w; w = strtok_r(nullptr, " \t", &save))
    parse_word(w, d);
  if (year) *year = d.year;
  if (month) *month = d.month;
  if (day) *day = d.day;
  if (weekday) *weekday = d.weekday;
  if (hour) *hour = d.hour;
  if (minute) *minute = d.minute;
  if (second) *second = d.second;
}

// For example, "Mar 05 14:30:00 2024" becomes "050320241430"; the seconds are lost.
char* df_sdf_date(const char* date, char* buffer) {
  int year, month, day, hour, minute;
  bool empty = !date || !date[0];
  if (empty) {
    std::time_t now = std::time(nullptr);
    std::tm t;
    localtime_r(&now, &t);
    year = t.tm_year + 1900;
    month = t.tm_mon + 1;
    day = t.tm_mday;
    hour = t.tm_hour;
    minute = t.tm_min;
  } else {
    df_parse_date_text(date, &year, &month, &day, nullptr, &hour, &minute, nullptr);
  }
  std::snprintf(buffer, 40, "%02d%02d%04d%02d%02d", day, month, year, hour, minute);
  return buffer;
}

// The reverse of df_sdf_date: "050320241430" gives "Mar 05 14:30:00 2024", which is 20 characters,
// followed by 9 blanks.
const char* df_sdf_date_to_text(const char* date12) {
  thread_local char text[30];
  std::memset(text, ' ', 29);
  text[29] = 0;
  if (!date12 || std::strlen(date12) != 12) return text;
  auto part = [&](int at, int n) {
    // Five zeroed bytes keep the longest part, the four-digit year, terminated for atoi.
    char digits[5] = {};
    std::memcpy(digits, date12 + at, size_t(n));
    return std::atoi(digits);
  };
  int day = part(0, 2), month = part(2, 2), year = part(4, 4), hour = part(8, 2), minute = part(10, 2);
  const char* name = month >= 1 && month <= 12 ? kMonthsC[month - 1] : "???";
  char out[64];
  int n = std::snprintf(out, sizeof out, "%s %02d %02d:%02d:00 %d", name, day, hour, minute, year);
  // The terminator of out is not copied, so the blanks behind the date survive, and the limit of
  // 29 leaves the final zero in place.
  std::memcpy(text, out, size_t(n < 29 ? n : 29));
  return text;
}
