/*
 * Converts between K-field lines and the record of parts, characteristics and values. One table,
 * searched by K number, gives the slot, kind and bound through which the setters, the writer and
 * the reader reach a characteristic's fields. Reading cuts the bytes into a flat list of fields,
 * then a Reader applies them in order, carrying the current part, the common characteristic and a
 * half-built value along. The writer omits certain fields that equal the common characteristic's,
 * and the reader restores them by copying that characteristic into each new one. Values are owned
 * by their characteristic and linked from its part, so both lists must change together.
 */
#include "files/qdas/qdas_file.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/hooks.h"
#include "files/text_io.h"

namespace qdas_file_local {

// Decides which array of a qdasChar holds the field: Text uses text[], the other three use num[].
// Int and UInt16 are stored as doubles too, and clamp_kind keeps them whole and in range.
enum class Kind : uint8_t { Text, Int, UInt16, Real };

struct CharField {
  int k;
  Kind kind;
  size_t capacity;  // texts
  double initial;   // numbers
};

// An entry's position is its slot in qdasChar::text and qdasChar::num. The rest of the code finds
// slots by K number, so a new entry needs kQdasCharFieldCount raised with it but no fixed
// position.
constexpr CharField kCharFields[kQdasCharFieldCount] = {
    {2001, Kind::Text, 20, 0},          {2002, Kind::Text, 80, 0},          {2004, Kind::Int, 0, 0},
    {2010, Kind::Int, 0, 10},           {2022, Kind::UInt16, 0, 15},        {2101, Kind::Real, 0, kQdasNoValue},
    {2110, Kind::Real, 0, kQdasNoValue}, {2111, Kind::Real, 0, kQdasNoValue}, {2112, Kind::Real, 0, kQdasNoValue},
    {2113, Kind::Real, 0, kQdasNoValue}, {2120, Kind::Int, 0, 0},           {2121, Kind::Int, 0, 0},
    {2142, Kind::Text, 40, 0},          {2202, Kind::Int, 0, 0},            {2205, Kind::UInt16, 0, 0},
    {2211, Kind::Text, 20, 0},          {2212, Kind::Text, 40, 0},          {2213, Kind::Real, 0, kQdasNoValue},
    {2220, Kind::UInt16, 0, 0},         {2221, Kind::UInt16, 0, 0},         {2222, Kind::UInt16, 0, 0},
    {2303, Kind::Text, 40, 0},          {2401, Kind::Text, 40, 0},          {2402, Kind::Text, 80, 0},
    {2404, Kind::Real, 0, kQdasNoValue}, {2406, Kind::Text, 40, 0},          {2410, Kind::Text, 40, 0},
    {2411, Kind::Text, 10, 0},          {2890, Kind::Text, 50, 0},          {2891, Kind::Text, 1, 0},
    {2892, Kind::Text, 255, 0}};

// Runs parallel to kQdasPartFields: entry i bounds the text of part field i, so K1002 in slot 1 is
// cut to 80. Change both arrays together.
constexpr size_t kPartCapacity[kQdasPartTextCount] = {30, 80, 20, 20, 40, 40, 40, 40};
constexpr int kGageStudy = 30;

// Returns -1 for a K number outside the table. Callers that pass a K number from outside test for
// it before indexing; the header writer passes literals from the table and doesn't.
int slot_of(int k) {
  for (int i = 0; i < kQdasCharFieldCount; ++i)
    if (kCharFields[i].k == k) return i;
  return -1;
}

int part_slot(int k) {
  for (int i = 0; i < kQdasPartTextCount; ++i)
    if (kQdasPartFields[i] == k) return i;
  return -1;
}

int attr_slot(int k) {
  for (int i = 0; i < kQdasAttrCount; ++i)
    if (kQdasAttrFields[i] == k) return i;
  return -1;
}

// An exact comparison is enough, because "no value" is stored as this very constant and is not the
// result of arithmetic.
bool has_value(double v) { return v != kQdasNoValue; }

bool non_blank(const std::string& s) { return s.find_first_not_of(" \t") != std::string::npos; }

// What goes into a line: a control character would end it or start another field.
std::string clean(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return out;
}

// Drops the fraction toward zero, then limits to the range of the kind: for UInt16, 15.9 becomes
// 15, 70000 becomes 65535 and -3 becomes 0. The later casts to unsigned and int in the writer rely
// on this range. Real passes through unchanged.
double clamp_kind(Kind kind, double v) {
  if (kind == Kind::UInt16) return std::clamp(std::trunc(v), 0.0, 65535.0);
  if (kind == Kind::Int) return std::clamp(std::trunc(v), -2147483648.0, 2147483647.0);
  return v;
}

// The part's links go first, while the pointers can still be compared with their owners; clearing
// ch->values destroys the values, and links left behind would dangle.
void free_values(qdasChar* ch) {
  if (ch->part)
    for (auto& v : ch->values) {
      auto& list = ch->part->values;
      list.erase(std::remove(list.begin(), list.end(), v.get()), list.end());
    }
  ch->values.clear();
}

// The one place where a value enters the record. It overwrites v->ch, so a copy taken from another
// characteristic can be passed as it is. The link into the part's list is made only if the
// characteristic is attached, so attach before adding values.
qdasValue* add_value_record(qdasChar* ch, std::unique_ptr<qdasValue> v) {
  v->ch = ch;
  qdasValue* raw = v.get();
  ch->values.push_back(std::move(v));
  if (ch->part) ch->part->values.push_back(raw);
  return raw;
}

}  // namespace qdas_file_local

