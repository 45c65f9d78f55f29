/*
 * Writes a data file header as lines of "key=value" text and reads such lines back into the
 * header. Both directions walk one table, built at first use from the list of written keys, which
 * gives each key its text, its field description and its element number. The field's type then
 * chooses how a value is printed or parsed. The reader goes line by line to a line starting with
 * "*" and answers how far the required values fell short.
 */
#include "files/header_keys.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "files/text_io.h"

namespace {

// The written keys in their order. "sys_serial2|sys_serial" is one slot: the long serial when it
// is set, else the short one. An array field stands for one line per element.
const char* const kWrittenKeys[] = {
    "magic_number", "header_format", "header_size", "swinfo.type", "swinfo.date",
    "swinfo.vers.maj", "swinfo.vers.min", "swinfo.vers.bug", "cn_org_x", "cn_org_y", "cn_width",
    "cn_height", "cn_n_bytes", "time_stamp", "comment", "source", "intf_scale_factor",
    "wavelength_in", "num_aperture", "obliquity_factor", "magnification", "lateral_res",
    "acq_type", "intens_avg_cnt", "ramp_cal", "sfac_limit", "ramp_gain", "part_thickness",
    "sw_llc", "target_range", "min_mod", "min_mod_count", "phase_res", "min_area",
    "discon_action", "discon_filter", "connect_order", "sign", "camera_width", "camera_height",
    "sys_type", "sys_board", "sys_serial2|sys_serial", "inst_id", "obj_name", "part_name",
    "codev_type", "phase_avg_cnt", "sub_sys_err", "sys_err_file_name", "part_ser_num",
    "refractive_index", "rem_tilt_bias", "rem_fringes", "rem_fringes_mode", "max_area",
    "setup_type", "wrapped", "pre_connect_filter", "wavelength_in_2", "wavelength_fold",
    "wavelength_in_1", "wavelength_in_3", "wavelength_in_4", "wavelen_select", "fda_res",
    "scan_descr", "n_fiducials_a", "fiducials_a", "pixel_width", "pixel_height",
    "exit_pupil_diam", "light_level_pct", "coords_state", "coords.x_pos", "coords.y_pos",
    "coords.z_pos", "coords.x_rot", "coords.y_rot", "coords.z_rot", "coherence_mode",
    "surface_filter",
};

// Counted when found with a usable value; a missing one makes the trailer incomplete.
const char* const kRequired[] = {"intf_scale_factor", "obliquity_factor", "wavelength_in",
                                 "num_aperture", "lateral_res", "camera_width",
                                 "camera_height", "phase_res"};
// Has to equal the number of entries in kRequired, since the parser's result is counted down from
// it.
constexpr int kRequiredCount = 8;

constexpr const char* kDataOffsetKey = "Data Offset";
constexpr int kLineMax = 255;  // a line of at most 254 characters

// One key the reader knows: its text ("fiducials_a[ 3]" for an element) and where it goes.
struct KnownKey {
  // Room for 23 characters; a longer key would be cut and no longer match its line.
  char text[24];
  const dfField* field;
  int element;
  bool required;
};

struct KeyTable {
  // Each element of an array field takes a slot of its own, so longer arrays and new keys both
  // draw on the 128.
  KnownKey keys[128];
  int count = 0;
  // Appends one slot per element of the named field. The name must be one df_find_header_field
  // knows, because the result is used at once.
  void add(const char* name) {
    const dfField* f = df_find_header_field(name);
    bool required = false;
    for (const char* r : kRequired) required = required || std::strcmp(r, name) == 0;
    // For a text, count is its size in characters and not a number of values, so it gets a single
    // line.
    int n = (f->type == dfType::TEXT || f->type == dfType::BYTE) ? 1 : f->count;
    for (int i = 0; i < n; ++i) {
      KnownKey& k = keys[count++];
      if (n == 1)
        std::snprintf(k.text, sizeof k.text, "%s", name);
      else
        std::snprintf(k.text, sizeof k.text, "%s[%2d]", name, i);
      k.field = f;
      k.element = i;
      k.required = required;
    }
  }
};

const KeyTable& key_table() {
  static const KeyTable table = [] {
    KeyTable t;
    for (const char* name : kWrittenKeys) {
      // The pair becomes two slots, so that the reader accepts either key while the writer picks
      // one of them.
      if (std::strcmp(name, "sys_serial2|sys_serial") == 0) {
        t.add("sys_serial2");
        t.add("sys_serial");
      } else {
        t.add(name);
      }
    }
    return t;
  }();
  return table;
}

// Addresses the element by its byte offset in the header; callers move values with memcpy, so
// alignment does not matter.
uint8_t* element_of(dfFileHeader* h, const KnownKey& k) {
  return reinterpret_cast<uint8_t*>(h) + k.field->mem_offset +
         k.element * df_field_elem_size(k.field->type);
}
const uint8_t* element_of(const dfFileHeader* h, const KnownKey& k) {
  return element_of(const_cast<dfFileHeader*>(h), k);
}

void dump_key(FILE* f, const dfFileHeader* h, const KnownKey& k) {
  const uint8_t* p = element_of(h, k);
  switch (k.field->type) {
    case dfType::I16: {
      int16_t v;
      std::memcpy(&v, p, 2);
      std::fprintf(f, "%s=%d\n", k.text, v);
      break;
    }
    case dfType::I32: {
      int32_t v;
      std::memcpy(&v, p, 4);
      std::fprintf(f, "%s=%d\n", k.text, v);
      break;
    }
    case dfType::U32: {
      uint32_t v;
      std::memcpy(&v, p, 4);
      std::fprintf(f, "%s=%u\n", k.text, v);
      break;
    }
    case dfType::F32: {
      float v;
      std::memcpy(&v, p, 4);
      // This spelling is what store recognises by its "#QNAN". Other values get ten significant
      // digits, enough to restore a float exactly, and the padding blanks after "=" are skipped on
      // reading.
      if (std::isnan(v))
        std::fprintf(f, "%s=%12s\n", k.text, "1.#QNAN");
      else
        std::fprintf(f, "%s=%12.10g\n", k.text, double(v));
      break;
    }
    case dfType::TEXT: {
      char text[128];
      df_copy_field_text(text, reinterpret_cast<const char*>(p), k.field->count);
      std::fprintf(f, "%s=\"%s\"\n", k.text, text);
      break;
    }
    case dfType::BYTE: std::fprintf(f, "%s=%d\n", k.text, *p); break;
  }
}

// The run of decimal digits at the start, as an unsigned 32-bit number (wrapping).
uint32_t digits_u32(const char* s) {
  uint32_t v = 0;
  for (; *s >= '0' && *s <= '9'; ++s) v = v * 10 + uint32_t(*s - '0');
  return v;
}

// A decimal integer after optional white space and sign; 0 when none starts there.
int64_t decimal(const char* s) {
  long long v = std::strtoll(s, nullptr, 10);
  return int64_t(v);
}

// Stores the value text into the field; answers whether a required field now counts as found.
bool store(dfFileHeader* h, const KnownKey& k, const char* value) {
  uint8_t* p = element_of(h, k);
  switch (k.field->type) {
    case dfType::I16: {
      // Keeps the low 16 bits: 65535 is stored as -1 and 70000 as 4464.
      int16_t v = int16_t(uint16_t(uint64_t(decimal(value)) & 0xFFFF));
      std::memcpy(p, &v, 2);
      return true;
    }
    case dfType::I32: {
      int32_t v = int32_t(uint32_t(uint64_t(decimal(value))));
      std::memcpy(p, &v, 4);
      // 40000 goes to sys_serial as -25536, the same 16 bits, and clears sys_serial2; 70000 leaves
      // 4464 in sys_serial and stays whole in sys_serial2, which the writer then prefers.
      if (k.field == df_find_header_field("sys_serial2")) {
        // A serial that fits 16 bits lives in sys_serial alone.
        h->attr.sys_serial = int16_t(uint16_t(uint32_t(v) & 0xFFFF));
        if (uint32_t(v) <= 65535) h->attr.sys_serial2 = 0;
      }
      return true;
    }
    case dfType::U32: {
      uint32_t v = digits_u32(value);
      std::memcpy(p, &v, 4);
      return true;
    }
    case dfType::F32: {
      float v;
      // Looked for before converting, because strtod would read "1.#QNAN" as 1. A NaN is stored
      // but does not count as found.
      bool is_nan = std::strstr(value, "#QNAN") || std::strstr(value, "#NAN");
      v = is_nan ? std::nanf("") : float(std::strtod(value, nullptr));
      std::memcpy(p, &v, 4);
      return !is_nan;
    }
    case dfType::TEXT: {
      // The opening quote is optional; the text ends at the next quote, the line end or one
      // character short of the field, so the cleared last byte remains as terminator.
      const char* s = value[0] == '"' ? value + 1 : value;
      int cap = k.field->count - 1, n = 0;
      while (s[n] && s[n] != '"' && s[n] != '\n' && n < cap) ++n;
      std::memset(p, 0, size_t(k.field->count));
      std::memcpy(p, s, size_t(n));
      return true;
    }
    case dfType::BYTE: *p = uint8_t(decimal(value)); return true;
  }
  return true;
}

}  // namespace

