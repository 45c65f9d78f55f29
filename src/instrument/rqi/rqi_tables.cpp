/*
 * Loads the interferometer's optical part tables and combines the selected parts into one
 * ray-transfer matrix. The loaders parse grid files into one process-wide record, and the lookups
 * go through rqi_load_config_data, which does the work once and afterwards repeats its stored
 * result. The names and offsets kept in one-line files are read afresh at each request, so a
 * changed selection takes effect without reloading the tables. system_matrix joins both: it
 * resolves names, checks that the apertures fit, inserts adapters and multiplies the matrices in
 * order from the mainframe to the sphere.
 */
#include "instrument/rqi/rqi_tables.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/fs/replacing_file.h"
#include "core/fs/config_dirs.h"
#include "core/fs/whole_file.h"
#include "core/hooks.h"
#include "core/text/string_util.h"
#include "files/string_grid.h"

tb_printf_fn rqi_table_printf = nullptr;

namespace {

// The printer of a line of the tables' loading: which file or row failed and why.
tb_printf_fn table_note() { return rqi_table_printf ? rqi_table_printf : tb_printf; }

// With its terminator a name of 30 characters just fills the 31-byte name field of rqiTransSphere,
// the smallest of the records' name fields.
constexpr int kNameChars = 30;
// Two quotes around 509 characters make 511, the longest line the reader's buffer takes, so a
// quoted text can be read back whole.
constexpr size_t kOneLineMax = 511, kQuotedMax = 509;
// In millimetres. It absorbs rounded table entries, such as 101.5 for 4 inches (101.6), yet still
// tells 25 mm from 1 inch (25.4).
constexpr double kApertureTolerance = 0.1;
constexpr double kFourInch = 4 * 25.4, kSixInch = 6 * 25.4, kTwentyFiveMm = 25;

// `loaded` means that a load was attempted, not that it succeeded; `result` holds its outcome, and
// the two belong together.
struct Tables {
  std::vector<rqiMainframe> mainframes;
  std::vector<rqiTransSphere> spheres;
  std::vector<rqiApertCvtr> converters, adapters;
  std::string dir;
  bool loaded = false;
  int result = 0;
};
Tables& tables() {
  static Tables t;
  return t;
}

std::string rqi_path(const char* file) { return tables().dir + "/" + file; }

std::string trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\n");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\n") - b + 1);
}

// The whole text has to be a number: "12.5" passes, "12.5mm" and "12.5 " do not, though strtod
// skips leading blanks. *v may be written even when the answer is false, so callers must test the
// result first.
bool number(const std::string& text, double* v) {
  if (text.empty()) return false;
  char* end = nullptr;
  *v = std::strtod(text.c_str(), &end);
  return end != text.c_str() && *end == 0;
}

void copy_name(char* to, size_t room, const std::string& from) {
  std::snprintf(to, room, "%.*s", kNameChars, from.c_str());
}

bool near(double a, double b) { return std::fabs(a - b) <= kApertureTolerance; }

// The grid reading and shape checks every loader shares.
int read_table(const char* fn, const char* path, bool sparse_ok, int min_columns, stringGrid* grid) {
  char msg[kStringGridMessageRoom];
  if (int e = df_read_string_grid_file(path, ",", grid, msg, sizeof msg)) {
    table_note()("%s: df_read_string_grid_file: %s: %s", fn, tb_err_name(e), msg);
    return e;
  }
  // The converter and mainframe loaders index the first cell of a row directly and therefore
  // refuse sparse grids. The sphere loader accepts them, because its alias lines have one cell,
  // and checks the length of each row itself.
  if (!sparse_ok && grid->sparse) {
    table_note()("%s: string grid is sparse\n", fn);
    return ERR_INVALID_CONFIG_FILE;
  }
  if (grid->columns < min_columns) {
    table_note()("%s: string grid contains fewer than %d columns\n", fn, min_columns);
    return ERR_INVALID_CONFIG_FILE;
  }
  return 0;
}

