/*
 * Drives the board through reads and writes at fixed register offsets and turns raw counts into
 * millimetres. pi_qedmi_open has to come first: it opens the device, fills a qedmiInfo record from
 * the optional configuration file and stores both handle and record in the sysInfo. pi_qedmi_init
 * then programs the channels from that record, and pi_qedmi_read_pos reads one channel or averages
 * several, checking the status of each channel it reads. The lower qedmi_ functions keep the last
 * raw values in the record, from which a failed reading is reported. pi_qedmi_close releases
 * handle and record.
 */
#include "instrument/posinstr/qedmi.h"

#include <cctype>
#include <climits>
#include <cstring>

#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/hooks.h"
#include "instrument/boards/register_access.h"
#include "instrument/posinstr/pos_instr_ctrl.h"

namespace {

constexpr int32_t kQedmiKind = 4;
// Offset 0 takes commands when written and gives the general status when read as a byte.
constexpr uint32_t kCommand = 0, kInitCommand = 8;
constexpr uint32_t kClearedAtInit[] = {16, 20, 24};
constexpr uint32_t kInterruptSetup = 28, kInterruptSetupValue = 0x1C0;

// Offsets 4, 8 and 12 for channels 1 to 3. Reading a dword there gives the count; writing a word
// sets the channel's control word.
uint32_t count_register(int channel) { return uint32_t(4 * channel); }
uint32_t signal_register(int channel) { return uint32_t(16 + 2 * channel); }
bool valid_channel(int channel) { return channel >= 1 && channel <= kQedmiChannels; }

// With open true, both a handle and a record are demanded, so callers may use posInstrData without
// a further test. Open and close pass false because they must also work on a closed instrument.
int check_record(const sysInfo* si, bool open) {
  if (!si) return ERR_SYS_INFO_NOT_AVAIL;
  if (si->posInstrType != kQedmiKind) return ERR_INVALID_PARAM;
  if (open && (si->posInstrHandle == -1 || !si->posInstrData)) return ERR_NO_POSITION_INSTR;
  return 0;
}

// What a failed reading leaves for its diagnosis.
struct ReadTrace {
  int channel = 0;
  const char* note = nullptr;
  // Holds a note that has to be formatted. note then points into this same object, so a copied
  // ReadTrace would still refer to the original's text.
  char note_text[48] = "";
  // Each flag is set only after its read has succeeded, which keeps the report from printing
  // values left over from an earlier reading.
  bool channel_status = false, general_status = false, signal = false;
  int16_t strength = 0;
};

// A channel's count and status; a channel in error also has its signal strength and the general
// status read, and gives `error`.
int read_checked(int32_t handle, qedmiInfo* r, int channel, int error, ReadTrace* t, double index_air, double* mm) {
  t->channel = channel;
  int32_t count = 0;
  if (int e = qedmi_read_channel_pos(handle, r, channel, &count)) return e;
  qedmiChanStatus st{};
  if (int e = qedmi_read_channel_status(handle, r, channel, &st)) return e;
  t->channel_status = true;
  if (st.anyError) {
    if (int e = qedmi_read_signal_strength(handle, r, channel, &t->strength)) return e;
    t->signal = true;
    uint8_t flags[QEDMI_GENERAL_FLAGS];
    if (int e = qedmi_read_general_status(handle, r, flags)) return e;
    t->general_status = true;
    // The extra reads above serve the diagnosis. If one of them fails, its own error is returned
    // in place of this one, and *mm is left alone in either case.
    return error;
  }
  *mm = qedmi_count_mm(count, index_air, r->chan[channel - 1].scaleFactor);
  return 0;
}

int read_position(int32_t handle, qedmiInfo* r, int channel, double index_air, ReadTrace* t, double* mm) {
  if (!r->avgChannels) {
    // A channel outside 1 to 3 falls back to the primary one: 0 with primChanId 2 reads channel 2.
    // If no channel is enabled, primChanId is 0 and the second test refuses it.
    if (!valid_channel(channel)) channel = r->primChanId;
    t->channel = channel;
    if (!valid_channel(channel)) {
      std::snprintf(t->note_text, sizeof t->note_text, "Invalid channel ID %d", channel);
      t->note = t->note_text;
      return ERR_PARAM_OUT_OF_RANGE;
    }
    if (r->chan[channel - 1].disabled) {
      t->note = "Channel is not enabled";
      return ERR_INVALID_PARAM;
    }
    return read_checked(handle, r, channel, ERR_POS_INSTR_READ, t, index_air, mm);
  }
  // When averaging, the channel argument is ignored. One disabled or failing channel fails the
  // whole reading, so a mean never rests on fewer channels than configured: 2.0 mm and 4.0 mm from
  // channels 1 and 3 give 3.0 mm.
  double sum = 0;
  int added = 0;
  for (int c = 1; c <= kQedmiChannels; ++c) {
    const qedmiChanCfg& cfg = r->chan[c - 1];
    if (!cfg.average) continue;
    t->channel = c;
    if (cfg.disabled) {
      t->note = "Channel is not enabled";
      return ERR_INVALID_PARAM;
    }
    double one = 0;
    if (int e = read_checked(handle, r, c, ERR_DMI_CANNOT_AVERAGE_READINGS, t, index_air, &one)) return e;
    sum += one;
    ++added;
  }
  // Guards the division when no channel is chosen for averaging.
  if (!added) return ERR_INVALID_PARAM;
  *mm = sum / added;
  return 0;
}

void report_read_failure(const qedmiInfo* r, const ReadTrace& t, int e) {
  tb_printf("Error reading QEDMI channel %d: %s\r\n", t.channel, tb_err_name(e));
  if (t.note) tb_printf("%s\r\n", t.note);
  // The status dumps need a FILE stream; without one the report ends after the lines above.
  FILE* out = tb_printf_stream();
  if (!out) return;
  if (t.channel_status && valid_channel(t.channel)) {
    std::fprintf(out, "QEDMI channel %d status:\r\n", t.channel);
    qedmi_print_channel_status(out, &r->chanStatus[t.channel - 1], t.signal ? &t.strength : nullptr);
  }
  if (t.general_status) {
    std::fprintf(out, "QEDMI general status:\r\n");
    qedmi_print_general_status(out, r->generalStatus);
  }
}

// option counts from 1, so option 1 is bit 0. Option 1 turns on the report of failed readings and
// option 2 the configuration dump at init.
bool option_set(const qedmiInfo* r, int option) { return r->diagOpts & (1u << (option - 1)); }

}  // namespace

