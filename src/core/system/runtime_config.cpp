/*
 * Fills a configuration structure from an initialisation file, driven by a table that ties each
 * section and key to a field's offset, size and kind. Reading first sets the defaults, then walks
 * the table in order and lets apply() convert each value found and write it into the field. A
 * missing key therefore keeps its default, as does a number or text that cannot be used. The order
 * of the table matters, because some entries depend on a field that an earlier one sets.
 */
#include "core/system/runtime_config.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/fs/config_dirs.h"
#include "core/hooks.h"
#include "core/text/string_util.h"

// Static storage, so all zero, without even the defaults, until something is read into it.
tbRuntimeConfig runtimeConfig;

namespace {

// Flag is set by "YES" and FlagOn by "ON"; VCamNumber is a Number that is read only when use_vcam
// is set.
enum class Kind { Flag, FlagOn, Number, Text, ShowWindow, VCamNumber };

// The kind decides how many bytes apply() writes at offset: one for a flag, four for a number or
// ShowWindow. It must match the field's real type, since nothing checks it and a wrong pairing
// would overwrite the neighbouring fields.
struct Setting {
  const char* section;
  const char* key;
  Kind kind;
  size_t offset;
  size_t size;  // text fields: the field's bytes
};

// Supplies the last two members of a Setting together, so offset and size cannot come from
// different fields.
#define TS_FIELD(f) offsetof(tbRuntimeConfig, f), sizeof(tbRuntimeConfig::f)
// The keys in the order they are read.
const Setting kSettings[] = {
    {"Sherlock", "UseVCam", Kind::Flag, TS_FIELD(use_vcam)},
    {"Sherlock", "VCamWidth", Kind::VCamNumber, TS_FIELD(vcam_width)},
    {"Sherlock", "VCamHeight", Kind::VCamNumber, TS_FIELD(vcam_height)},
    {"Sherlock", "Port", Kind::Number, TS_FIELD(sherlock_port)},
    {"Sherlock", "ServerProgram", Kind::Text, TS_FIELD(sherlock_server)},
    {"Sherlock", "CommandTimeout", Kind::Number, TS_FIELD(sherlock_command_timeout)},
    {"Tessascript", "CacheScripts", Kind::Flag, TS_FIELD(cache_scripts)},
    {"MaskEditor", "CacheMasks", Kind::Flag, TS_FIELD(cache_masks)},
    {"Analysis", "MultiThread", Kind::Flag, TS_FIELD(multi_thread)},
    {"PhMultiTstDC", "Time", Kind::Flag, TS_FIELD(dc_time)},
    {"PhMultiTstDC", "Debug", Kind::Flag, TS_FIELD(dc_debug)},
    {"PhMultiTstNode", "Time", Kind::Flag, TS_FIELD(node_time)},
    {"Acquisition", "ScanPhaseAvgIntensity", Kind::Flag, TS_FIELD(scan_phase_avg_intensity)},
    {"PhMultiTstNode", "LoadSettingsClearsMasks", Kind::Flag, TS_FIELD(load_settings_clears_masks)},
    {"LiveDisplay", "CrossHairLineThickness", Kind::Number, TS_FIELD(cross_hair_line_thickness)},
    {"LiveDisplay", "CrossHairLineColor", Kind::Number, TS_FIELD(cross_hair_line_color)},
    {"LiveDisplay", "CrossHairTickThickness", Kind::Number, TS_FIELD(cross_hair_tick_thickness)},
    {"LiveDisplay", "CrossHairTickColor", Kind::Number, TS_FIELD(cross_hair_tick_color)},
    {"LiveDisplay", "CrossHairTextColor", Kind::Number, TS_FIELD(cross_hair_text_color)},
    {"LiveDisplay", "XAxisPosition", Kind::Number, TS_FIELD(x_axis_position)},
    {"LiveDisplay", "YAxisPosition", Kind::Number, TS_FIELD(y_axis_position)},
    {"IntensityFieldFlattening", "Debug", Kind::Flag, TS_FIELD(iff_debug)},
    {"IntensityFieldFlattening", "Time", Kind::Flag, TS_FIELD(iff_time)},
    {"IntensityFieldFlattening", "Filter", Kind::FlagOn, TS_FIELD(iff_filter)},
    {"Acquisition", "AcquisitionEarlyBailoutDebug", Kind::Flag, TS_FIELD(early_bailout_debug)},
    {"Acquisition", "AcquisitionEarlyBailoutDiscrDebug", Kind::Flag,
     TS_FIELD(early_bailout_discr_debug)},
    {"Acquisition", "FocusBailoutDebug", Kind::Flag, TS_FIELD(focus_bailout_debug)},
    {"Films", "MinModWideRange", Kind::Flag, TS_FIELD(min_mod_wide_range)},
    {"VisionPro", "Hostname", Kind::Text, TS_FIELD(vp_hostname)},
    {"VisionPro", "Port", Kind::Text, TS_FIELD(vp_port)},
    {"VisionPro", "CamWidth", Kind::Number, TS_FIELD(vp_cam_width)},
    {"VisionPro", "CamHeight", Kind::Number, TS_FIELD(vp_cam_height)},
    {"VisionPro", "Cameraname", Kind::Text, TS_FIELD(vp_camera_name)},
    {"VisionPro", "Debug", Kind::Flag, TS_FIELD(vp_debug)},
    {"VisionPro", "Time", Kind::Flag, TS_FIELD(vp_time)},
    {"VisionPro", "AutoStart", Kind::Flag, TS_FIELD(vp_auto_start)},
    {"VisionPro", "ApplicationName", Kind::Text, TS_FIELD(vp_application_name)},
    {"VisionPro", "ConnectWait", Kind::Number, TS_FIELD(vp_connect_wait)},
    {"VisionPro", "CommandTimeout", Kind::Number, TS_FIELD(vp_command_timeout)},
    {"VisionPro", "ShowWindow", Kind::ShowWindow, TS_FIELD(vp_show_window)},
    {"Display", "ScreenKeyboardProgram", Kind::Text, TS_FIELD(screen_keyboard_program)},
};
#undef TS_FIELD

void set_defaults(tbRuntimeConfig* c) {
  // Fields not named below start as 0 or empty text: flags are off, and the cross-hair settings
  // and server program are unset. It also clears what an earlier read left in the structure.
  std::memset(c, 0, sizeof *c);
  c->vcam_width = 640;
  c->vcam_height = 480;
  c->sherlock_port = 2000;
  c->sherlock_command_timeout = 30000;
  // The vision server runs on this computer unless the file names another.
  std::snprintf(c->vp_hostname, sizeof c->vp_hostname, "%s", "localhost");
  // Kept as text, unlike sherlock_port, so it is read with Kind::Text and is not checked to be a
  // number.
  std::snprintf(c->vp_port, sizeof c->vp_port, "%s", "11000");
  c->vp_cam_width = 640;
  c->vp_cam_height = 480;
  std::snprintf(c->vp_camera_name, sizeof c->vp_camera_name, "%s", "VpsSharedMemory");
  std::snprintf(c->vp_application_name, sizeof c->vp_application_name, "%s",
                "VisionProServer.exe");
  c->vp_connect_wait = 5000;
  c->vp_command_timeout = 2000;
  c->vp_show_window = 0;
}

// A value that begins with a decimal number ("%d"); false when it does not or it overflows.
bool parse_number(const char* text, int32_t* out) {
  char* end = nullptr;
  // strtol sets errno only on failure, so an old ERANGE would otherwise reject a good number.
  errno = 0;
  long v = std::strtol(text, &end, 10);
  // Text after the digits is accepted: "640 px" gives 640, while "px" leaves end at the start and
  // fails. The range test is needed where long has 64 bits: 3000000000 fits there but not in an
  // int32_t.
  if (end == text || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  *out = int32_t(v);
  return true;
}

void apply(const Setting& s, const char* value, tbRuntimeConfig* c) {
  char* field = reinterpret_cast<char*>(c) + s.offset;
  switch (s.kind) {
    // Any value other than the expected word clears the flag, so "1" counts as off, and so does
    // "YES" for a FlagOn entry.
    case Kind::Flag:
    case Kind::FlagOn:
      *reinterpret_cast<uint8_t*>(field) = strxcmp(value, s.kind == Kind::Flag ? "YES" : "ON") == 0;
      break;
    case Kind::Number:
    case Kind::VCamNumber: {
      int32_t v;
      // A value that does not parse leaves the default in place.
      if (parse_number(value, &v)) std::memcpy(field, &v, sizeof v);
      break;
    }
    case Kind::Text: {
      size_t n = std::strlen(value);
      // Requiring n < s.size leaves room for the terminator, which n + 1 copies along. An empty or
      // overlong text is refused whole, never cut, and the default stays.
      if (n >= 1 && n < s.size) std::memcpy(field, value, n + 1);
      break;
    }
    case Kind::ShowWindow: {
      // Unlike a bad number, an unknown word is not ignored: it writes 0, which is also the
      // default.
      int32_t v = strxcmp(value, "Maximize") == 0 ? 3 : strxcmp(value, "Minimize") == 0 ? 6 : 0;
      std::memcpy(field, &v, sizeof v);
      break;
    }
  }
}

}  // namespace

// Answers 0 on every path, so the result does not tell whether a file was read.
int tb_read_runtime_config(const char* path, tbRuntimeConfig* config) {
  if (!config) return 0;
  // Done before the path is checked, so a null or empty path still yields a complete set of
  // defaults.
  set_defaults(config);
  if (!path || !*path) return 0;
  tb_printf("Reading runtime configuration file: %s\n", path);
  for (const Setting& s : kSettings) {
    // Relies on UseVCam standing ahead of the two size entries in the table. Placed after them, it
    // would still be 0 here and the sizes in the file would be skipped, leaving 640 by 480.
    if (s.kind == Kind::VCamNumber && !config->use_vcam) continue;
    // Larger than any field, so a value too long for its field is seen whole and refused.
    char value[4096];
    if (u_read_ini_value(path, s.section, s.key, 1, value, sizeof value)) apply(s, value, config);
  }
  return 0;
}
