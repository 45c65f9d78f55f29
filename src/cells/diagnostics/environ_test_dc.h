// The environment test of an application: how much the surroundings shake the fringes. With 5 to
// 20 vertical fringes across the camera it grabs a long run of frames without phase shifting (or
// takes the frames of a stored scan), follows the fringe phase in a 10-row strip from frame to
// frame, and shows the phase changes as height against time ("Environmental Noise") and as an
// amplitude spectrum ("Amplitude vs Frequency"), both also written to "error.txt" and
// "vibes.txt". Its results come only from its two buttons; the instrument is changed only for the
// length of the test and put back on every way out.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "model/cells/data_set.h"
#include "plot_cells/plot_data_cells.h"

struct acParms;
struct sysInfo;
struct swliHeader;
struct swliInfo;
class ActPC;
class BoolPC;
class NumPC;
class SelPC;
namespace rt {
class CharString;
}

// One run's parameters: wavelength (metres), sample rate (Hz), the scan's phase ramp (fringes per
// frame, 0 none), the reference frame of the fringe count and whether a line is taken out.
struct envTestParms {
  double wavelength;
  double sampleRate;
  double fringesPerFrame;
  int32_t refFrame;
  int8_t removeLine;
};

// What the user sees and answers during a measurement. The set-up message answers false when the
// user left it with Escape; the warning stays up, without waiting, until it is removed.
class EnvironTestUser {
 public:
  virtual ~EnvironTestUser() = default;
  virtual bool confirmSetup(const char* text);
  virtual void* showWarning(const char* text);
  virtual void removeWarning(void* warning);
};
// Puts in a user (null: the screen's again) and answers the one replaced (null for the screen's).
EnvironTestUser* set_environ_test_user(EnvironTestUser* user);

class EnvironTestDC : public DataSet {
  TS_OBJECT(EnvironTestDC)
 public:
  EnvironTestDC() = default;
  explicit EnvironTestDC(rt::ArchiveInit a) : DataSet(a) {}
  // "masterModel:": the cell with its buttons, parameters and the two plots.
  static EnvironTestDC* withMasterModel(const rt::Class* cls, rt::Object* model);

  // The buttons' actions: the measurement on the instrument, and the analysis of a scan file
  // the user picks through the file manager.
  EnvironTestDC* measEnviron();
  EnvironTestDC* userAnalyzeSwli();
  // The analysis of the scan data file at path: null, or a new text of the message.
  rt::CharString* analyzeSwli(const char* path);

  // The strip analysed: 10 rows in the vertical middle of a width x height camera, at most 1024
  // columns centred; and the same 10 rows of a scan's frame window.
  static windowInfo cameraStrip(int32_t width, int32_t height);
  static windowInfo scanStrip(const windowInfo& frames);

  // The pieces of the measurement: the frames of the strip grabbed into fb (0 or a message
  // number); the acquisition record's defaults and light level; the run's parameters from the
  // instrument or from a scan (0 or a message number); the analysis (0 or a message number).
  int32_t grabFrames(sysInfo* si, const windowInfo* strip, int32_t count, fbmat* fb);
  static void setAcParamDefault(acParms* ac);
  int32_t setAcParam(sysInfo* si, acParms* ac, int32_t flag);
  static int32_t setEnvTestParms(const sysInfo* si, int8_t removeLine, envTestParms* p);
  int32_t setEnvTestParmsFromSwli(const swliInfo* info, const datamat* pfn, envTestParms* p);
  int32_t environTest(const envTestParms* p, const fbmat* fb);

  int32_t envirNoiseInfoValid() const { return noiseValid_; }
  int32_t ampFreqInfoValid() const { return ampValid_; }
  void* envirNoiseCltn() { return &noiseCltn_; }
  void* ampFreqCltn() { return &ampCltn_; }
  const flt_pnt2_ary& noiseCurve() const { return noise_; }
  const flt_pnt2_ary& spectrumCurve() const { return spectrum_; }
  SelPC* durationCell() const { return duration_; }
  BoolPC* removeLineCell() const { return removeLine_; }
  BoolPC* swliStaticCell() const { return swliStatic_; }
  NumPC* swliRateCell() const { return swliRate_; }

  DataCell* reset(int32_t flags) override;
  const rt::Class* configClass() override;
  void terminate() override;

 private:
  int32_t measure();
  int32_t fail(int32_t message);
  DataCell* noisePlot_ = nullptr;
  DataCell* ampPlot_ = nullptr;
  SelPC* duration_ = nullptr;
  BoolPC* removeLine_ = nullptr;
  BoolPC* swliStatic_ = nullptr;
  NumPC* swliRate_ = nullptr;
  CurveCltn ampCltn_;  // the spectrum curve's record, not its owner
  int32_t ampValid_ = 0;
  CurveCltn noiseCltn_;  // the noise curve's record, not its owner
  int32_t noiseValid_ = 0;
  flt_pnt2_ary noise_{};
  flt_pnt2_ary spectrum_{};
};
