/*
 * Turns plotted vectors into text and delivers it to a named file or to a print callback. The
 * export entry first asks whether a complete point exists and checks the labels, then has the
 * whole text built in memory, so an overlong row fails before a file is touched. Layout, column
 * width and decimals are settled once and shared by heads and data cells. With a path the text
 * goes through the file replacer; without one it goes to a temporary file that lives until the
 * callback returns. Failures come back as message text, success as an empty string.
 */
#include "views/plots/profile_plot_export.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/fs/replacing_file.h"
#include "model/startup/error_text.h"

namespace {

constexpr float kNone = D2PlotDC::kNoValue;
constexpr size_t kLineMax = 4094;

// Exact comparison works because the marker is stored unchanged; a NaN counts as a value here.
bool has_value(float v) { return v != kNone; }

// A width of 0 switches off padding in the "%*" conversions, so the delimited layouts share format
// strings with the aligned one.
struct Format {
  int width;
  const char* sep;
  int xDecimals, yDecimals;
};

Format format_of(const ProfileExport& e) {
  static const char* const seps[3] = {"  ", ",", "\t"};
  // An unknown layout falls back to aligned columns, and compose leaves such a layout unquoted to
  // match.
  const int layout = e.layout >= 0 && e.layout <= 2 ? e.layout : 0;
  // An xPrec of 2 gives 3 decimals. The clamp matters because printf takes a negative "*"
  // precision as omitted and would write 6 decimals.
  return {layout == 0 ? 20 : 0, seps[layout], std::max(0, e.tenXDecimals ? 10 : e.xPrec + 1),
          std::max(0, e.yPrec + 1)};
}

// printf into a string.
template <typename... A>
std::string fmt(const char* f, A... a) {
  // The first call only measures; a formatting error gives a negative count and so an empty
  // string.
  const int n = std::snprintf(nullptr, 0, f, a...);
  std::string s(size_t(n > 0 ? n : 0), '\0');
  if (n > 0) std::snprintf(s.data(), s.size() + 1, f, a...);
  return s;
}

// The whole text, or false with the message when a row grows too long.
bool compose(const ProfileExport& e, bool header, std::string* out, std::string* message) {
  // Text is appended to out as it is made, so after a false return out holds a partial text that
  // the caller must drop.
  const Format f = format_of(e);
  const bool quoted = e.layout == 1 || e.layout == 2;
  std::string& t = *out;
  if (header) {
    t += fmt(quoted ? "\"%s\"\n" : "%s\n", e.appTitle);
    t += fmt(quoted ? "\"%s Data\"\n" : "%s Data\n", e.plotTitle);
  }
  const CurveCltn& curves = *e.curves;
  // This style writes the first vector alone and drops points lacking either value; NO_DATA
  // appears only in the side-by-side style.
  if (e.singleVector) {
    if (header)
      t += fmt(quoted ? "\"%*s\"%s\"%*s\"\n" : "%*s%s%*s\n", f.width, e.xLabel, f.sep, f.width, e.yLabel);
    if (curves.empty()) return true;
    const flt_pnt2_ary& v = curves[0];
    for (int32_t i = 0; i < v.count; ++i)
      if (has_value(v.items[i].x) && has_value(v.items[i].y))
        t += fmt("%*.*f%s%*.*f\n", f.width, f.xDecimals, double(v.items[i].x), f.sep, f.width, f.yDecimals,
                 double(v.items[i].y));
    return true;
  }
  if (header) {
    for (size_t j = 0; j < curves.size(); ++j) {
      const std::string xh = fmt("%s #%u", e.xLabel, unsigned(j + 1)), yh = fmt("%s #%u", e.yLabel, unsigned(j + 1));
      // In the quoted layouts the last head has no trailing separator: its format has one
      // conversion fewer, and printf ignores the surplus argument.
      const bool last = j + 1 == curves.size();
      if (!quoted)
        t += fmt("%*s%s%*s%s", f.width, xh.c_str(), f.sep, f.width, yh.c_str(), f.sep);
      else
        t += fmt(last ? "\"%*s\"%s\"%*s\"" : "\"%*s\"%s\"%*s\"%s", f.width, xh.c_str(), f.sep, f.width, yh.c_str(),
                 f.sep);
    }
  }
  t += "\n";
  int32_t rows = 0;
  // The longest vector sets the row count; shorter ones are filled with blank cells so later
  // columns keep their place.
  for (const flt_pnt2_ary& v : curves) rows = std::max(rows, v.count);
  const bool tabs = e.layout == 2;
  for (int32_t i = 0; i < rows; ++i) {
    std::string row;
    for (const flt_pnt2_ary& v : curves) {
      const bool in = i < v.count;
      const bool hx = in && has_value(v.items[i].x), hy = in && has_value(v.items[i].y);
      const double x = in ? v.items[i].x : 0, y = in ? v.items[i].y : 0;
      std::string cell;
      if (hx && hy)
        cell = fmt("%*.*f%s%*.*f%s", f.width, f.xDecimals, x, f.sep, f.width, f.yDecimals, y, f.sep);
      else if (hx)
        cell = tabs ? fmt("%*.*f%s%s%s", f.width, f.xDecimals, x, f.sep, "NO_DATA  ", f.sep)
                    : fmt("%*.*f%s%*s%s", f.width, f.xDecimals, x, f.sep, f.width, "NO_DATA", f.sep);
      else if (hy)
        cell = tabs ? fmt("%s%s%*.*f%s", "NO_DATA  ", f.sep, f.width, f.yDecimals, y, f.sep)
                    : fmt("%*s%s%*.*f%s", f.width, "NO_DATA", f.sep, f.width, f.yDecimals, y, f.sep);
      else
        cell = fmt("%*s%s%*s%s", f.width, "      ", f.sep, f.width, "         ", f.sep);
      // Tested before appending. An aligned cell normally takes 20+2+20+2 = 44 characters, so 93
      // vectors make 4092 and pass, while a 94th makes 4136 and fails.
      if (row.size() + cell.size() >= kLineMax) {
        *message = "Too many slices to output.";
        return false;
      }
      row += cell;
    }
    // Each cell ends in a separator, so the newline overwrites its last character instead of
    // leaving an empty column at the end.
    if (!row.empty()) row.back() = '\n';
    t += row;
  }
  return true;
}

// Writes the text to a new file made from the template (its last six characters XXXXXX); the
// name is left in tmpl. 0 or errno.
int write_new_file(char* tmpl, const std::string& text) {
  const int fd = mkstemp(tmpl);
  if (fd < 0) return errno;
  FILE* f = fdopen(fd, "w");
  if (!f) {
    // errno is saved first because close and remove may change it; the descriptor is still owned
    // here when fdopen fails.
    const int err = errno;
    close(fd);
    std::remove(tmpl);
    return err;
  }
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  const int err = ok ? 0 : errno ? errno : EIO;
  // Buffered bytes may reach the disk only in fclose, so its result counts as well; a failure
  // first seen there is reported as EIO.
  if (std::fclose(f) != 0 || !ok) {
    std::remove(tmpl);
    return err ? err : EIO;
  }
  return 0;
}

}  // namespace