// Answers 0 on a match and 1 otherwise, setting *value only on a match. The key must start the
// line and be followed by white space or "=", so "sys_serial" does not match "sys_serial2=70000".
int df_match_key(const char* key, const char* line, const char** value) {
  size_t n = std::strlen(key);
  if (std::strncmp(key, line, n) != 0) return 1;
  unsigned char next = static_cast<unsigned char>(line[n]);
  if (!std::isspace(next) && next != '=') return 1;
  const char* v = line + n;
  while (std::isspace(static_cast<unsigned char>(*v)) || *v == '=') ++v;
  *value = v;
  return 0;
}

// Writes the key lines alone; the "Data Offset" line and the closing "*" line are not produced
// here.
void df_dump_header_keys(FILE* f, const dfFileHeader* h) {
  CNumericLocale c_numbers;
  const KeyTable& t = key_table();
  for (int i = 0; i < t.count; ++i) {
    const KnownKey& k = t.keys[i];
    // One of the two serial keys is written: the long one when it is set.
    if (std::strcmp(k.text, "sys_serial2") == 0 && h->attr.sys_serial2 == 0) continue;
    if (std::strcmp(k.text, "sys_serial") == 0 && h->attr.sys_serial2 != 0) continue;
    dump_key(f, h, k);
  }
}

// Answers 8 less the number of required values stored, so 0 means complete. Fields without a line
// keep what the header held before the call.
int df_parse_header_keys(FILE* f, dfFileHeader* h, int32_t* data_offset) {
  CNumericLocale c_numbers;
  const KeyTable& t = key_table();
  *data_offset = 0;
  int found = 0;
  char line[kLineMax];
  bool star = false;
  while (!std::feof(f) && !star) {
    // Lines read before the failure have already changed the header.
    if (!df_read_line(line, sizeof line, f)) return ERR_PREMATURE_EOF;
    if (line[0] == '*') {
      star = true;
      continue;
    }
    const char* value;
    // Handled apart from the table, as the offset goes to the caller and not into the header.
    if (df_match_key(kDataOffsetKey, line, &value) == 0) {
      *data_offset = int32_t(decimal(value));
      continue;
    }
    for (int i = 0; i < t.count; ++i) {
      // The first matching key takes the line; a line that matches none is passed over silently.
      if (df_match_key(t.keys[i].text, line, &value) != 0) continue;
      if (store(h, t.keys[i], value) && t.keys[i].required) ++found;
      break;
    }
  }
  return kRequiredCount - found;
}