double qedmi_count_mm(int32_t count, double index_air, double scale_factor) {
  // Multiplying by the double wavelength first keeps count / 64 from being an integer division. 64
  // counts at index 1 and scale 1 give one wavelength.
  return (kPiVacuumWavelength / index_air) * count / 64.0 * scale_factor * 1000.0;
}

// Packs the settings into bits 0 to 9; the masks keep an oversized value out of its neighbours'
// bits. Polarity 1, resolution 2, filter 3 and data rate 1 give 0x100 + 0x40 + 0x0C + 0x01 =
// 0x14D.
uint16_t qedmi_control_word(const qedmiChanCfg& c) {
  uint16_t w = 0;
  if (c.disabled) w |= 0x200;
  if (c.polarity) w |= 0x100;
  if (c.outputType) w |= 0x80;
  w |= uint16_t((c.resolution & 3) << 5);
  // Code 4 is no cut-off of its own: it programs as 0 does.
  if (c.filterCutFreq != 4) w |= uint16_t((c.filterCutFreq & 7) << 2);
  w |= uint16_t(c.nomDataRate & 3);
  return w;
}

// On success the caller owns both the handle and the zeroed record and gives them back through
// qedmi_dev_close.
int qedmi_dev_open(int device, int32_t* handle, qedmiInfo** record) {
  *record = nullptr;
  if (int e = rtio_open(device, handle)) return e;
  *record = static_cast<qedmiInfo*>(dm_calloc(1, sizeof(qedmiInfo)));
  if (!*record) {
    (void)rtio_close(handle);
    return ERR_NO_MEM;
  }
  return 0;
}

