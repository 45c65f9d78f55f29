// The positions of the dynamic manager's cells in its three collections, shared by the files that
// make up the manager.
#pragma once

namespace dyn_cells {

enum Param {
  kLlcMode, kLedFrequency, kPhaseDelay, kDynamicLlcMode, kDriverFrequency, kAmplitude, kOffset, kWaveform,
  kCustomWaveform, kGeneratorOutput, kSweepMode, kStartFrequency, kEndFrequency, kFrequencyIncrement,
  kStartPhaseDelay, kEndPhaseDelay, kPhaseDelayIncrement, kMovie, kMovieFileBase, kMovieDataDir, kMovieWindow,
  kReferenceMeasurement, kFailureAction, kPlaybackAction, kFramesPerSec, kJumpToFrame, kParamCount
};

enum Attrib {
  kALlcMode, kALedFrequency, kAPhaseDelay, kADynamicLlcMode, kADriverFrequency, kAAmplitude, kAOffset, kAWaveform,
  kACustomWaveform, kAGeneratorOutput, kASweep, kASweepMode, kAStartFrequency, kAEndFrequency,
  kAFrequencyIncrement, kAStartPhaseDelay, kAEndPhaseDelay, kAPhaseDelayIncrement, kACurrentSweepMeas,
  kASweepMeasCount, kAMovie, kAMovieFileBase, kAMovieFileName, kAMovieDataDir, kAMovieWindow,
  kAReferenceMeasurement, kAFailureAction, kAPlaybackAction, kAFramesPerSec, kAttribCount
};

enum Button { kStartSweep, kConvertMovie, kPlayMovie, kPauseMovie, kForwardMovie, kBackMovie, kClearMovie, kButtonCount };

// Unit codes of the cells: hertz, degrees, volts.
constexpr int kHertz = 1101;
constexpr int kDegrees = 33;
constexpr int kVolts = 1201;

}  // namespace dyn_cells