const int kQdasAttrFields[kQdasAttrCount] = {5, 6, 7, 8, 9, 10, 12, 20};
const int kQdasPartFields[kQdasPartTextCount] = {1001, 1002, 1003, 1004, 1005, 1100, 1101, 1344};

// Returns a reference, hence the static empty string for unknown K numbers. For a numeric field
// the result is an empty string, since its value lives in num.
const std::string& qdasChar::textOf(int k) const {
  static const std::string none;
  const int i = qdas_file_local::slot_of(k);
  return i >= 0 ? text[i] : none;
}

// An unset Real field gives kQdasNoValue, not 0, so callers test has_value before calculating with
// it.
double qdasChar::numberOf(int k) const {
  const int i = qdas_file_local::slot_of(k);
  return i >= 0 ? num[i] : 0;
}

// ---- records

int qd_new_file(qdasFile** out) {
  auto* f = new (std::nothrow) qdasFile;
  if (!f) return ERR_NO_MEM;
  // A new record starts with one empty part, so front() is not null and the first part fields read
  // have a place to go.
  f->parts.push_back(std::make_unique<qdasPart>());
  *out = f;
  return 0;
}

void qd_free_file(qdasFile** file) {
  if (!file) return;
  delete *file;
  *file = nullptr;
}

// The caller owns the result until qd_attach_char hands it to a part. The number stays kQdasNoChar
// and has to be set before attaching.
int qd_new_char(qdasChar** out) {
  auto* c = new (std::nothrow) qdasChar;
  if (!c) return ERR_NO_MEM;
  for (int i = 0; i < kQdasCharFieldCount; ++i) c->num[i] = qdas_file_local::kCharFields[i].initial;
  *out = c;
  return 0;
}

// Takes ownership, so a characteristic may be attached once only. The number decides the place: 0
// goes to the front, which makes the writer emit the common fields before those of the
// characteristics they apply to.
void qd_attach_char(qdasPart* part, qdasChar* ch) {
  if (!part || !ch) return;
  ch->part = part;
  if (ch->number == 0)
    part->chars.insert(part->chars.begin(), std::unique_ptr<qdasChar>(ch));
  else
    part->chars.push_back(std::unique_ptr<qdasChar>(ch));
}

// Searches the newest part first, so if a number occurs in two parts the newer one wins. Number 0
// finds a common characteristic; kQdasNoChar finds nothing, although unnumbered characteristics
// carry it.
qdasChar* qd_find_char(qdasFile* file, uint16_t number) {
  if (!file || number == kQdasNoChar) return nullptr;
  for (auto p = file->parts.rbegin(); p != file->parts.rend(); ++p)
    for (auto& c : (*p)->chars)
      if (c->number == number) return c.get();
  return nullptr;
}

// An empty path is refused up front: otherwise it would match the first characteristic that has no
// K2892 text.
qdasChar* qd_find_char_by_path(qdasFile* file, const char* path) {
  if (!file || !path || !*path) return nullptr;
  for (auto p = file->parts.rbegin(); p != file->parts.rend(); ++p)
    for (auto& c : (*p)->chars)
      if (c->textOf(2892) == path) return c.get();
  return nullptr;
}