int32_t profile_export_has_data(const ProfileExport& e) {
  if (!e.valid || !e.curves) return 0;
  const size_t n = e.singleVector ? std::min<size_t>(1, e.curves->size()) : e.curves->size();
  for (size_t j = 0; j < n; ++j) {
    const flt_pnt2_ary& v = (*e.curves)[j];
    for (int32_t i = 0; i < v.count; ++i)
      if (has_value(v.items[i].x) && has_value(v.items[i].y)) return 1;
  }
  return 0;
}

std::string profile_export(const ProfileExport& e, const char* path, bool header,
                           const std::function<int(const char* file)>& print) {
  if (!profile_export_has_data(e)) return " There is no data to print. ";
  // Labels of up to 79 characters pass; a null label is refused before strlen could read it.
  if (!e.xLabel || !e.yLabel || std::strlen(e.xLabel) > 79 || std::strlen(e.yLabel) >= 80)
    return " Error. Invalid Parameter. ";
  std::string text, message;
  // Nothing is written when the text cannot be made: no half file is left anywhere.
  if (!compose(e, header, &text, &message)) return message;
  if (path && *path) {
    // Through the file replacer: a failed save leaves the old file, a new file gets the mode a
    // plain fopen would give it and a replaced one keeps its own.
    ReplacingFile out;
    if (out.open(path) != 0) return file_error_text(out.error());
    if (std::fwrite(text.data(), 1, text.size(), out.file()) != text.size()) {
      // Keep errno before abandon, which may overwrite it.
      const int err = errno ? errno : EIO;
      out.abandon();
      return file_error_text(err);
    }
    if (out.commit() != 0) return file_error_text(out.error());
    return "";
  }
  const char* dir = std::getenv("TMPDIR");
  std::string tmpl = std::string(dir && *dir ? dir : "/tmp") + "/TS.XXXXXX";
  if (int err = write_new_file(tmpl.data(), text)) return file_error_text(err);
  const int err = print ? print(tmpl.c_str()) : 0;
  // The file goes as soon as print returns, so print must be finished with it by then. Without a
  // callback the result counts as success.
  std::remove(tmpl.c_str());
  return err ? errorNumToText(err) : "";
}
