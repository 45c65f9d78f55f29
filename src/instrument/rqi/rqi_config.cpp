#include "instrument/rqi/rqi_config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/hooks.h"

namespace {

int no_tables(const char*, const char*, double*, rqiTransSphere*) { return ERR_RQI_CONFIG_DATA; }

}  // namespace

rqiSystemFocusInfoFn rqi_get_system_focus_info = no_tables;

int rqi_get_focus_offset(double* offset) {
  static const char* const kFn = "rqi_get_focus_offset";
  const char* top = tb_get_config_dir();
  const std::string path = std::string(top ? top : ".") + "/rqi/FocusOffset.txt";
  std::FILE* f = std::fopen(path.c_str(), "r");
  char line[512] = "";
  const bool read = f && std::fgets(line, sizeof line, f);
  if (f) std::fclose(f);
  if (!read) {
    tb_printf("%s: error reading config file \"%s\"\n", kFn, path.c_str());
    return f ? ERR_CANT_READ_FILE : ERR_CANT_OPEN_FILE;
  }
  line[std::strcspn(line, "\r\n")] = 0;
  char* end = nullptr;
  const double v = std::strtod(line, &end);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  if (end == line || (end && *end)) {
    tb_printf("%s: error reading focus offset from file \"%s\"\n", kFn, path.c_str());
    return ERR_INVALID_CONFIG_FILE;
  }
  if (offset) *offset = v;
  return 0;
}

int rqi_calc_focus_pos(const char* converter, const char* sphere, double distance, double* position) {
  double m[4] = {0, 0, 0, 0};
  rqiTransSphere ts{};
  if (int e = rqi_get_system_focus_info(converter, sphere, m, &ts)) return e;
  double offset = 0;
  if (int e = rqi_get_focus_offset(&offset)) return e;
  const double s = ts.ref_distance - distance;
  const double den = m[2] * s + m[3];
  // A system that images the sphere's focus at infinity has no focus position.
  if (den == 0) return ERR_PARAM_OUT_OF_RANGE;
  if (position) *position = -(m[0] * s + m[1]) / den + offset;
  return 0;
}