void qd_char_set_text(qdasChar* ch, int k, const char* text) {
  const int i = qdas_file_local::slot_of(k);
  if (!ch || i < 0) return;
  const std::string t = text ? text : "";
  if (qdas_file_local::kCharFields[i].kind != qdas_file_local::Kind::Text) {
    // strtod follows the numeric locale; under one with a decimal comma, "1.5" would be read as 1.
    CNumericLocale numbers;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // Only the leading number counts, so "12 mm" stores 12. Text without a number, or one that is
    // infinite or NaN, leaves the earlier value in place.
    if (end != t.c_str() && std::isfinite(v)) ch->num[i] = clamp_kind(qdas_file_local::kCharFields[i].kind, v);
    return;
  }
  ch->text[i] = t.substr(0, qdas_file_local::kCharFields[i].capacity);
  // K2890 and K2891 follow from K2892, so they are set here and the reader skips them when they
  // come from a file.
  if (k == 2892) {
    const bool set = !ch->text[i].empty();
    ch->text[qdas_file_local::slot_of(2890)] = set ? "Result Path" : "";
    ch->text[qdas_file_local::slot_of(2891)] = set ? "A" : "";
  }
}

// Ignores Text and Real fields. A value out of range is clamped, not refused: 70000 in a UInt16
// field is stored as 65535.
void qd_char_set_int(qdasChar* ch, int k, long value) {
  const int i = qdas_file_local::slot_of(k);
  if (ch && i >= 0 && (qdas_file_local::kCharFields[i].kind == qdas_file_local::Kind::Int || qdas_file_local::kCharFields[i].kind == qdas_file_local::Kind::UInt16))
    ch->num[i] = clamp_kind(qdas_file_local::kCharFields[i].kind, double(value));
}

// Accepts Real fields only, without clamping. Passing kQdasNoValue marks the field as unset again.
void qd_char_set_real(qdasChar* ch, int k, double value) {
  const int i = qdas_file_local::slot_of(k);
  if (ch && i >= 0 && qdas_file_local::kCharFields[i].kind == qdas_file_local::Kind::Real) ch->num[i] = value;
}

// Reaches the common characteristic as well, so characteristics the reader creates later from it
// inherit the text.
void qd_set_text_all(qdasFile* file, int k, const char* text) {
  for (auto& p : file->parts)
    for (auto& c : p->chars) qd_char_set_text(c.get(), k, text);
}

void qd_set_int_all(qdasFile* file, int k, long value) {
  for (auto& p : file->parts)
    for (auto& c : p->chars) qd_char_set_int(c.get(), k, value);
}

void qd_part_set_text(qdasPart* part, int k, const char* text) {
  const int i = qdas_file_local::part_slot(k);
  if (part && i >= 0) part->text[i] = std::string(text ? text : "").substr(0, qdas_file_local::kPartCapacity[i]);
}

bool qd_part_has_text(const qdasPart* part, int k) {
  const int i = qdas_file_local::part_slot(k);
  return part && i >= 0 && !part->text[i].empty();
}

// First step of a mark and sweep: clear the flags, let the caller set used on what the report
// still needs, then call qd_prune_chars. The header writer looks at the same flag.
void qd_clear_used_flags(qdasFile* file) {
  for (auto& p : file->parts)
    for (auto& c : p->chars) c->used = false;
}

// Removes unmarked characteristics from each part, the common one included if it isn't marked.
void qd_prune_chars(qdasFile* file) {
  for (auto& p : file->parts) {
    // Must run before the erase below, which destroys the characteristics and their values while
    // the part's list would still point at them.
    for (auto& c : p->chars)
      if (!c->used) qdas_file_local::free_values(c.get());
    p->chars.erase(std::remove_if(p->chars.begin(), p->chars.end(), [](const auto& c) { return !c->used; }),
                   p->chars.end());
  }
}

// ---- writing

