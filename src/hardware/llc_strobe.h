// The strobed light as the light-level dialog reaches it: the waveform generator's frequency, which
// is the light pulses' rate, and the LED node's pulse width and phase. The dialog's duty-cycle and
// phase sliders and its frequency field read and write them through these calls.
#pragma once
#include <cstdint>

struct sysInfo;

// Whether the instrument is a CAN instrument whose LED node drives a light source.
bool llc_strobe_driver(const sysInfo* si);

// The generator's frequency in Hz, 0 when it cannot be read (also without a mapped generator).
float llc_strobe_frequency(sysInfo* si);

// What the LED node holds when the dialog opens: its phase in degrees and the duty cycle in
// percent (frequency x pulse width x 100), each only when its read succeeded.
struct llcStrobeState {
  bool havePhase = false;
  float phase = 0;
  bool haveDuty = false;
  float duty = 0;
};
llcStrobeState llc_strobe_read(sysInfo* si);

// A new pulse rate: the generator set to hz (its answer not examined), its error queue read and
// logged ("Waveform Error - %d, %s\n" an entry) after 250 ms, then the LED node's set-up code
// read and written back twice, 250 ms apart, so the node takes up the new rate. 0, or the error of
// the queue read or of the set-up read or writes, which ends the step there.
int llc_strobe_set_frequency(sysInfo* si, float hz);

// The most error-queue entries one change reads: a generator that never answers an empty queue
// must not hold the dialog.
constexpr int kLlcStrobeMaxQueueReads = 32;
