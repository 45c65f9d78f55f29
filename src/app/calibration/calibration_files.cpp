/*
 * Decides by path and stamp whether a calibration file already in memory can serve again, and
 * releases the held data.
 */
#include "app/calibration/calibration_files.h"

#include <cstring>

#include "core/record_alloc.h"

bool CachedFile::reusable(const std::string& fullPath) const {
  FileStamp now;
  return !path.empty() && path == fullPath && u_file_stamp(fullPath.c_str(), &now) && now == stamp;
}

bool CachedFile::changed(const std::string& fullPath) const {
  FileStamp now;
  // With the same path, a file that cannot be examined does not count as changed, yet reusable()
  // refuses it too.
  return path != fullPath || (u_file_stamp(fullPath.c_str(), &now) && !(now == stamp));
}

void CachedFile::remember(const std::string& fullPath) {
  path = fullPath;
  (void)u_file_stamp(fullPath.c_str(), &stamp);
}

CalibrationFiles::~CalibrationFiles() {
  dm_free_data(&sysErrMat);
  dm_free_ac(&darkRef);
  dm_free_double(&flatScalar);
}

void CalibrationFiles::emptySysErr(dfAttr* attr) {
  dm_free_data(&sysErrMat);
  if (attr) std::memset(attr, 0, sizeof *attr);
  sysErr.forget();
}