namespace qdas_file_local {

// The common characteristic is written but not counted, since it stands for no measured result.
bool counted(const qdasChar& c) { return c.number != 0 && c.number != kQdasNoChar && c.used; }

// Looks in this part only. In a part without a common characteristic the result is null, and
// differs then lets every field through.
qdasChar* common_of(const qdasPart& p) {
  for (auto& c : p.chars)
    if (c->number == 0) return c.get();
  return nullptr;
}

class HeaderWriter {
 public:
  explicit HeaderWriter(FILE* f) : f_(f) {}
  int write(qdasFile* file) {
    file->count = 0;
    // The total stands on the first line, ahead of the parts, so it takes a pass of its own.
    for (auto& p : file->parts)
      for (auto& c : p->chars)
        if (counted(*c)) ++file->count;
    std::fprintf(f_, "K%04d %d\n", 100, int(file->count));
    for (auto& p : file->parts)
      if (int err = part(*p)) return err;
    return 0;
  }

 private:
  int part(const qdasPart& p) {
    for (int i = 0; i < kQdasPartTextCount; ++i) {
      const std::string& t = p.text[i];
      // Slots 0 and 1, K1001 and K1002, are required and end the header with an error when blank;
      // the other part texts are just left out.
      if (!non_blank(t)) {
        if (i == 0) return ERR_QDAS_MISSING_PART_NUMBER;
        if (i == 1) return ERR_QDAS_MISSING_PART_DESC;
        continue;
      }
      std::fprintf(f_, "K%04d %s\n", kQdasPartFields[i], clean(t).c_str());
    }
    const bool any = std::any_of(p.chars.begin(), p.chars.end(), [](const auto& c) { return counted(*c); });
    if (!any) {
      // A part without counted characteristics ends here with a bare K0999 line, even if it has a
      // common one.
      std::fprintf(f_, "K%04d\n", 999);
      return 0;
    }
    const qdasChar* common = common_of(p);
    for (auto& c : p.chars) {
      // The common characteristic passes this test when it is used. It is handed null as its own
      // reference, since compared with itself it would lose all its shared fields.
      if (c->number == kQdasNoChar || !c->used) continue;
      if (int err = characteristic(*c, c.get() == common ? nullptr : common)) return err;
    }
    return 0;
  }
  // True if the field has to be written for this characteristic. An equal field may be omitted
  // because the reader copies the common characteristic's fields into each one it creates.
  bool differs(const qdasChar& c, const qdasChar* common, int k) const {
    if (!common) return true;
    const int i = slot_of(k);
    return kCharFields[i].kind == Kind::Text ? c.text[i] != common->text[i] : c.num[i] != common->num[i];
  }
  void text(const qdasChar& c, int k) { std::fprintf(f_, "K%04d/%u %s\n", k, unsigned(c.number), clean(c.textOf(k)).c_str()); }
  void integer(const qdasChar& c, int k) {
    const double v = c.numberOf(k);
    if (kCharFields[slot_of(k)].kind == Kind::UInt16)
      std::fprintf(f_, "K%04d/%u %u\n", k, unsigned(c.number), unsigned(v));
    else
      std::fprintf(f_, "K%04d/%u %d\n", k, unsigned(c.number), int(v));
  }
  // The characteristic's own K2022 gives the decimals: with 3, the value 1.23456 is written as
  // 1.235.
  void real(const qdasChar& c, int k, double v) {
    std::fprintf(f_, "K%04d/%u %.*lf\n", k, unsigned(c.number), int(c.numberOf(2022)), v);
  }
  void textIfSet(const qdasChar& c, const qdasChar* common, int k) {
    if (non_blank(c.textOf(k)) && differs(c, common, k)) text(c, k);
  }
  // One side of the tolerance: the smaller of the limit and nominal + allowance when both are set.
  void side(const qdasChar& c, int limitK, int allowanceK) {
    const double nominal = c.numberOf(2101), limit = c.numberOf(limitK), allowance = c.numberOf(allowanceK);
    double l;
    if (has_value(limit) && has_value(allowance))
      l = std::min(limit, nominal + allowance);
    else if (has_value(limit))
      l = limit;
    else if (has_value(allowance))
      l = nominal + allowance;
    else
      return;
    real(c, limitK, l);
    real(c, allowanceK, has_value(limit) ? l - nominal : allowance);
  }
  // Number, description, decimals, tolerance, K2120 and K2121 belong to one characteristic and are
  // written without comparison; the common one skips them. The rest is written only where it
  // differs from the common one, and K2205 and K2220 to K2222 only in a gage study.
  int characteristic(const qdasChar& c, const qdasChar* common) {
    const bool gage = c.numberOf(2010) == kGageStudy;
    if (c.number != 0) {
      if (!non_blank(c.textOf(2001))) return ERR_QDAS_MISSING_RESULT_NUMBER;
      text(c, 2001);
      if (!non_blank(c.textOf(2002))) return ERR_QDAS_MISSING_RESULT_DESC;
      text(c, 2002);
    }
    if (differs(c, common, 2004)) integer(c, 2004);
    if (c.number != 0) {
      integer(c, 2022);
      // Without a nominal value no allowance can be calculated, so the limits are written as they
      // stand and K2112 and K2113 are left out.
      if (!has_value(c.numberOf(2101))) {
        if (has_value(c.numberOf(2110))) real(c, 2110, c.numberOf(2110));
        if (has_value(c.numberOf(2111))) real(c, 2111, c.numberOf(2111));
      } else {
        real(c, 2101, c.numberOf(2101));
        side(c, 2110, 2112);
        side(c, 2111, 2113);
      }
      integer(c, 2120);
      integer(c, 2121);
    }
    textIfSet(c, common, 2142);
    if (c.numberOf(2202) != 0 && differs(c, common, 2202)) integer(c, 2202);
    if (gage && differs(c, common, 2205)) integer(c, 2205);
    textIfSet(c, common, 2211);
    textIfSet(c, common, 2212);
    if (has_value(c.numberOf(2213)) && differs(c, common, 2213)) real(c, 2213, c.numberOf(2213));
    for (int k : {2220, 2221, 2222})
      if (gage && differs(c, common, k)) integer(c, k);
    for (int k : {2303, 2401, 2402}) textIfSet(c, common, k);
    if (has_value(c.numberOf(2404)) && differs(c, common, 2404)) real(c, 2404, c.numberOf(2404));
    for (int k : {2406, 2410, 2411, 2890, 2891, 2892}) textIfSet(c, common, k);
    return 0;
  }
  FILE* f_;
};

}  // namespace qdas_file_local

