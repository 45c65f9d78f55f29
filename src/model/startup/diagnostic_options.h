// The bits of the diagnostic-options word (startupSettings.diagnosticOptions, set from the command
// line and the initialisation file), one name each, in the order the desktop lists them (its
// "Diagnostic options" names, diagnostic_option_name). Most take effect only while diagnostics are
// enabled (startupSettings.diagnosticsEnabled); each user says where one does not.
#pragma once
#include <cstdint>

enum : uint32_t {
  kDiagKeepAllBuckets = 0x1,           // "Keep all intensity buckets"
  kDiagKeepScan = 0x2,                 // "Keep SWLI diagnostic data"
  kDiagSaveScan = 0x4,                 // "Save SWLI diagnostic data"
  kDiagFdaTimeReport = 0x8,            // "FDA time report (F6)"
  kDiagCrossHatch = 0x10,              // "Cross Hatch - Periodic Pattern": its energy results
  kDiagSaveFda = 0x20,                 // "FDA save diag files to fda_diag": the analysis's state
  kDiagTraceScripts = 0x40,            // "Trace TessaScript"
  kDiagAutoSeqNonStop = 0x80,          // "Auto seq non-stop"
  kDiagAutoSeqNextScanLength = 0x100,  // "Auto seq next scan length"
  kDiagAutoSeqRandomScanLength = 0x200,  // "Auto seq random scan length"
  kDiagAutoSeqRandomInterval = 0x400,  // "Auto seq random interval"
  kDiagSynthetic = 0x800,              // "Simul acquire with generate": generated data, no frames
  kDiagDebugAutoNull = 0x1000,         // "Debug Auto Null"
  kDiagMinArea = 0x2000,               // "No scan region culling"
  kDiagDebugAutoFocusAndTilt = 0x4000,  // "Debug auto focus and tilt"
  kDiagAftSaveScanData = 0x8000,       // "AFT save FDA data"
  kDiagAftSaveHeights = 0x10000,       // "AFT save height data"
  kDiagAftNoMotion = 0x20000,          // "AFT don't move"
  kDiagRandomFocusZero = 0x40000,      // "Random focus zero"
  kDiagRandomTiltZero = 0x80000,       // "Random tilt zero"
  kDiagConvertedPhase = 0x100000,      // "Auto save converted phase data"
  kDiagRandomLightLevel = 0x200000,    // "Random light level"
  kDiagLiveViewDuringPattern = 0x400000,  // "Live view during pattern"
  kDiagFastSubNyquist = 0x800000,      // "Fast subnyquist scans": the further scan types offered
  kDiagNoPhaseProcessing = 0x1000000,  // "No phase processing"
  kDiagDebugPreConnect = 0x2000000,    // "Debug pre-connect"
  kDiagUseVexorCal = 0x4000000,        // "Use VexorCal"
  kDiagDebugPatternScript = 0x8000000,  // "Debug pattern script"
  kDiagAnalysisTime = 0x10000000,      // "Time analysis"
  kDiagFtpDiagnostics = 0x20000000,    // "FTP enable diagnostics"
  kDiagManualShutter = 0x40000000,     // "Enable manual shutter"
  kDiagRampDiagnostics = 0x80000000u,  // "Ramp diagnostics": the ramp choice, every FDA resolution
};