// Cell `col` (from 0) of data row `row` as a number; a missing cell counts as an invalid one.
int cell_number(const char* fn, const stringGrid& g, size_t row, size_t col, bool trim, double* v) {
  // The missing cell becomes an empty string, which number() refuses, so short rows end in the
  // same message as misspelt numbers. The message shows the cell untrimmed and counts rows and
  // columns from 1.
  const std::string text = col < g.rows[row].size() ? g.rows[row][col] : std::string();
  if (number(trim ? trimmed(text) : text, v)) return 0;
  table_note()("%s: string grid contains an invalid number \"%s\" at row=%d, col=%d\n", fn, text.c_str(),
            int(row) + 1, int(col) + 1);
  return ERR_INVALID_CONFIG_FILE;
}

// The common ending of a loader: its lines on failure, the table released.
template <typename T>
int finish(const char* fn, const char* path, int err, bool content, std::vector<T>* table) {
  if (!err) return 0;
  // `content` is false when read_table failed, since that has already printed its own reason.
  if (content) table_note()("%s: error in string grid data read from file \"%s\"\n", fn, path);
  table_note()("%s: %s\n", fn, tb_err_name(err));
  // Rows read before the bad one go too, so a failed loader leaves an empty table and not a
  // partial one.
  table->clear();
  return err;
}

int matrix(const char* fn, const stringGrid& g, size_t row, size_t first, double* m) {
  for (size_t k = 0; k < 4; ++k)
    if (int e = cell_number(fn, g, row, first + k, true, &m[k])) return e;
  return 0;
}

// Shared by the converter and adapter tables, whose rows have the same layout: name, input
// aperture, output aperture, then A, B, C, D. Row 0 is skipped, and the first bad cell ends the
// loop through `e`.
int load_converters(const char* fn, const char* path, std::vector<rqiApertCvtr>* table) {
  table->clear();
  stringGrid g;
  int e = read_table(fn, path, false, 5, &g);
  if (e) return finish(fn, path, e, false, table);
  for (size_t r = 1; !e && r < g.rows.size(); ++r) {
    rqiApertCvtr c{};
    copy_name(c.name, sizeof c.name, g.rows[r][0]);
    double m[4] = {};
    if (!(e = cell_number(fn, g, r, 1, false, &c.in_aperture)) && !(e = cell_number(fn, g, r, 2, false, &c.out_aperture)) &&
        !(e = matrix(fn, g, r, 3, m)))
      c.a = m[0], c.b = m[1], c.c = m[2], c.d = m[3], table->push_back(c);
  }
  return finish(fn, path, e, true, table);
}

// *value is written only after every check has passed, so the caller's number survives a failure.
// With `positive` set, zero is refused as well as negative values.
int read_offset(const char* fn, const char* file, const char* what, bool positive, double* value) {
  const std::string path = rqi_path(file);
  std::string text;
  if (int e = u_read_one_line_file(path.c_str(), &text)) {
    table_note()("%s: error reading config file \"%s\"\n", fn, path.c_str());
    return e;
  }
  double v = 0;
  if (!number(trimmed(text), &v)) {
    table_note()("%s: error reading %s offset from file \"%s\"\n", fn, what, path.c_str());
    return ERR_INVALID_CONFIG_FILE;
  }
  if (positive && v <= 0) {
    table_note()("%s: invalid %s offset %g mm read from file \"%s\"\n", fn, what, v, path.c_str());
    return ERR_INVALID_CONFIG_FILE;
  }
  *value = v;
  return 0;
}

int read_selection(const char* fn, const char* file, std::string* name) {
  const std::string path = rqi_path(file);
  const int e = u_read_one_line_file(path.c_str(), name);
  if (e) tb_printf("%s: error reading config file \"%s\"\n", fn, path.c_str());
  return e;
}

int save_selection(const char* fn, const char* file, const char* name) {
  const std::string path = rqi_path(file);
  const int e = u_write_one_line_file(name, path.c_str());
  if (e) tb_printf("%s: error writing config file \"%s\"\n", fn, path.c_str());
  return e;
}

// The public getters and savers of the one-line files call this themselves, because they can run
// before the tables are loaded and the path would otherwise be empty. Without a configuration
// directory the path falls back to "./rqi".
void set_dir() {
  const char* top = tb_get_config_dir();
  tables().dir = std::string(top ? top : ".") + "/rqi";
}

