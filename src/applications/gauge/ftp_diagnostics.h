// The gauge's diagnostics file "FtpDiag.txt": one record of geometry values per zero gage or
// acquisition, in millimetres and inches beside the formulas the caller used.
#pragma once
#include <cstdint>

// The values of one record. Lengths in inches, angles in radians; a position at or above the
// largest double is not set. A mode prints only its own values: the rest may stay 0.
struct ftpDiagValues {
  int32_t mode = 2;  // 1 zero gage, 2 acquire (any other value: an acquire record without its lines)
  int64_t time = 0;  // seconds since 1970
  double mag = 0;
  double imageRot = 0;
  double dmiCenterX = 0, dmiCenterY = 0;  // millimetres
  double leftPos = 0, rightPos = 0;
  double leftMeasDmi = 0, rightMeasDmi = 0;
  double leftDeltaDmi = 0, rightDeltaDmi = 0;
  double dmiBeamSep = 0;
  double tanDmiTiltAng = 0;
  double alpha = 0, beta = 0;
  double distMeasDmi = 0, distSys = 0, distPart = 0;
};

// Appends one record to "FtpDiag.txt" in the working directory. The first record of a run that
// opens the file replaces any earlier file and writes its title; a file that cannot be opened is
// logged and the next record tries again from a new file; a failed write is logged.
void ftp_write_diagnostics(const ftpDiagValues& v);
// The next record begins a new file, as at the start of a run.
void ftp_diagnostics_new_file();

// One zero gage in the gauge log: what it was made with and the planes of its two surfaces.
struct ftpZeroGageLogValues {
  double fov = 0;        // field of view, mm
  int32_t scanLen = 0;   // micrometres
  int64_t time = 0;      // seconds since 1970
  double temperature = 0;
  double pistonA = 0, tiltXA = 0, tiltYA = 0;  // mm, mrad
  double pistonB = 0, tiltXB = 0, tiltYB = 0;
  double disper1 = 0, disper2 = 0;  // radians
};
// Appends the zero gage's line to the log, the column header before the first line of the run and
// before every fiftieth; the program's log gets its date and time.
void ftp_log_zero_gage_line(const char* logFile, int32_t limit, int32_t keep, const ftpZeroGageLogValues& v);
// The next line is the run's first again.
void ftp_zero_gage_log_restart();