int qd_write_header(FILE* f, qdasFile* file) {
  if (!f || !file) return ERR_FILE_IO;
  CNumericLocale numbers;
  return qdas_file_local::HeaderWriter(f).write(file);
}

// Goes through the parts from the newest back, and within a part from the oldest value on. Each
// value gives one line per non-empty text, all under the same index, by which valueField puts them
// together again.
int qd_write_values(FILE* f, qdasFile* file) {
  if (!f || !file) return ERR_FILE_IO;
  CNumericLocale numbers;
  for (auto p = file->parts.rbegin(); p != file->parts.rend(); ++p)
    for (const qdasValue* v : (*p)->values) {
      if (v->index.empty()) continue;
      const std::string index = qdas_file_local::clean(v->index);
      auto line = [&](int k, const std::string& t) { std::fprintf(f, "K%04d/%s %s\n", k, index.c_str(), qdas_file_local::clean(t).c_str()); };
      if (!v->value.empty()) line(1, v->value);
      if (!v->attribute.empty()) line(2, v->attribute);
      if (!v->date.empty()) line(4, v->date);
      for (int i = 0; i < kQdasAttrCount; ++i)
        if (!v->attrs.text[i].empty()) line(kQdasAttrFields[i], v->attrs.text[i]);
    }
  // The stream keeps its error flag, so one test at the end covers all the lines printed above.
  return std::ferror(f) ? ERR_FILE_IO : 0;
}