int qedmi_dev_close(int32_t* handle, qedmiInfo** record) {
  // The record is freed even if closing the device fails; the close error is still returned.
  const int e = *handle != -1 ? rtio_close(handle) : 0;
  if (*record) dm_free(*record);
  *record = nullptr;
  return e;
}

int qedmi_hw_init(int32_t handle, qedmiInfo* r, const qedmiInfo* config) {
  if (!config) config = r;
  // Cleared first, so that after a failure the record holds only words the board has accepted. The
  // first failed write ends the sequence and leaves the remaining channels unprogrammed.
  std::memset(r->controlWord, 0, sizeof r->controlWord);
  if (int e = rtio_out_dword(handle, kCommand, kInitCommand)) return e;
  for (uint32_t offset : kClearedAtInit)
    if (int e = rtio_out_dword(handle, offset, 0)) return e;
  if (int e = rtio_out_dword(handle, kInterruptSetup, kInterruptSetupValue)) return e;
  for (int c = 1; c <= kQedmiChannels; ++c) {
    const uint16_t word = qedmi_control_word(config->chan[c - 1]);
    if (int e = rtio_out_word(handle, count_register(c), word)) return e;
    r->controlWord[c - 1] = word;
  }
  return 0;
}

int qedmi_read_channel_pos(int32_t handle, qedmiInfo* r, int channel, int32_t* count) {
  *count = INT32_MAX;
  if (!valid_channel(channel)) return ERR_PARAM_OUT_OF_RANGE;
  // INT32_MAX marks the count as not read until the transfer has succeeded.
  r->lastCount[channel - 1] = INT32_MAX;
  uint32_t raw = 0;
  if (int e = rtio_in_dword(handle, count_register(channel), &raw)) return e;
  *count = r->lastCount[channel - 1] = int32_t(raw);
  return 0;
}

int qedmi_select_channel(int32_t handle, int enable, int channel) {
  if (!enable) return ERR_INVALID_PARAM;
  if (!valid_channel(channel)) return ERR_PARAM_OUT_OF_RANGE;
  // One bit per channel: 1, 2 and 4 for channels 1 to 3.
  return rtio_out_dword(handle, kCommand, 1u << (channel - 1));
}

int qedmi_read_general_status(int32_t handle, qedmiInfo* r, uint8_t flags[QEDMI_GENERAL_FLAGS]) {
  r->generalStatusRaw = 0;
  std::memset(r->generalStatus, 0, sizeof r->generalStatus);
  std::memset(flags, 0, QEDMI_GENERAL_FLAGS);
  uint8_t b = 0;
  if (int e = rtio_in_byte(handle, kCommand, &b)) return e;
  // Bit positions in the order of the QEDMI_ flags; bit 6 is not used. A byte of 0x82 sets
  // QEDMI_INT_PENDING (bit 7) and QEDMI_PLL_ERROR (bit 1).
  static const int kBits[QEDMI_GENERAL_FLAGS] = {7, 5, 4, 3, 2, 1, 0};
  for (int i = 0; i < QEDMI_GENERAL_FLAGS; ++i) flags[i] = (b >> kBits[i]) & 1;
  r->generalStatusRaw = b;
  std::memcpy(r->generalStatus, flags, QEDMI_GENERAL_FLAGS);
  return 0;
}

int qedmi_read_channel_status(int32_t handle, qedmiInfo* r, int channel, qedmiChanStatus* s) {
  *s = qedmiChanStatus{};
  if (!valid_channel(channel)) return ERR_PARAM_OUT_OF_RANGE;
  r->chanStatus[channel - 1] = qedmiChanStatus{};
  r->chanStatusRaw[channel - 1] = 0;
  uint8_t b = 0;
  // The channel status bytes sit at offsets 1 to 3, directly after the general status.
  if (int e = rtio_in_byte(handle, uint32_t(channel), &b)) return e;
  const qedmiChanCfg& c = r->chan[channel - 1];
  s->chanId = channel;
  // These two come from the configuration, not from the board.
  s->disabled = uint8_t(c.disabled), s->average = uint8_t(c.average);
  s->pllError = (b >> 7) & 1, s->velocityError = (b >> 6) & 1, s->filterOverflow = (b >> 5) & 1;
  s->glitchDetected = (b >> 4) & 1, s->measSigLost = (b >> 3) & 1, s->refSigLost = (b >> 2) & 1;
  s->phaseOverflow = (b >> 1) & 1;
  // Bit 0 is left out: 0x01 alone is no error, while 0x08 sets both measSigLost and anyError.
  s->anyError = (b & 0xFE) ? 1 : 0;
  r->chanStatusRaw[channel - 1] = b;
  r->chanStatus[channel - 1] = *s;
  return 0;
}