bool regular_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// S := S x M for a 2 x 2 matrix (A, B; C, D).
void times(double s[4], double a, double b, double c, double d) {
  // The product is completed in r before s is overwritten, because both elements of a row of s are
  // needed for both results of that row.
  const double r[4] = {s[0] * a + s[1] * c, s[0] * b + s[1] * d, s[2] * a + s[3] * c, s[2] * b + s[3] * d};
  for (int k = 0; k < 4; ++k) s[k] = r[k];
}

// The adapter names are fixed in system_matrix, so a table lacking one makes the combinations that
// need it fail with ERR_MISSING_CONFIG_DATA. In that case s is left as it was.
int times_adapter(double s[4], const char* name) {
  for (const rqiApertCvtr& a : tables().adapters)
    if (strxcmp(a.name, name) == 0) return times(s, a.a, a.b, a.c, a.d), 0;
  return ERR_MISSING_CONFIG_DATA;
}

bool given(const char* name) { return name && *name; }

// Resolves each part, a given name taking precedence over the saved one, then picks the chain of
// matrices by comparing apertures. "NONE" is a valid converter and means a direct mount, but as a
// sphere it is an error, since there is no system without one. abcd and out are written only on
// success.
int system_matrix(const char* converter, const char* sphere, double abcd[4], rqiTransSphere* out) {
  if (int e = rqi_load_config_data()) return e;
  std::string name;
  if (int e = rqi_get_mainframe_name(&name)) return e;
  rqiMainframe m{};
  if (int e = rqi_find_mainframe(name.c_str(), &m)) return e;
  double d = 0;
  if (int e = rqi_get_receptacle_offset(&d)) return e;
  std::string cvtr = given(converter) ? converter : "";
  if (!given(converter))
    if (int e = rqi_get_apert_cvtr_name(&cvtr)) return e;
  const bool with_cvtr = strxcmp(cvtr.c_str(), "NONE") != 0;
  rqiApertCvtr v{};
  if (with_cvtr)
    if (int e = rqi_find_apert_cvtr(cvtr.c_str(), &v)) return e;
  std::string sph = given(sphere) ? sphere : "";
  if (!given(sphere))
    if (int e = rqi_get_trans_sphere_name(&sph)) return e;
  if (strxcmp(sph.c_str(), "NONE") == 0) return ERR_NO_TRANS_SPHERE_SELECTED;
  rqiTransSphere t{};
  if (int e = rqi_find_trans_sphere(sph.c_str(), &t)) return e;
  // The mainframe matrix times a free path of length d, the receptacle offset, which changes just
  // B and D. For example 1, 0, 0, 1 with d = 10 becomes 1, 10, 0, 1.
  double s[4] = {m.a, m.a * d + m.b, m.c, m.c * d + m.d};
  const bool four = near(m.aperture, kFourInch), six = near(m.aperture, kSixInch);
  int e = 0;
  if (with_cvtr) {
    // True when a converter from 4 inch to 25 mm carries a 25 mm sphere, the pairing that needs an
    // extra adapter behind the converter.
    const bool to_25 = near(v.in_aperture, kFourInch) && near(v.out_aperture, kTwentyFiveMm) &&
                       near(t.aperture, kTwentyFiveMm);
    if (four && to_25) {
      times(s, v.a, v.b, v.c, v.d);
      e = times_adapter(s, "25 mm 2 pin to FD");
    } else if (six && to_25) {
      // The 6 inch mainframe is first brought down to the converter's 4 inch input. Matrix
      // products do not commute, so the order here has to follow the order of the parts.
      if (!(e = times_adapter(s, "6 to 4 inch"))) {
        times(s, v.a, v.b, v.c, v.d);
        e = times_adapter(s, "25 mm 2 pin to FD");
      }
    } else if (!near(v.in_aperture, m.aperture)) {
      // Where no adapter is inserted the apertures must meet directly: a 152.4 mm mainframe with a
      // converter taking 101.6 mm but delivering something other than 25 mm ends here.
      e = ERR_APERT_CVTR_MISMATCHED_MAINFRAME;
    } else if (!near(t.aperture, v.out_aperture)) {
      e = ERR_TRANS_SPHERE_MISMATCHED_APERT_CVTR;
    } else {
      times(s, v.a, v.b, v.c, v.d);
    }
  } else if (four && near(t.aperture, kTwentyFiveMm)) {
    e = times_adapter(s, "4 inch to 25 mm");
  } else if (six && near(t.aperture, kFourInch)) {
    e = times_adapter(s, "6 to 4 inch");
  } else if (!near(t.aperture, m.aperture)) {
    e = ERR_TRANS_SPHERE_MISMATCHED_MAINFRAME;
  }
  if (e) return e;
  times(s, t.a, t.b, t.c, t.d);
  for (int k = 0; k < 4; ++k) abcd[k] = s[k];
  if (out) *out = t;
  return 0;
}

}  // namespace