int qd_add_value(int format, qdasChar* ch, double value, time_t t, unsigned partNumber, unsigned trialNumber,
                 unsigned referenceNumber, const qdasValueAttrs* attrs) {
  // The common characteristic and unnumbered ones take no values; this counts as success, not as
  // an error.
  if (!ch || ch->number == 0 || ch->number == kQdasNoChar) return 0;
  CNumericLocale numbers;
  auto v = std::unique_ptr<qdasValue>(new (std::nothrow) qdasValue);
  if (!v) return ERR_NO_MEM;
  char buf[128];
  // For characteristic 3, reference 5 gives "3/0/0/1/1/5" in the first format, part 2 and trial 1
  // give "3/0/2/1" in the second, and otherwise the index is "3". All begin with the number, which
  // leading_number takes out again.
  if (format == kQdasGageType1)
    std::snprintf(buf, sizeof buf, "%u/0/0/1/1/%u", unsigned(ch->number), referenceNumber);
  else if (format == kQdasGageType3)
    std::snprintf(buf, sizeof buf, "%u/0/%u/%u", unsigned(ch->number), partNumber, trialNumber);
  else
    std::snprintf(buf, sizeof buf, "%d", int(ch->number));
  v->index = buf;
  if (qdas_file_local::has_value(value)) {
    std::snprintf(buf, sizeof buf, "%.*lf", int(ch->numberOf(2022)), value);
    v->value = buf;
  } else {
    // A missing measurement is still recorded with its time: the value text stays empty and
    // attribute 255 takes its place.
    v->attribute = "255";
  }
  struct tm local {};
  localtime_r(&t, &local);
  // struct tm counts months from 0 and years from 1900, hence the two additions.
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d/%02d:%02d:%02d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900,
                local.tm_hour, local.tm_min, local.tm_sec);
  v->date = buf;
  if (attrs) v->attrs = *attrs;
  qdas_file_local::add_value_record(ch, std::move(v));
  return 0;
}

// ---- reading

namespace qdas_file_local {

// One parsed field. The defaults match no table entry and no characteristic, so an incomplete line
// is ignored when applied.
struct Field {
  int k = 65535;
  uint16_t number = kQdasNoChar;
  std::string index, text;
};

// Cuts a text read from a file to a bound, saying so in the log.
void bound(std::string* s, size_t max, int k) {
  if (s->size() <= max) return;
  tb_printf("qd_read_field: the text of K%04d is longer than %zu characters and is cut\n", k, max);
  s->resize(max);
}

// "3/0/2/1" gives 3. A text that doesn't start with a digit gives kQdasNoChar, and so does a
// number of 65535 or more, because the sum is held at that bound at each digit.
uint16_t leading_number(const std::string& s) {
  unsigned long n = 0;
  size_t i = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) n = std::min(n * 10 + unsigned(s[i] - '0'), 65535ul);
  return i ? uint16_t(n) : kQdasNoChar;
}

// Every field of the bytes, in order. Each call starts at a line start with no remembered field.
std::vector<Field> parse_fields(const std::string& bytes) {
  std::vector<Field> fields;
  size_t at = 0;
  const size_t n = bytes.size();
  auto line_end = [&](size_t i) { return i >= n || bytes[i] == '\r' || bytes[i] == '\n'; };
  // Takes up to two end characters, so CR LF counts as one line end. LF LF is taken as one as
  // well, which loses nothing, as an empty line holds no field.
  auto skip_line_end = [&](size_t i) {
    if (i < n && (bytes[i] == '\r' || bytes[i] == '\n')) {
      ++i;
      if (i < n && (bytes[i] == '\r' || bytes[i] == '\n')) ++i;
    }
    return i;
  };
  while (at < n) {
    while (at < n && bytes[at] == ' ') ++at;
    if (at >= n) break;
    // A line that doesn't start with K is skipped as a whole.
    if (bytes[at] != 'K' && bytes[at] != 'k') {
      while (!line_end(at)) ++at;
      at = skip_line_end(at);
      continue;
    }
    ++at;
    Field f;
    long k = 0;
    bool digits = false;
    while (at < n && bytes[at] >= '0' && bytes[at] <= '9') {
      // Capped at each digit so that a long row of digits can't overflow; 65535 is no known field.
      k = std::min(k * 10 + (bytes[at] - '0'), 65535l);
      ++at;
      digits = true;
    }
    f.k = digits ? int(k) : 65535;
    if (at < n && bytes[at] == '/') {
      ++at;
      while (!line_end(at) && bytes[at] != ' ') f.index.push_back(bytes[at++]);
      f.number = leading_number(f.index);
    } else {
      // A field without "/" belongs to characteristic 1. Part fields come this way too, but their
      // number isn't used.
      f.index = "1";
      f.number = 1;
    }
    bound(&f.index, kQdasValueTextMax, f.k);
    for (;;) {
      while (!line_end(at) && bytes[at] == ' ') ++at;
      std::string text;
      while (!line_end(at) && bytes[at] != 0x0F) text.push_back(bytes[at++]);
      bound(&text, kQdasFieldTextMax, f.k);
      f.text = text;
      fields.push_back(f);
      if (at < n && bytes[at] == 0x0F) {
        // The compact form: the next characteristic's field follows on the same line.
        ++at;
        // "K0001/3 1.5", 0x0F, "1.6" gives 1.5 for characteristic 3 and 1.6 for 4. The new index
        // is the bare number, without a study position. At the upper end the number stays at
        // kQdasNoChar instead of wrapping to 0, the common characteristic.
        f.number = f.number >= kQdasNoChar - 1 ? kQdasNoChar : uint16_t(f.number + 1);
        f.index = std::to_string(f.number);
        continue;
      }
      break;
    }
    at = skip_line_end(at);
  }
  return fields;
}

