// Phase maps written out for an engineer to inspect: a converted (wrapped) map under a rolling
// name in the current directory, and a map under a name the user gives. The information box
// stays up a moment so it can be read; a failure is shown and the caller goes on.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/engine/app2.h"
#include "app/app_host.h"
#include "app/busy_box.h"
#include "app/data_prompts.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/matrix_arith.h"
#include "core/text/string_util.h"
#include "files/data_file/data_file.h"
#include "instrument/acquisition/acq_parms.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"

namespace {

// The letter of the next converted-phase file: 'A' first, 'A' again after 'Z'.
char g_cv_letter = 'Z';

char next_cv_letter() { return g_cv_letter = g_cv_letter >= 'Z' ? 'A' : char(g_cv_letter + 1); }

}  // namespace

App2* App2::saveCvData(void* map, int32_t c) {
  if (!acqParms_.valid) {
    error(rt::sel<"saveCvData::">, "%s", messageText(23));
    return this;
  }
  const acqParms& ap = acqParms_;
  char name[16];
  std::snprintf(name, sizeof name, "%ccv%c.dat", next_cv_letter(), char(c));
  char text[64];
  std::snprintf(text, sizeof text, "Saving converted phase data to file %s", name);
  ReadableBox box(text);
  dfAttr attr{};
  attr.wrapped = 1;
  const int sel = ap.wavelen_sel[0];
  attr.wavelength_in = sel >= 0 && sel < 5 ? ap.wavelength_in[sel] : 0.0f;
  attr.intf_scale_factor = float(ap.intf_scale_factor);
  attr.obliquity_factor = 1;
  attr.lateral_res = float(ap.lateral_res);
  attr.phase_res = ap.phase_res_index;
  const swinfo sw = softwareRecord();
  if (int err = df_write_data_file(name, &sw, &attr, nullptr, static_cast<const datamat*>(map))) {
    tb_print_err(err);
    app_host().confirmError("Error saving converted phase data");
  } else {
    box.keepFor(1.0);
  }
  std::fflush(stdout);
  return this;
}

std::string App2::saveConvertedPhaseFiles(datamat* cv1, datamat* cv2, const dfAttr* own) {
  const acqParms& ap = acqParms_;
  const bool two = ap.n_wavelengths == 2 && cv2 && cv2->matrix;
  char name1[16], name2[16] = "", text[96];
  const char l = next_cv_letter();
  if (two) {
    std::snprintf(name1, sizeof name1, "%ccv1.dat", l);
    std::snprintf(name2, sizeof name2, "%ccv2.dat", l);
    std::snprintf(text, sizeof text, "Saving converted phase data to files %s and %s", name1, name2);
  } else {
    std::snprintf(name1, sizeof name1, "%ccv.dat", l);
    std::snprintf(text, sizeof text, "Saving converted phase data to file %s", name1);
  }
  tb_printf("%s\n", text);
  char shown[160];
  std::snprintf(shown, sizeof shown, "Diagnostic option 0x%x:\n%s", 0x100000u, text);
  ReadableBox box(shown, !(quietFlag & 1));
  // The wrapped maps of one wavelength each, under the measurement's own attributes or those of
  // the position they were acquired at.
  dfAttr attr = own ? *own : *dfattrPtr();
  attr.wrapped = 1;
  attr.wavelength_fold = 0;
  attr.wavelength_in_1 = attr.wavelength_in_2 = attr.wavelength_in_3 = attr.wavelength_in_4 = 0;
  std::memset(attr.wavelen_select, 0, sizeof attr.wavelen_select);
  auto wave = [&ap](int k) { return ap.wavelen_sel[k] >= 0 && ap.wavelen_sel[k] < 5 ? ap.wavelength_in[ap.wavelen_sel[k]] : 0.0f; };
  attr.wavelength_in = wave(0);
  const swinfo sw = softwareRecord();
  int err = df_write_data_file(name1, &sw, &attr, nullptr, cv1);
  if (!err && two) {
    // The second map holds the beat of the two; the first added back gives the second wavelength's
    // own wrapped phase.
    err = mt_add_into(cv1, cv2);
    attr.wavelength_in = wave(1);
    if (!err) err = df_write_data_file(name2, &sw, &attr, nullptr, cv2);
  }
  std::string failed;
  if (err) {
    tb_print_err(err);
    char buf[160];
    std::snprintf(buf, sizeof buf, " Error saving converted phase data: %s ", tb_err_name(err));
    failed = buf;
  } else {
    box.keepFor(1.0);
  }
  std::fflush(stdout);
  return failed;
}

App2* App2::saveDebugDataDescr(void* map, const char* descr) {
  if (!dataValid()) return this;
  const std::string whole = descr ? descr : "";
  char dflt[16] = {};
  std::snprintf(dflt, 11, "%s", whole.c_str());
  (void)strsqueeze(dflt);
  std::strcat(dflt, ".dat");
  char caption[256];
  std::snprintf(caption, sizeof caption, " Enter file name to save %s data for debugging or Esc to skip ", whole.c_str());
  std::string entered;
  if (!data_prompts().text(caption, dflt, 20, true, &entered)) return this;
  std::string dir;
  if (rt::Object* fm = fileManager(); fm && fm->respondsTo(rt::sel<"startDir">))
    if (auto* d = fm->perform(rt::sel<"startDir">).as<rt::CharString>()) dir = d->str();
  const std::string path = dir.empty() ? entered : dir + "/" + entered;
  char text[512];
  std::snprintf(text, sizeof text, " Saving %s data file %s for debugging ", whole.c_str(), path.c_str());
  ReadableBox box(text);
  const swinfo sw = softwareRecord();
  if (int err = df_write_data_file(path.c_str(), &sw, dfattrPtr(), nullptr, static_cast<const datamat*>(map))) {
    char failed[256];
    std::snprintf(failed, sizeof failed, " Error saving debug data: \n %s ", tb_err_name(err));
    app_host().confirmError(failed);
  } else {
    box.keepFor(1.5);
  }
  return this;
}
