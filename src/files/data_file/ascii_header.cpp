#include "files/data_file/ascii_header.h"

#include <cstring>

#include "core/errors.h"
#include "files/text_io.h"

// 70000 gives sys_serial2 70000 and sys_serial 4464, while 40000 gives sys_serial2 0 and
// sys_serial -25536, the same 16 bits read as signed. The writers print sys_serial2 whenever it is
// not zero, so it has to be cleared for a short number.
void df_split_serial(dfAttr* a, int32_t serial) {
  if (serial > 65535) {
    a->sys_serial2 = serial;
    a->sys_serial = int16_t(uint16_t(serial & 0xFFFF));
  } else {
    a->sys_serial = int16_t(serial);
    a->sys_serial2 = 0;
  }
}

// out needs room for width + 1 bytes. With width 7, the text "zoom   " is copied whole, trimmed to
// "zoom", and the remaining four bytes are set to zero.
bool df_read_quoted_field(const char* s, int width, char* out) {
  if (s[0] != '"') return false;
  ++s;
  if (int(strnlen(s, size_t(width))) < width) return false;
  std::memcpy(out, s, size_t(width));
  out[width] = 0;
  df_strtrim(out);
  // The field ends in zeros, not in the blanks the trimming moved past.
  size_t n = std::strlen(out);
  std::memset(out + n, 0, size_t(width) + 1 - n);
  return true;
}

void df_write_ascii_header(FILE* f, const swinfo* sw, const dfAttr* a, const acmat* ac,
                           const datamat* dm) {
  // The result is ignored here: with both records absent the header is still complete, with zeros
  // for the windows.
  df_records_present(&ac, &dm);
  std::fprintf(f, "%hd %hd %hd %hd \"%-*s\"\n", sw->type, sw->vers.maj, sw->vers.min, sw->vers.bug,
               29, TS_FIELD_TEXT(sw->date));
  // An absent record still gets its line, since the reader finds the later fields by line number.
  if (ac)
    std::fprintf(f, "%hd %hd %hd %hd %hd %hd\n", ac->window.x, ac->window.y, ac->window.width,
                 ac->window.height, ac->n_frames, int16_t(ac->range));
  else
    std::fprintf(f, "0 0 0 0 0 0\n");
  if (dm)
    std::fprintf(f, "%hd %hd %hd %hd\n", dm->window.x, dm->window.y, dm->window.width,
                 dm->window.height);
  else
    std::fprintf(f, "0 0 0 0\n");
  // Texts are padded to the exact width the reader demands; a shorter one would be refused as
  // corrupt.
  std::fprintf(f, "\"%-*s\"\n", 81, TS_FIELD_TEXT(a->comment));
  std::fprintf(f, "\"%-*s\"\n", 39, TS_FIELD_TEXT(a->part_ser_num));
  std::fprintf(f, "\"%-*s\"\n", 39, TS_FIELD_TEXT(a->part_name));
  std::fprintf(f, "%d %g %g %g %g %g %g %d\n", a->source, double(a->intf_scale_factor),
               double(a->wavelength_in), double(a->num_aperture), double(a->obliquity_factor),
               double(a->magnification), double(a->lateral_res), a->time_stamp);
  // Both forms have the same number of items, so the reader can scan the serial as 32 bits in
  // either case.
  if (a->sys_serial2 != 0)
    std::fprintf(f, "%hd %hd %hd %hd %d %hd \"%-*s\"\n", a->camera_width, a->camera_height,
                 a->sys_type, a->sys_board, a->sys_serial2, a->inst_id, 11, TS_FIELD_TEXT(a->obj_name));
  else
    std::fprintf(f, "%hd %hd %hd %hd %hd %hd \"%-*s\"\n", a->camera_width, a->camera_height,
                 a->sys_type, a->sys_board, a->sys_serial, a->inst_id, 11, TS_FIELD_TEXT(a->obj_name));
  // Here ramp_gain comes before sfac_limit; the RMP comment line of the CODE V files has them the
  // other way round.
  std::fprintf(f, "%hd %hd %hd %hd %hd %hd %g %g %d %d\n", a->acq_type, a->intens_avg_cnt,
               a->ramp_cal, a->ramp_gain, a->sfac_limit, a->sw_llc, double(a->target_range),
               double(a->light_level_pct), a->min_mod, a->min_mod_count);
  std::fprintf(f, "%hd %hd %d %hd %g %hd %hd %hd %hd\n", a->phase_res, a->phase_avg_cnt,
               a->min_area, a->discon_action, double(a->discon_filter), a->connect_order,
               a->rem_tilt_bias, a->sign, a->codev_type);
  std::fprintf(f, "%hd \"%-*s\"\n", a->sub_sys_err, 27, TS_FIELD_TEXT(a->sys_err_file_name));
  // The refractive index comes first here, whereas the MAG comment line puts the part thickness
  // before it.
  std::fprintf(f, "%g %g\n", double(a->refractive_index), double(a->part_thickness));
}

