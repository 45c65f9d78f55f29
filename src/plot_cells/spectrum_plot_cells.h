// The plots of spectra and other functions of frequency, lag, angle, radius or time that analysis
// cells compute: power spectral density, power spectrum and peak amplitude spectrum of each
// profile, the autocovariance of each profile, the angular spectrum of a texture map, the
// encircled energy of a point-spread function and the environment test's amplitude and noise
// curves. Each turns its source's records into one vector per curve and fills the axis limits that
// were not fixed (a few always overwrite theirs, as noted).
#pragma once
#include <cstdint>

#include "plot_cells/plot_data_cells.h"

// The spectra of a profile cell against spatial frequency in cycles per pixel. The density and the
// power scale the bins by the profile length; the amplitude takes their square root.
class ProfileSpectrumPlot : public D2PlotDC {
  TS_OBJECT(ProfileSpectrumPlot)
 public:
  ProfileSpectrumPlot() = default;
  explicit ProfileSpectrumPlot(rt::ArchiveInit a) : D2PlotDC(a) {}
  int32_t plotType() const override { return 2; }
  DataCell* process() override;

 protected:
  // The value of bin power p of a spectrum of K samples and profile size J (pixels), with the
  // height scale w (Angstroms per count) and the pixel size e (micrometres).
  virtual double value(double p, double K, double J, double w, double e) const;
  // Whether the frequencies are per pixel (the profile sizes and the pixel size are needed).
  virtual bool perPixel() const { return true; }
  // Called with vector 0 after a successful run (the density keeps a copy): 0, or the number
  // of the sizing error the cell reported.
  virtual int firstSpectrum(const flt_pnt2_ary* /*v*/) { return 0; }
  virtual void startRun() {}
};

class PwrSpDenPlot1DC : public ProfileSpectrumPlot {
  TS_OBJECT(PwrSpDenPlot1DC)
 public:
  PwrSpDenPlot1DC() = default;
  explicit PwrSpDenPlot1DC(rt::ArchiveInit a) : ProfileSpectrumPlot(a) {}
  PwrSpDenPlot1DC* limitPsdValid(int32_t on) { return limitPsdValid_ = on, this; }
  int32_t limitPsdValid() const { return limitPsdValid_; }
  flt_pnt2_ary* limitPsdVector() { return &limitPsd_; }
  // Of the application of the last open application window, while its data are valid (else 0):
  // the lateral resolution in millimetres per pixel and the width of its valid data in millimetres,
  // from which the control panel derives its automatic frequency limits; 1 when the data are valid.
  double calibRes();
  double calibDiam();
  int32_t autoFreqButtonOk();
  DataCell* process() override;
  DataCell* clear() override;
  void terminate() override;

 protected:
  void initPlotCell() override;
  double value(double p, double K, double J, double w, double e) const override;
  int firstSpectrum(const flt_pnt2_ary* v) override;

 private:
  int32_t limitPsdValid_ = 0;
  flt_pnt2_ary limitPsd_{};
};

class PwrSpectPlot1DC : public ProfileSpectrumPlot {
  TS_OBJECT(PwrSpectPlot1DC)
 public:
  PwrSpectPlot1DC() = default;
  explicit PwrSpectPlot1DC(rt::ArchiveInit a) : ProfileSpectrumPlot(a) {}

 protected:
  void initPlotCell() override;
  double value(double p, double K, double J, double w, double e) const override;
};

class AmpSpectPlot1DC : public ProfileSpectrumPlot {
  TS_OBJECT(AmpSpectPlot1DC)
 public:
  AmpSpectPlot1DC() = default;
  explicit AmpSpectPlot1DC(rt::ArchiveInit a) : ProfileSpectrumPlot(a) {}
  AmpSpectPlot1DC* mode(int32_t m) { return mode_ = uint8_t(m), this; }
  int32_t mode() const { return mode_; }

 protected:
  void initPlotCell() override;
  double value(double p, double K, double J, double w, double e) const override;
  bool perPixel() const override { return xUnitsConverter() != nullptr; }

 private:
  uint8_t mode_ = 0;
};

// The normalised autocovariance of each profile against the lag in pixels.
class AutocovPlotDC : public D2PlotDC {
  TS_OBJECT(AutocovPlotDC)
 public:
  AutocovPlotDC() = default;
  explicit AutocovPlotDC(rt::ArchiveInit a) : D2PlotDC(a) {}
  DataCell* process() override;

 protected:
  void initPlotCell() override;
};

// The angular spectrum of a texture map: the first record in vector 3, the others in vector 0,
// each normalised to its largest value.
class TextureLayPlotDC : public D2PlotDC {
  TS_OBJECT(TextureLayPlotDC)
 public:
  TextureLayPlotDC() = default;
  explicit TextureLayPlotDC(rt::ArchiveInit a) : D2PlotDC(a) {}
  DataCell* process() override;

 protected:
  void initPlotCell() override;
};

// The encircled energy of a point-spread function in percent against the radius.
class EncEnergyPlotDC : public D2PlotDC {
  TS_OBJECT(EncEnergyPlotDC)
 public:
  EncEnergyPlotDC() = default;
  explicit EncEnergyPlotDC(rt::ArchiveInit a) : D2PlotDC(a) {}
  uint32_t defaultExtent() const override { return (400u << 16) | 350u; }
  // Micrometres when the application has a numerical aperture, else waves per radius.
  const char* xLabelNow();
  const char* xLabelAbbrevNow();
  int32_t internalXPrecNow();
  DataCell* process() override;

 protected:
  void initPlotCell() override;

 private:
  bool hasAperture() const;
};

// The environment test's curves, copied as they are; their y limits are always their own.
class AmpFreqPlotDC : public D2PlotDC {
  TS_OBJECT(AmpFreqPlotDC)
 public:
  AmpFreqPlotDC() = default;
  explicit AmpFreqPlotDC(rt::ArchiveInit a) : D2PlotDC(a) {}
  DataCell* process() override;

 protected:
  void initPlotCell() override;
};

class EnvirNoisePlotDC : public D2PlotDC {
  TS_OBJECT(EnvirNoisePlotDC)
 public:
  EnvirNoisePlotDC() = default;
  explicit EnvirNoisePlotDC(rt::ArchiveInit a) : D2PlotDC(a) {}
  DataCell* process() override;

 protected:
  void initPlotCell() override;
};
