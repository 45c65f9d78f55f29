// The position readouts on a serial port named by the record's device text: the QDX
// interferometer readout (kind 2, counts), a Heidenhain length readout (kind 3) and a Metronics
// readout (kind 9), both in millimetres. The open port is the record's posInstrHandle (-1 closed).
// Each returns an error number; replies are bounded, so a device that never ends its line costs a
// time-out or a refusal, never an overrun.
#pragma once
#include <cstdint>

#include "core/sys_info.h"

// QDX status codes, decoded from the status word.
enum : int32_t {
  QDX_STAT_OK = 0,
  QDX_STAT_NOT_STABLE = 1,
  QDX_STAT_NO_REF_SIG = 2,
  QDX_STAT_REF_SIG_ERR = 3,
  QDX_STAT_NO_MEAS_SIG = 4,
  QDX_STAT_MEAS_SIG_ERR = 5,
  QDX_STAT_OVERFLOW = 6,
  QDX_STAT_VELOCITY = 7,
  QDX_STAT_LOW_PWR = 8,
};
// A reply line holds at most this many characters before its line feed.
constexpr int kQdxReplyMax = 95;

int pi_qdx_open(sysInfo* si);
int pi_qdx_init(sysInfo* si, int32_t* status);
int pi_qdx_pos(sysInfo* si, int32_t* count, int32_t* status);
int pi_qdx_close(sysInfo* si);
int qdx_reset(sysInfo* si);
int qdx_read_status(sysInfo* si, int32_t* status);
// One reply line as a decimal integer (no digits read as 0); a line beyond kQdxReplyMax
// characters or a failed read gives ERR_POS_INSTR_COMM.
int qdx_read_reply(sysInfo* si, int32_t* value);
// The code the status word gives, by the first rule that applies.
int32_t qdx_decode_status(uint32_t word);
const char* qdx_status_name(int32_t code);

int pi_heid_open(sysInfo* si);
int pi_heid_init(sysInfo* si, int32_t* status);
int pi_heid_pos(sysInfo* si, double* mm, int32_t* status);
int pi_heid_close(sysInfo* si);
int heid_read_val(sysInfo* si, double* mm);

int pi_metronics_open(sysInfo* si);
int pi_metronics_init(sysInfo* si);
int pi_metronics_pos(sysInfo* si, double* mm);
int pi_metronics_close(sysInfo* si);
int metronics_read_pos(sysInfo* si, double* mm);