bool read_all(FILE* f, std::string* out) {
  char buf[8192];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, got);
  // fread returns 0 both at the end and on failure; only the error flag tells them apart.
  return !std::ferror(f);
}

bool is_part_field(int k) { return part_slot(k) >= 0; }
bool is_char_field(int k) { return slot_of(k) >= 0 && k != 2890 && k != 2891; }
bool is_value_field(int k) { return k == 1 || k == 2 || k == 4 || attr_slot(k) >= 0; }

// Applies fields to a record in file order. Part fields select the part, characteristic fields
// fill or create characteristics in it, and value fields gather in pending_ until complete()
// stores them.
class Reader {
 public:
  explicit Reader(qdasFile* file) : file_(file) {
    part_ = file->front();
    common_ = qd_find_char(file, 0);
    // A record without a common characteristic gets one here, as charField copies from it. If that
    // fails, common_ stays null and apply() returns before changing anything.
    if (!common_ && qd_new_char(&common_) == 0) {
      common_->number = 0;
      qd_attach_char(part_, common_);
    }
  }
  int apply(const std::vector<Field>& fields) {
    if (!common_) return ERR_NO_MEM;
    for (const Field& f : fields) {
      if (is_part_field(f.k))
        partField(f);
      else if (is_char_field(f.k))
        charField(f);
      else if (is_value_field(f.k))
        valueField(f);
    }
    // No further field follows to close the last value, so it is stored here.
    complete();
    // A resolution below one digit of a characteristic shown without decimals is one.
    for (auto& p : file_->parts)
      for (auto& c : p->chars)
        if (c->numberOf(2022) == 0 && has_value(c->numberOf(2404)) && c->numberOf(2404) < 1)
          qd_char_set_real(c.get(), 2404, 1);
    return 0;
  }

 private:
  // A new part starts when characteristic fields came since the last part field, or when this text
  // is already filled: K1001, K1002, K1001 makes two parts. In a continued record whose newest
  // part has the text, the file's field therefore opens a new part and doesn't overwrite the old
  // one.
  void partField(const Field& f) {
    if (charSinceParts_ || qd_part_has_text(part_, f.k)) {
      file_->parts.push_back(std::make_unique<qdasPart>());
      part_ = file_->front();
    }
    charSinceParts_ = false;
    qd_part_set_text(part_, f.k, f.text.c_str());
  }
  void charField(const Field& f) {
    charSinceParts_ = true;
    if (f.number == 0) {
      // Covers the characteristics that exist already, the common one among them; those created
      // later get the text through the copy below.
      for (auto& p : file_->parts)
        for (auto& c : p->chars) qd_char_set_text(c.get(), f.k, f.text.c_str());
      return;
    }
    if (f.number == kQdasNoChar) return;
    qdasChar* c = qd_find_char(file_, f.number);
    if (!c) {
      if (qd_new_char(&c) != 0) return;
      for (int i = 0; i < kQdasCharFieldCount; ++i) {
        c->text[i] = common_->text[i];
        c->num[i] = common_->num[i];
      }
      // Set before attaching, since qd_attach_char chooses the place by number. The used flag
      // stays false: reading alone doesn't get a characteristic into the next header.
      c->number = f.number;
      qd_attach_char(part_, c);
    }
    qd_char_set_text(c, f.k, f.text.c_str());
  }
  std::string* place(int k) {
    if (k == 1) return &pending_.value;
    if (k == 2) return &pending_.attribute;
    if (k == 4) return &pending_.date;
    return &pending_.attrs.text[attr_slot(k)];
  }
  void valueField(const Field& f) {
    // A value ends when the index changes or when its field is already filled. K0001/1, K0004/1,
    // K0001/1 is thus two values of characteristic 1, the second without a date.
    if (pendingOpen_ && (f.index != pending_.index || !place(f.k)->empty())) complete();
    if (!pendingOpen_) {
      pending_ = qdasValue();
      pending_.index = f.index;
      pendingNumber_ = f.number;
      pendingOpen_ = true;
    }
    std::string t = f.text;
    bound(&t, kQdasValueTextMax, f.k);
    *place(f.k) = t;
  }
  // Stores the gathered value if it has a value, attribute or date and its characteristic exists;
  // otherwise it is dropped. Closing twice does no harm, as the open flag is cleared first.
  void complete() {
    if (!pendingOpen_) return;
    pendingOpen_ = false;
    if (pendingNumber_ == 0 || pendingNumber_ == kQdasNoChar || pending_.index.empty()) return;
    if (pending_.value.empty() && pending_.attribute.empty() && pending_.date.empty()) return;
    if (qdasChar* c = qd_find_char(file_, pendingNumber_))
      add_value_record(c, std::make_unique<qdasValue>(pending_));
  }

