// The QEDMI three-channel interferometer board (posInstrType 4) on the instrument board's
// register access: its configuration file, the channel control words, the position of the
// primary channel or the mean of the averaged channels, the general and channel status, and the
// diagnostic dumps. The board's record lives in the system record's posInstrData while it is
// open. Each operation but the formatters and printers returns an error number.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/sys_info.h"

constexpr int kQedmiChannels = 3;
constexpr int kQedmiLineMax = 100;      // characters of a configuration line, its line end included
constexpr int kQedmiLabelMax = 10;
constexpr int kQedmiDiagOptMax = 32;    // options 1-32, one bit each of diagOpts
constexpr size_t kQedmiMessageRoom = 1024;  // the configuration reader's message text
constexpr size_t kQedmiDumpRoom = 999;      // the printers' text

struct qedmiChanCfg {
  int32_t chanId, disabled, average, outputType, polarity, resolution, filterCutFreq, nomDataRate;
  double scaleFactor;
  char label[kQedmiLabelMax + 1];
};

struct qedmiChanStatus {
  int32_t chanId;
  uint8_t disabled, average;
  uint8_t pllError, velocityError, filterOverflow, glitchDetected, measSigLost, refSigLost, phaseOverflow;
  uint8_t anyError;
};

// The general status flags in the order of their dump.
enum : int {
  QEDMI_INT_PENDING, QEDMI_DLL0_LOCKED, QEDMI_DLL1_LOCKED, QEDMI_PLL_LOCKED, QEDMI_REF_PRESENT,
  QEDMI_PLL_ERROR, QEDMI_MEAS_ERROR, QEDMI_GENERAL_FLAGS
};

struct qedmiInfo {
  // The configuration, as the file gives it.
  uint32_t diagOpts;    // bit n-1 for option n
  int32_t avgChannels;  // the reading is the mean of the channels chosen for averaging
  int32_t primChanId;   // the first enabled channel of the file, 0 without one
  qedmiChanCfg chan[kQedmiChannels];
  // What was last written and read, kept for diagnosis.
  uint16_t controlWord[kQedmiChannels];
  uint8_t generalStatusRaw;
  uint8_t chanStatusRaw[kQedmiChannels];
  int32_t lastCount[kQedmiChannels];  // INT32_MAX while a read is pending or failed
  uint8_t generalStatus[QEDMI_GENERAL_FLAGS];
  qedmiChanStatus chanStatus[kQedmiChannels];
};

int pi_qedmi_open(sysInfo* si);
int pi_qedmi_init(sysInfo* si);
// Channel 1-3, or any other for the primary channel (or the mean of the averaged channels when
// the configuration averages), in millimetres at the index of air.
int pi_qedmi_read_pos(sysInfo* si, int channel, double index_air, double* mm);
int pi_qedmi_close(sysInfo* si);

int qedmi_dev_open(int device, int32_t* handle, qedmiInfo** record);
int qedmi_dev_close(int32_t* handle, qedmiInfo** record);
// Programs the board from `config` (the record's own configuration when null).
int qedmi_hw_init(int32_t handle, qedmiInfo* record, const qedmiInfo* config);
uint16_t qedmi_control_word(const qedmiChanCfg& chan);
int qedmi_read_channel_pos(int32_t handle, qedmiInfo* record, int channel, int32_t* count);
int qedmi_select_channel(int32_t handle, int enable, int channel);
int qedmi_read_general_status(int32_t handle, qedmiInfo* record, uint8_t flags[QEDMI_GENERAL_FLAGS]);
int qedmi_read_channel_status(int32_t handle, qedmiInfo* record, int channel, qedmiChanStatus* status);
int qedmi_read_signal_strength(int32_t handle, qedmiInfo* record, int channel, int16_t* value);
// The count of a channel in millimetres: wavelength in air x count / 64 x the channel's scale.
double qedmi_count_mm(int32_t count, double index_air, double scale_factor);

// Parses the file into the record's configuration; message (kQedmiMessageRoom) says what was wrong.
int qedmi_read_config_file(const char* path, qedmiInfo* record, char* message);

// Append their lines to text (room bytes, zero-ended) while a whole line still fits.
void qedmi_format_config(const qedmiInfo* record, char* text, size_t room);
void qedmi_format_general_status(const uint8_t flags[QEDMI_GENERAL_FLAGS], char* text, size_t room);
// signal: null for none.
void qedmi_format_channel_status(const qedmiChanStatus* status, const int16_t* signal, char* text, size_t room);
void qedmi_print_config(FILE* out, const qedmiInfo* record);
void qedmi_print_general_status(FILE* out, const uint8_t flags[QEDMI_GENERAL_FLAGS]);
void qedmi_print_channel_status(FILE* out, const qedmiChanStatus* status, const int16_t* signal);