// Needs at least eight columns and reads the first six: name, aperture, A, B, C, D. Row 0 is
// skipped.
int rqi_load_mainframe_table_from_file(const char* path) {
  static const char* const fn = "rqi_load_mainframe_table_from_file";
  std::vector<rqiMainframe>& table = tables().mainframes;
  table.clear();
  stringGrid g;
  int e = read_table(fn, path, false, 8, &g);
  if (e) return finish(fn, path, e, false, &table);
  for (size_t r = 1; !e && r < g.rows.size(); ++r) {
    rqiMainframe m{};
    copy_name(m.name, sizeof m.name, g.rows[r][0]);
    double x[4] = {};
    if (!(e = cell_number(fn, g, r, 1, false, &m.aperture)) && !(e = matrix(fn, g, r, 2, x)))
      m.a = x[0], m.b = x[1], m.c = x[2], m.d = x[3], table.push_back(m);
  }
  return finish(fn, path, e, true, &table);
}

// Reads full lines (name, aperture, A to D, reference distance) and alias lines that hold just a
// name. The order of the lines matters, because an alias takes its optics from the line above it.
int rqi_load_trans_sphere_table_from_file(const char* path) {
  static const char* const fn = "rqi_load_trans_sphere_table_from_file";
  std::vector<rqiTransSphere>& table = tables().spheres;
  table.clear();
  stringGrid g;
  int e = read_table(fn, path, true, 5, &g);
  if (e) return finish(fn, path, e, false, &table);
  for (size_t r = 1; !e && r < g.rows.size(); ++r) {
    const size_t cells = g.rows[r].size();
    rqiTransSphere t{};
    copy_name(t.name, sizeof t.name, cells ? g.rows[r][0] : std::string());
    if (cells == 1) {
      if (table.empty()) {
        table_note()("%s: string grid contains only one column at row=%d\n", fn, int(r) + 1);
        e = ERR_INVALID_CONFIG_FILE;
        break;
      }
      // The line above may itself be an alias; it already holds copied optics, so a run of aliases
      // all end up with those of the full line. The copy is finished before push_back, which may
      // move the vector and invalidate this reference.
      const rqiTransSphere& above = table.back();
      t.aperture = above.aperture, t.a = above.a, t.b = above.b, t.c = above.c, t.d = above.d;
      t.ref_distance = above.ref_distance;
      t.full_line = 0;
      table.push_back(t);
      continue;
    }
    // Seven cells make a full line: a line of five or six lacks its reference distance.
    if (cells < 7) {
      table_note()("%s: string grid contains invalid number of columns (%d) at row=%d\n", fn, int(cells), int(r) + 1);
      e = ERR_INVALID_CONFIG_FILE;
      break;
    }
    double m[4] = {};
    if (!(e = cell_number(fn, g, r, 1, false, &t.aperture)) && !(e = matrix(fn, g, r, 2, m)) &&
        !(e = cell_number(fn, g, r, 6, true, &t.ref_distance))) {
      t.a = m[0], t.b = m[1], t.c = m[2], t.d = m[3];
      t.full_line = 1;
      table.push_back(t);
    }
  }
  return finish(fn, path, e, true, &table);
}

int rqi_load_apert_cvtr_table_from_file(const char* path) {
  return load_converters("rqi_load_apert_cvtr_table_from_file", path, &tables().converters);
}

