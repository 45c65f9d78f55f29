// The calibration data an application keeps between acquisitions: the system error map and the
// intensity field-flattening pair with its flat scalar. Each is held with the full path and the
// stamp (size, nanosecond modification time) its file had when it was read, so that an unchanged
// set-up costs one look at the file per acquisition and an edited file is always read again.
#pragma once
#include <string>

#include "core/fs/file_stamp.h"
#include "core/records.h"
#include "files/data_file/data_file_header.h"

// A file read into memory: its full path and its stamp at the read.
struct CachedFile {
  std::string path;
  FileStamp stamp;
  // The loaded copy may serve: same path, and the file can be examined and has the same stamp.
  bool reusable(const std::string& fullPath) const;
  // The file must be read again: another path, or a file that can be examined with another stamp.
  bool changed(const std::string& fullPath) const;
  // After a read: the path, and the stamp when the file can be examined (the empty one else).
  void remember(const std::string& fullPath);
  void forget() { path.clear(), stamp = FileStamp{}; }
  // Keeps the path but makes the next comparison fail, so the file is read again.
  void expire() { stamp = FileStamp{}; }
};

struct CalibrationFiles {
  CalibrationFiles() = default;
  CalibrationFiles(const CalibrationFiles&) = delete;
  CalibrationFiles& operator=(const CalibrationFiles&) = delete;
  ~CalibrationFiles();
  // Map released, attributes cleared, path and stamp forgotten.
  void emptySysErr(dfAttr* attr);

  datamat sysErrMat{};  // phase counts of the loaded system error file; no matrix when none
  CachedFile sysErr;
  acmat darkRef{};  // its range is the largest count of its camera mode
  CachedFile darkRefFile, fieldFlatFile;
  doublemat flatScalar{};  // over the dark reference's window
  // The attribute records used when the application was made without its own (tests, tools).
  dfAttr ownSysErrAttr{}, ownFieldFlatAttr{};
};
