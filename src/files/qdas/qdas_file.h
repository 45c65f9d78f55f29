// Q-DAS transfer files (the AQDEF text format read by statistics software): an in-memory record of
// one report (parts, their characteristics and the measured values), the writer of the header
// and value lines, and the reader that loads such files back so that a report can be continued.
// The library knows nothing of cells or windows; the Q-DAS report fills the record and decides
// which files are written.
//
// Every line is one K-field: "K", a four-digit field number, for characteristic and value fields
// "/" and an index, a blank and the field's text. Part fields are K1xxx, characteristic fields
// K2xxx (index 0: the common characteristic, whose fields apply to every characteristic), value
// fields K0xxx (index: the characteristic number, with the study position in gage studies).
//
// The writer ends lines with "\n"; callers writing files for other systems pass a CrLfStream. The
// reader takes CR LF, LF or CR line ends and the compact form in which 0x0F separates the values
// of consecutive characteristics on one line. Numbers are written and read in the "C" locale.
// Texts are written with every control character replaced by a blank, so that a text from a cell
// cannot end its line or start another field. Each read starts afresh at a line start.
//
// Ownership: the file owns its parts, a part its characteristics, a characteristic its values;
// a part's value list only links them. Main thread only.
#pragma once
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

constexpr uint16_t kQdasNoChar = 65535;
// The largest double: no value.
constexpr double kQdasNoValue = 1.7976931348623157e308;
// Longest texts the reader keeps (longer ones are cut, and the log says so).
constexpr size_t kQdasFieldTextMax = 1023, kQdasValueTextMax = 127;

// Study formats of qd_add_value.
constexpr int kQdasGageType1 = 1, kQdasGageType3 = 3;

// Value attributes K0005, K0006, K0007, K0008, K0009, K0010, K0012, K0020, in this order.
constexpr int kQdasAttrCount = 8;
extern const int kQdasAttrFields[kQdasAttrCount];
struct qdasValueAttrs {
  std::string text[kQdasAttrCount];
};

struct qdasChar;
struct qdasPart;

struct qdasValue {
  qdasChar* ch = nullptr;
  std::string index;  // after the "/": "3", or "3/0/0/1/1/5", "3/0/2/1" in gage studies
  std::string value, attribute, date;  // K0001, K0002, K0004; empty when absent
  qdasValueAttrs attrs;
};

// The characteristic fields: 31 of them, by K number (see qdas_file.cpp for kinds and capacities).
constexpr int kQdasCharFieldCount = 31;

struct qdasChar {
  uint16_t number = kQdasNoChar;
  qdasPart* part = nullptr;
  bool used = false;
  std::vector<std::unique_ptr<qdasValue>> values;  // oldest first
  // By the field's slot in the table: the text of text fields, the number of the others.
  std::string text[kQdasCharFieldCount];
  double num[kQdasCharFieldCount] = {};

  // Any field by K number: "" / 0 for a K number that is no characteristic field.
  const std::string& textOf(int k) const;
  double numberOf(int k) const;
};

// The part texts K1001 (30), K1002 (80), K1003 (20), K1004 (20), K1005 (40), K1100 (40),
// K1101 (40), K1344 (40), in this order.
constexpr int kQdasPartTextCount = 8;
extern const int kQdasPartFields[kQdasPartTextCount];

struct qdasPart {
  std::vector<std::unique_ptr<qdasChar>> chars;  // the common one first, then in creation order
  std::vector<qdasValue*> values;                // every value of its characteristics, oldest first
  std::string text[kQdasPartTextCount];
};

struct qdasFile {
  uint16_t count = 0;  // characteristics counted at the last header write
  std::vector<std::unique_ptr<qdasPart>> parts;  // oldest first: the newest is the "front" part
  qdasPart* front() const { return parts.empty() ? nullptr : parts.back().get(); }
};

[[nodiscard]] int qd_new_file(qdasFile** out);
void qd_free_file(qdasFile** file);
[[nodiscard]] int qd_new_char(qdasChar** out);
// The part takes the characteristic: at the front, the common one (number 0) at the end.
void qd_attach_char(qdasPart* part, qdasChar* ch);
qdasChar* qd_find_char(qdasFile* file, uint16_t number);
qdasChar* qd_find_char_by_path(qdasFile* file, const char* path);
// One characteristic field: texts cut to their capacity, numbers read as decimal numbers; other
// K numbers are ignored. K2892 set also sets K2890 "Result Path" and K2891 "A" (empties both).
void qd_char_set_text(qdasChar* ch, int k, const char* text);
void qd_char_set_int(qdasChar* ch, int k, long value);
void qd_char_set_real(qdasChar* ch, int k, double value);
void qd_set_text_all(qdasFile* file, int k, const char* text);
void qd_set_int_all(qdasFile* file, int k, long value);
void qd_part_set_text(qdasPart* part, int k, const char* text);
bool qd_part_has_text(const qdasPart* part, int k);
void qd_clear_used_flags(qdasFile* file);
void qd_prune_chars(qdasFile* file);

// The header lines; stops at the first missing required text (what was written stays).
[[nodiscard]] int qd_write_header(FILE* f, qdasFile* file);
[[nodiscard]] int qd_write_values(FILE* f, qdasFile* file);
// One measured value (kQdasNoValue: none) taken at time t (seconds since 1970, shown in local
// time); the study positions count for the gage formats only. Attributes may be null.
[[nodiscard]] int qd_add_value(int format, qdasChar* ch, double value, time_t t, unsigned partNumber,
                               unsigned trialNumber, unsigned referenceNumber, const qdasValueAttrs* attrs);

// A whole file into a new record (*file replaced only on success), or into *file itself.
[[nodiscard]] int qd_read_file(FILE* f, qdasFile** file, int intoExisting);
// The record's values replaced by those of a values file.
[[nodiscard]] int qd_read_values(FILE* f, qdasFile** file);
// A header file into a new record; the old record's values move over to the characteristics of
// the same result path, the others are dropped.
[[nodiscard]] int qd_read_header(FILE* f, qdasFile** file);