int df_read_ascii_header(FILE* f, swinfo* sw, dfAttr* a, dfAsciiWindows* w, bool require_ac,
                         bool require_dm, int* line) {
  std::memset(w, 0, sizeof *w);
  char buf[kAsciiLineMax];
  for (int n = 2; n <= 13; ++n) {
    if (!df_read_line(buf, sizeof buf, f)) return ERR_PREMATURE_EOF;
    *line = n;
    // Goes back to -1 for each line: it is the offset that %n stores, and it stays negative when
    // the scan ends before reaching the quoted text.
    int at = -1;
    bool ok = true;
    switch (n) {
      case 2:
        ok = std::sscanf(buf, "%hd %hd %hd %hd %n", &sw->type, &sw->vers.maj, &sw->vers.min,
                         &sw->vers.bug, &at) == 4 &&
             at >= 0 && df_read_quoted_field(buf + at, 29, sw->date);
        break;
      // A window or frame count below zero describes no block of values: two negative sizes
      // would otherwise give a positive count and a map whose window holds none of it.
      case 3:
        w->ac_read = std::sscanf(buf, "%hd %hd %hd %hd %hd %hd", &w->ac.x, &w->ac.y, &w->ac.width,
                                 &w->ac.height, &w->frames, &w->range) == 6 &&
                     w->ac.width >= 0 && w->ac.height >= 0 && w->frames >= 0;
        ok = w->ac_read || !require_ac;
        break;
      case 4:
        w->dm_read = std::sscanf(buf, "%hd %hd %hd %hd", &w->dm.x, &w->dm.y, &w->dm.width,
                                 &w->dm.height) == 4 &&
                     w->dm.width >= 0 && w->dm.height >= 0;
        ok = w->dm_read || !require_dm;
        break;
      case 5: ok = df_read_quoted_field(buf, 81, a->comment); break;
      case 6: ok = df_read_quoted_field(buf, 39, a->part_ser_num); break;
      case 7: ok = df_read_quoted_field(buf, 39, a->part_name); break;
      case 8: {
        int source;
        ok = std::sscanf(buf, "%d %f %f %f %f %f %f %d", &source, &a->intf_scale_factor,
                         &a->wavelength_in, &a->num_aperture, &a->obliquity_factor,
                         &a->magnification, &a->lateral_res, &a->time_stamp) == 8;
        a->source = int16_t(source);
        break;
      }
      case 9: {
        int32_t serial = 0;
        ok = std::sscanf(buf, "%hd %hd %hd %hd %d %hd %n", &a->camera_width, &a->camera_height,
                         &a->sys_type, &a->sys_board, &serial, &a->inst_id, &at) == 6 &&
             at >= 0 && df_read_quoted_field(buf + at, 11, a->obj_name);
        // Runs even if the line failed; serial starts at 0, so the fields get a defined value.
        df_split_serial(a, serial);
        break;
      }
      case 10:
        ok = std::sscanf(buf, "%hd %hd %hd %hd %hd %hd %f %f %d %d", &a->acq_type,
                         &a->intens_avg_cnt, &a->ramp_cal, &a->ramp_gain, &a->sfac_limit,
                         &a->sw_llc, &a->target_range, &a->light_level_pct, &a->min_mod,
                         &a->min_mod_count) == 10;
        break;
      case 11:
        ok = std::sscanf(buf, "%hd %hd %d %hd %f %hd %hd %hd %hd", &a->phase_res,
                         &a->phase_avg_cnt, &a->min_area, &a->discon_action, &a->discon_filter,
                         &a->connect_order, &a->rem_tilt_bias, &a->sign, &a->codev_type) == 9;
        break;
      case 12:
        ok = std::sscanf(buf, "%hd %n", &a->sub_sys_err, &at) == 1 && at >= 0 &&
             df_read_quoted_field(buf + at, 27, a->sys_err_file_name);
        break;
      case 13:
        ok = std::sscanf(buf, "%f %f", &a->refractive_index, &a->part_thickness) == 2;
        break;
    }
    // The first bad line ends the read, and fields of later lines keep the zeros the caller put
    // there.
    if (!ok) return ERR_CORRUPT_DATA_FILE;
  }
  return 0;
}
