// The position instruments at the far end of their serial ports (the QDX interferometer readout,
// a Heidenhain length readout, a Metronics readout), reading the travel of the world's stage.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/sim_board.h"
#include "sim/sim_world.h"

// A device answering line commands that end in a line feed or a carriage return.
class SimLineDevice : public SimSerialDevice {
 public:
  SimWorld* world = nullptr;
  SimGauge gauge;
  bool silent = false;                 // answers nothing
  std::vector<std::string> replies;    // sent as they stand (line ends included) instead of the
                                       // next readings, first first
  std::vector<std::string> commands;   // every command received, line end included
  size_t frame_size(const uint8_t* data, size_t n) const override;
  void handle(const std::vector<uint8_t>& frame, std::vector<uint8_t>* out) override;

 protected:
  double now() const { return clock ? clock->now() : 0.0; }
  virtual void answer(const std::string& command, std::string* reply) = 0;
  // The next queued reply in place of the reading; false when none is queued.
  bool queued(std::string* reply);
};

// The QDX readout: "*CLS", "*RST" (counts from 0 again), "R? 1,M" (the count), "R? 1,G" (the
// status word), "WR 1,A,#H8" (clears the overflow). Its 32-bit count restarts from 0 when it
// passes either end and shows the overflow bit 0x40 alone in its status until cleared.
class SimQdx : public SimLineDevice {
 public:
  int mode = 25;
  int64_t count_offset = 0;   // counts added to those of the travel
  uint32_t status = 0x300;    // the status word without the overflow bit
  bool overflow = false;
  int resets = 0, clears = 0;
  // The count the readout reports for a raw count, and the band it lies in (0 inside 32 bits).
  static int32_t reported(int64_t raw, int* band);

 protected:
  void answer(const std::string& command, std::string* reply) override;

 private:
  int64_t raw_count();
  int band_ = 0;
  int64_t zero_ = 0;
};

// The Heidenhain readout: each STX (0x02) is answered with the position in millimetres, a sign,
// blanks and the digits with `decimals` places, ended by a carriage return.
class SimHeidenhain : public SimLineDevice {
 public:
  int decimals = 4;
  size_t frame_size(const uint8_t* data, size_t n) const override;

 protected:
  void answer(const std::string& command, std::string* reply) override;
};

// The Metronics readout: "KEY 1" is answered with the position and its unit ("mm", or "in"
// with inches set), ended by a carriage return and a line feed.
class SimMetronics : public SimLineDevice {
 public:
  bool inches = false;

 protected:
  void answer(const std::string& command, std::string* reply) override;
};

// Reads a serial readout's settings written by the scenario generator (key=value lines: kind
// qdx, heid or metronics, port, travel, offset, drift and noise in millimetres, scale, mode,
// inches, and the room's temperature, pressure and humidity into the world): the device made for
// the kind, reading that world, and the port it serves. False when the file cannot be read, the
// kind is not a serial readout or a line is not understood.
bool sim_readout_settings(const char* path, SimWorld* world, std::unique_ptr<SimLineDevice>* device,
                          std::string* port);