  qdasFile* file_;
  qdasPart* part_ = nullptr;
  qdasChar* common_ = nullptr;
  bool charSinceParts_ = false;
  qdasValue pending_;
  uint16_t pendingNumber_ = kQdasNoChar;
  bool pendingOpen_ = false;
};

int read_fields(FILE* f, std::vector<Field>* fields) {
  if (!f) return ERR_FILE_IO;
  std::string bytes;
  if (!read_all(f, &bytes)) return ERR_FILE_IO;
  *fields = parse_fields(bytes);
  return 0;
}

// The part lists hold plain links, so they are emptied together with the owning lists. The
// characteristics and their fields stay.
void drop_values(qdasFile* file) {
  for (auto& p : file->parts) {
    p->values.clear();
    for (auto& c : p->chars) c->values.clear();
  }
}

}  // namespace qdas_file_local

int qd_read_file(FILE* f, qdasFile** file, int intoExisting) {
  if (!file || (intoExisting && !*file)) return ERR_QDAS_HEADER_DOES_NOT_EXIST;
  CNumericLocale numbers;
  std::vector<qdas_file_local::Field> fields;
  // Reading and parsing finish before any record is touched, so an unreadable file leaves the old
  // one as it was.
  if (int err = read_fields(f, &fields)) return err;
  if (intoExisting) return qdas_file_local::Reader(*file).apply(fields);
  qdasFile* fresh = nullptr;
  if (int err = qd_new_file(&fresh)) return err;
  if (int err = qdas_file_local::Reader(fresh).apply(fields)) {
    qd_free_file(&fresh);
    return err;
  }
  qd_free_file(file);
  *file = fresh;
  return 0;
}

int qd_read_values(FILE* f, qdasFile** file) {
  if (!file || !*file) return ERR_QDAS_HEADER_DOES_NOT_EXIST;
  CNumericLocale numbers;
  std::vector<qdas_file_local::Field> fields;
  if (int err = read_fields(f, &fields)) return err;
  // Comes after the file has been read, so a read error keeps the old values. Characteristics
  // stay, because the new values are matched to them by number.
  qdas_file_local::drop_values(*file);
  return qdas_file_local::Reader(*file).apply(fields);
}

int qd_read_header(FILE* f, qdasFile** file) {
  if (!file) return ERR_QDAS_HEADER_DOES_NOT_EXIST;
  qdasFile* fresh = nullptr;
  if (int err = qd_read_file(f, &fresh, 0)) return err;
  // Any values in the header file are dropped; the ones kept come from the old record alone.
  qdas_file_local::drop_values(fresh);
  if (qdasFile* old = *file) {
    for (auto& p : old->parts)
      for (qdasValue* v : p->values)
        if (qdasChar* c = qd_find_char_by_path(fresh, v->ch->textOf(2892).c_str())) {
          // A copy is needed, since the old record still owns the original and is freed below.
          auto copy = std::make_unique<qdasValue>(*v);
          qdas_file_local::add_value_record(c, std::move(copy));
        }
    qd_free_file(file);
  }
  *file = fresh;
  return 0;
}
