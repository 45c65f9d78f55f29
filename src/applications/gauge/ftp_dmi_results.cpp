/*
 * Turns the DMI readings of an acquisition into the part's tilts and distance and copies them into
 * a data-file header. The first function leaves its results in the ftpInfo record and the second
 * reads them there, so the computation must run before the header is filled. Both take the
 * magnification through one range check, where -1 stands for an index outside the table.
 */
#include "applications/gauge/ftp_dmi_results.h"

#include <cmath>
#include <cstdio>

#include "applications/gauge/ftp_surfaces.h"
#include "core/sys_info.h"
#include "files/data_file/data_file_header.h"
#include "instrument/boards/ftp_board.h"

namespace {

int mag_of(const ftpInfo* f) { return f->magIndex >= 0 && f->magIndex < kSysMags ? f->magIndex : -1; }

}  // namespace

double ftp_compute_dmi_results(ftpInfo* f, int32_t setupType) {
  const int m = mag_of(f);
  f->leftDmiDelta = f->rightDmiDelta = 0;
  f->alphaPart = f->betaPart = f->distMeasDmi = f->distPart = 0;
  // The fields are cleared before this test, so a refused setup leaves zeros and not an earlier
  // part's results.
  if ((setupType & 16) || setupType == kFtpRightOne || m < 0 || f->zeroGageValid[m] != 1) return 0;
  f->leftDmiDelta = f->leftMeasDmi - f->leftZeroPtDmi[m];
  f->rightDmiDelta = f->rightMeasDmi - f->rightZeroPtDmi[m];
  // Deltas 3 and 1 over a separation of 4 give slope 0.5; with imageRot 0, alpha is atan 0.5, beta
  // 0 and the mean 2.
  const double slope = (f->leftDmiDelta - f->rightDmiDelta) / ftp_dmi_separation(f);
  f->alphaPart = std::atan2(slope * std::cos(f->imageRot), 1.0);
  f->betaPart = std::atan2(slope * std::sin(f->imageRot), 1.0);
  f->distMeasDmi = (f->leftDmiDelta + f->rightDmiDelta) / 2;
  f->distPart = f->distMeasDmi + ftp_dist_sys(f);
  return slope;
}

void ftp_fill_header_gauge_fields(dfAttr* h, const ftpInfo* f, const sysInfo* si) {
  const int m = mag_of(f);
  h->ftp_mag_value_a = m < 0 ? 0.0f : f->dmiCenter[m][0];
  h->ftp_mag_value_b = m < 0 ? 0.0f : f->dmiCenter[m][1];
  h->ftp_wedge_x = float(f->alphaPart);
  h->ftp_wedge_y = float(f->betaPart);
  h->ftp_thickness = float(f->distPart);
  // The split of the data's own camera: the placement of the faces counts from it.
  h->ftp_sel_1 = int16_t(ftp_camera_split(si, h->camera_width));
  h->ftp_sel_2 = m < 0 ? int16_t(0) : si->cameraTrans[m][0];
  h->ftp_sel_3 = m < 0 ? int16_t(0) : si->cameraTrans[m][1];
  h->ftp_sel_4 = int16_t(si->splitSecond);
  std::snprintf(h->ftp_material_a, 21, "%s", f->materialSlots[0].name);
  std::snprintf(h->ftp_material_b, 21, "%s", f->materialSlots[1].name);
}