int rqi_load_accy_adapt_table_from_file(const char* path) {
  return load_converters("rqi_load_accy_adapt_table_from_file", path, &tables().adapters);
}

// Also clears the stored directory and load result; records handed out earlier are copies and stay
// usable.
void rqi_forget_config_data() { tables() = Tables{}; }

int rqi_load_config_data() {
  static const char* const fn = "rqi_load_config_data";
  Tables& t = tables();
  // A remembered failure is returned here as well, without touching the files again.
  if (t.loaded) return t.result;
  int e = 0;
  const char* top = tb_get_config_dir();
  struct stat st;
  if (!top || stat(top, &st) != 0 || !S_ISDIR(st.st_mode)) {
    table_note()("%s: cannot access top-level config dir\n", fn);
    e = ERR_RQI_CONFIG_DATA;
  }
  if (!e) {
    set_dir();
    const std::string second = rqi_path("TransSphereTable2.csv");
    // TransSphereTable2.csv takes precedence when it exists; the two files are not merged.
    const std::string sphere = regular_file(second) ? second : rqi_path("TransSphereTable.csv");
    std::string name;
    double v = 0;
    // The last three reads discard their values and serve as checks, so a missing mainframe name
    // or a bad offset fails the whole load. Those getters do not call this function, so there is
    // no recursion.
    if ((e = rqi_load_mainframe_table_from_file(rqi_path("MainframeTable.csv").c_str())) ||
        (e = rqi_load_trans_sphere_table_from_file(sphere.c_str())) ||
        (e = rqi_load_apert_cvtr_table_from_file(rqi_path("ApertCvtrTable.csv").c_str())) ||
        (e = rqi_load_accy_adapt_table_from_file(rqi_path("AccyAdaptTable.csv").c_str())) ||
        (e = rqi_get_mainframe_name(&name)) || (e = rqi_get_receptacle_offset(&v)) || (e = rqi_get_focus_offset(&v)))
      (void)0;
  }
  if (e) {
    // One bad file empties all four tables, and whatever the cause the caller sees a single code;
    // the particular reason is in the lines printed before.
    t.mainframes.clear(), t.spheres.clear(), t.converters.clear(), t.adapters.clear();
    e = ERR_RQI_CONFIG_DATA;
    table_note()("%s: %s\n", fn, tb_err_name(e));
  }
  t.loaded = true;
  t.result = e;
  return e;
}

int rqi_get_mainframe_name(std::string* name) {
  set_dir();
  return read_selection("rqi_get_mainframe_name", "Mainframe.txt", name);
}
int rqi_get_trans_sphere_name(std::string* name) {
  set_dir();
  return read_selection("rqi_get_trans_sphere_name", "TransSphere.txt", name);
}
int rqi_get_apert_cvtr_name(std::string* name) {
  set_dir();
  return read_selection("rqi_get_apert_cvtr_name", "ApertCvtr.txt", name);
}
int rqi_save_trans_sphere_name(const char* name) {
  set_dir();
  return save_selection("rqi_save_trans_sphere_name", "TransSphere.txt", name);
}
int rqi_save_apert_cvtr_name(const char* name) {
  set_dir();
  return save_selection("rqi_save_apert_cvtr_name", "ApertCvtr.txt", name);
}

int rqi_get_receptacle_offset(double* offset) {
  set_dir();
  return read_offset("rqi_get_receptacle_offset", "ReceptacleOffset.txt", "receptacle", true, offset);
}

int rqi_get_focus_offset(double* offset) {
  set_dir();
  return read_offset("rqi_get_focus_offset", "FocusOffset.txt", "focus", false, offset);
}

// Of rows with equal names the first wins, here and in the other lookups. *out is untouched when
// nothing is found.
int rqi_find_mainframe(const char* name, rqiMainframe* out) {
  if (int e = rqi_load_config_data()) return e;
  for (const rqiMainframe& m : tables().mainframes)
    if (strxcmp(m.name, name) == 0) return *out = m, 0;
  return ERR_MISSING_CONFIG_DATA;
}