int qedmi_read_signal_strength(int32_t handle, qedmiInfo*, int channel, int16_t* value) {
  if (!valid_channel(channel)) return ERR_PARAM_OUT_OF_RANGE;
  uint16_t raw = 0;
  if (int e = rtio_in_word(handle, signal_register(channel), &raw)) return e;
  *value = int16_t(raw);
  return 0;
}

int pi_qedmi_open(sysInfo* si) {
  int e = check_record(si, false);
  const char* device = si ? si->posInstrNames[0] : nullptr;
  if (!e && (!device || !*device)) e = ERR_INVALID_PARAM;
  if (e) return e;
  // From here on a failed open leaves the instrument marked closed and without a record.
  si->posInstrHandle = -1;
  if (si->posInstrData) dm_free(si->posInstrData);
  si->posInstrData = nullptr;
  // The last character alone is the device number, so a name ending in 3 opens device 3.
  const char last = device[std::strlen(device) - 1];
  if (!std::isdigit(static_cast<unsigned char>(last))) {
    tb_printf("\"%s\" does not end with a digit\r\n", device);
    return ERR_INVALID_PARAM;
  }
  int32_t handle = -1;
  qedmiInfo* record = nullptr;
  e = qedmi_dev_open(last - '0', &handle, &record);
  if (!e && si->posInstrNames[1]) {
    // The file is looked for in the working directory before the configuration directory: say
    // which one is read.
    const char* path = nullptr;
    // If the search finds nothing, the name is used as given and the reader reports the failure.
    if (tb_find_config_file(si->posInstrNames[1], &path) != 0 || !path) path = si->posInstrNames[1];
    tb_printf("QEDMI configuration file \"%s\"\r\n", path);
    char message[kQedmiMessageRoom];
    e = qedmi_read_config_file(path, record, message);
    if (e) tb_printf("%s", message);
  }
  if (e) {
    (void)qedmi_dev_close(&handle, &record);
    tb_printf("Error opening QEDMI: %s\r\n", tb_err_name(e));
    return e;
  }
  // Stored only once everything has succeeded; the sysInfo now owns both.
  si->posInstrHandle = handle;
  si->posInstrData = record;
  return 0;
}

int pi_qedmi_init(sysInfo* si) {
  if (int e = check_record(si, true)) return e;
  auto* r = static_cast<qedmiInfo*>(si->posInstrData);
  if (option_set(r, 2))
    if (FILE* out = tb_printf_stream()) qedmi_print_config(out, r);
  const int e = qedmi_hw_init(si->posInstrHandle, r, nullptr);
  if (e) tb_printf("Error initializing QEDMI: %s\r\n", tb_err_name(e));
  return e;
}

int pi_qedmi_read_pos(sysInfo* si, int channel, double index_air, double* mm) {
  if (int e = check_record(si, true)) return e;
  auto* r = static_cast<qedmiInfo*>(si->posInstrData);
  ReadTrace trace;
  const int e = read_position(si->posInstrHandle, r, channel, index_air, &trace, mm);
  if (e && option_set(r, 1)) report_read_failure(r, trace, e);
  return e;
}

int pi_qedmi_close(sysInfo* si) {
  int e = check_record(si, false);
  if (!e && si->posInstrHandle != -1) {
    auto* r = static_cast<qedmiInfo*>(si->posInstrData);
    e = qedmi_dev_close(&si->posInstrHandle, &r);
    // r is a local copy, so the stored pointer to the freed record must be cleared separately,
    // even when the close reported an error.
    si->posInstrData = nullptr;
  }
  if (e) tb_printf("Error closing QEDMI: %s\r\n", tb_err_name(e));
  return e;
}