int rqi_find_trans_sphere(const char* name, rqiTransSphere* out) {
  if (int e = rqi_load_config_data()) return e;
  for (const rqiTransSphere& t : tables().spheres)
    if (strxcmp(t.name, name) == 0) return *out = t, 0;
  return ERR_MISSING_CONFIG_DATA;
}

int rqi_find_apert_cvtr(const char* name, rqiApertCvtr* out) {
  if (int e = rqi_load_config_data()) return e;
  for (const rqiApertCvtr& c : tables().converters)
    if (strxcmp(c.name, name) == 0) return *out = c, 0;
  return ERR_MISSING_CONFIG_DATA;
}

int rqi_get_trans_sphere_primary_name(const char* name, std::string* primary) {
  if (int e = rqi_load_config_data()) return e;
  const std::vector<rqiTransSphere>& s = tables().spheres;
  for (size_t k = 0; k < s.size(); ++k) {
    if (strxcmp(s[k].name, name) != 0) continue;
    // Walks up from the match to the nearest full line: with a full line at 0 and aliases at 1 and
    // 2, a name found at 2 steps to 1 and then 0. The check after the loop covers arriving at row
    // 0 without having met one.
    size_t full = k;
    while (full > 0 && !s[full].full_line) --full;
    if (!s[full].full_line) return ERR_MISSING_CONFIG_DATA;
    return *primary = s[full].name, 0;
  }
  return ERR_MISSING_CONFIG_DATA;
}

int rqi_get_trans_sphere_names(std::vector<std::string>* names) {
  names->clear();
  if (int e = rqi_load_config_data()) return e;
  // Aliases are left out, so a sphere with several names is offered once. An empty list is
  // reported as an error, not as success.
  for (const rqiTransSphere& t : tables().spheres)
    if (t.full_line) names->push_back(t.name);
  return names->empty() ? ERR_MISSING_CONFIG_DATA : 0;
}

int rqi_get_apert_cvtr_names(std::vector<std::string>* names) {
  names->clear();
  if (int e = rqi_load_config_data()) return e;
  for (const rqiApertCvtr& c : tables().converters) names->push_back(c.name);
  return names->empty() ? ERR_MISSING_CONFIG_DATA : 0;
}

int rqi_system_focus_info(const char* converter, const char* sphere, double abcd[4], rqiTransSphere* out) {
  const int e = system_matrix(converter, sphere, abcd, out);
  if (e) tb_printf("%s: %d\n", "rqi_get_system_focus_info", e);
  return e;
}

int u_read_one_line_file(const char* path, std::string* text) {
  text->clear();
  std::FILE* f = u_fopen_reading(path, kSettingsFileLimit);
  if (!f) return ERR_CANT_OPEN_FILE;
  char line[kOneLineMax + 1];
  const bool got = std::fgets(line, sizeof line, f) != nullptr;
  std::fclose(f);
  // An empty file is an error, whereas a file whose first line is blank succeeds with an empty
  // text.
  if (!got) return ERR_CANT_READ_FILE;
  line[std::strcspn(line, "\r")] = 0;
  line[std::strcspn(line, "\n")] = 0;
  std::string s = line;
  if (!s.empty() && s[0] == '"') {
    s.erase(0, 1);
    // Cuts from the last quote on, so text after the closing quote is dropped and quotes inside
    // the name survive.
    const size_t last = s.rfind('"');
    if (last != std::string::npos) s.erase(last);
  }
  *text = s;
  return 0;
}

int u_write_one_line_file(const char* text, const char* path) {
  const std::string t = text ? text : "";
  std::string out = t;
  // The quotes keep outer blanks visible as part of the name: " A" is stored as "\" A\"" and comes
  // back with its blank. The cut to 509 characters applies to quoted texts alone.
  if (!t.empty() && (t.front() == ' ' || t.back() == ' ')) out = "\"" + t.substr(0, kQuotedMax) + "\"";
  // Through the file replacer, as every whole-file save: a failed save keeps the old selection.
  int why = 0;
  const int err = u_replace_file_bytes(path, out.data(), out.size(), &why);
  if (err) tb_printf("Cannot write \"%s\": %s\n", path, std::strerror(why));
  return err;
}
