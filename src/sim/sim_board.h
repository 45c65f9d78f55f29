// The simulated instrument boards of the serial command link (VKTR, RQI, HLF and FTP boards):
// one table-driven model that answers command frames as the board's firmware would, and a port
// that serves it on the master side of a pseudo terminal, whose slave the program opens.
#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/sim_world.h"

// What the board keeps: identity EEPROM, read-outs, registers and ramp slots. Every field is
// what a command writes or what a read answers.
struct SimBoardState {
  int board = 1;  // 1 VKTR, 3 RQI, 6 HLF, 7 FTP
  // Identity EEPROM and software version.
  uint8_t ee_system = 6, ee_camera = 20, ee_light = 2, ee_board = 1;
  uint32_t ee_serial = 100001;
  uint16_t ee_date = 2612;
  uint8_t version = 14;
  // Fault codes and supply read-outs (ADC counts).
  uint8_t syserr = 0, power_chk = 0, pzt_chk = 0, dd_voltchk = 0;
  uint8_t adc_p12 = 204, adc_n15 = 15, adc_p15 = 220, adc_p200 = 190;
  // Light level (the register value as sent), its mode and stability.
  uint16_t llc = 0;
  uint8_t llc_mode = 0;
  uint16_t llc_mode_value = 0;
  uint8_t llc_stable = 1;
  // In the light's "Knob" mode (3) the instrument's knob sets the light: the level is the knob's
  // and the level writes change nothing.
  uint16_t knob = 0;
  int llc_drift = 0;  // each level read moves the level by this much: a light that never settles
  uint16_t pzt[3] = {0, 0, 0};
  uint8_t pzt_power = 0, pzt_type = 0, pzt3_disconnect = 0;
  uint16_t pifoc_level = 0, pifoc_reset_value = 0;
  uint8_t pifoc_reset_byte = 0;
  uint8_t camera_res = 0;
  std::vector<uint8_t> custom_camera;
  uint8_t io[2048] = {};  // I/O space 4096..6143
  uint16_t ramp_dac = 0;
  // Ramp slots: what RAMP_LOAD, RAMP_DATA and RAMP_COMPLETE sent.
  struct Slot {
    bool loaded = false, complete = false;
    uint8_t ramp_id = 0, polar = 0;
    uint16_t n_points = 0, offset = 0, trig_start = 0, trig_end = 0, update_rate = 0;
    std::vector<uint16_t> points;
  };
  std::vector<Slot> slots;  // 12 on VKTR and FTP boards, 4 on RQI and HLF boards
  int loading_slot = -1;
  int running_slot = -1;
  int idle_after_reads = 0;  // RAMP_IDLE reads that still say busy after a start
  double ramp_end = 0;       // on a clock: when the started ramp has played its last point
  uint8_t ramp_data_status = 0;
  uint8_t update_rate_status = 0;
  // Motors (turret 1..5).
  uint8_t motor_position[4] = {1, 1, 1, 1};
  bool motors_stuck = false;  // moves are acknowledged but the motors stay where they are
  // VKTR PIFOC compensation circuit.
  uint8_t adc_channel = 0, adc_range = 0, adc_enable = 0;
  uint16_t adc_setup = 0;
  int32_t adc_value[8] = {};
  uint8_t adc_shift = 4;
  int32_t pc_values[5] = {};  // min, max, first, mid, last
  uint16_t pc_words[2] = {};
  uint8_t pc_shift = 4;
  uint8_t comp_load[9] = {};
  int pc_ramp_done = 0;
  uint8_t expansion = 1;
  uint8_t zoompos_report = 0, turretpos_report = 0, lczdrive = 0;
  // The VKTR zoom's local buttons act while the I/O byte at 4352 (io[256]) is 1.
  // RQI and HLF registers.
  uint8_t av_mode = 0, rs_mode = 0;
  int av_moving_reads = 0, rs_moving_reads = 0;  // reads that still say "moving"
  uint8_t wand = 0, wand_motion = 0, focus_lock = 0, shutter_state = 0, shutter_output = 0;
  int video_prints = 0;
  uint8_t pelta_init_reply = 0, pelta = 0;
  int32_t pelta_pos = 0;
  uint8_t pelta_status[2] = {0, 0};
  uint8_t pzt3 = 0, pzt3_pwrchk = 0, pzt3_status = 0;
  uint16_t pzt3_ramp[3] = {0, 0, 0};
  int pzt3_resets = 0, uart_resets = 0;
  // FTP position detector.
  uint8_t qdx_locked = 1, qdx_measerr = 0;
  int qdx_resets = 0;
};

// Fault knobs: each counts down as it is used.
struct SimBoardFaults {
  int nak = 0;             // answer this many commands with a refusal
  int nak_after = 0;       // frames answered as usual before those refusals begin
  int bad_checksum = 0;    // answer this many with a damaged checksum
  bool silent = false;     // answer nothing
  int reports_before = 0;  // unasked reports sent before each of this many answers
  int reports_each = 1;    // how many reports go before one answer
  bool wrong_echo = false; // a data reply that echoes another code
  bool empty_frame = false;  // answer with a frame of length 0
};

// A device at the far end of a serial port: it tells where a complete frame ends and answers it.
class SimSerialDevice {
 public:
  virtual ~SimSerialDevice() = default;
  // The number of bytes of the frame that starts the buffer once complete, 0 while incomplete.
  virtual size_t frame_size(const uint8_t* data, size_t n) const = 0;
  // Answers the bytes of one frame; appends what the device sends back.
  virtual void handle(const std::vector<uint8_t>& frame, std::vector<uint8_t>* out) = 0;
  // Appends what the device sends on its own by now (a reply that takes time); nothing by default.
  virtual void tick(std::vector<uint8_t>* out) { (void)out; }
  SimClock* clock = nullptr;  // the time the device keeps, when it keeps one
};

class SimBoard : public SimSerialDevice {
 public:
  explicit SimBoard(int board);
  SimBoardState state;
  SimBoardFaults faults;
  // The world the board drives (its PZT ramp and gain, its light) on the clock; without a world
  // the board only keeps its registers.
  SimWorld* world = nullptr;
  // With a world the RQI board's Pelta counter counts its travel (lambda / 254 per count, 32 bits
  // wrapping) from pelta_offset counts, which its initialisation sets to count from 0 where the
  // stage stands; without a world it answers pelta_pos as set.
  SimGauge pelta_gauge;
  int pelta_mode = 25;
  int64_t pelta_offset = 0;
  // The drive clock of a slot: 4000 / (65536 - updateRate) kHz.
  static double ramp_clock_hz(uint16_t update_rate);
  // The light fraction a light-level register value gives on this board: VKTR and FTP boards
  // take the largest level minus the level (register up = brighter), RQI and HLF boards the
  // level byte itself on an inverted scale (byte up = darker).
  double light_fraction(uint16_t reg) const;
  // Every complete frame received, as sent (length byte and checksum included).
  std::vector<std::vector<uint8_t>> received;
  void handle(const std::vector<uint8_t>& frame, std::vector<uint8_t>* out) override;
  // An unasked report (code and value) the board sends on its own.
  static std::vector<uint8_t> report(uint8_t code, uint8_t value);
  size_t frame_size(const uint8_t* data, size_t n) const override;

 private:
  void answer(int op, const uint8_t* d, int n, std::vector<uint8_t>* reply, bool* ack);
};

// Reads the board's settings written by the scenario generator (key=value lines: board, port,
// ee_*, version, fault codes, read-outs) into a board; the port name it serves goes to *port.
// False when the file cannot be read or a line is not understood.
bool sim_board_settings(const char* path, SimBoard* board, std::string* port);

// A device (a board, a temperature controller) served on a pseudo terminal. With a virtual clock
// the device answers from the program's own thread whenever the serial library waits (nothing
// runs on its own; a silent device costs the clock its time-outs); without one a thread serves
// it in real time.
class SimBoardPort {
 public:
  SimBoardPort(SimSerialDevice* device, SimClock* clock);
  ~SimBoardPort();
  SimBoardPort(const SimBoardPort&) = delete;
  SimBoardPort& operator=(const SimBoardPort&) = delete;
  const std::string& slave_path() const { return slave_; }
  bool ok() const { return master_ >= 0; }
  // Reads what the program sent and answers every complete frame; answers whether it wrote.
  bool serve();
  // Sends an unasked report at once.
  void send_report(uint8_t code, uint8_t value);
  // Sends bytes of the device's own at once.
  void send_bytes(const std::vector<uint8_t>& bytes);
  std::mutex& lock() { return lock_; }
  // For a device served in real time whose answers keep to the camera's frames (the wave monitor,
  // asked between frames): serves from the caller's thread what the program sends until `due`
  // (a moment more when called late), then waits, up to a second, until the answers written
  // meanwhile have reached the program's end. However late the port's own thread runs, the frame then comes
  // after the answers to what was asked before it, as on the instrument.
  void serve_until(std::chrono::steady_clock::time_point due);

 private:
  friend int sim_board_wait(int fd, short events, int ms);
  friend void sim_board_sleep_serving(int32_t ms);
  // Serves the port (first giving the program's last bytes a moment to arrive when await_input is
  // set) and, when it wrote, waits up to ms for the bytes to reach the slave's queue.
  void serve_delivered(int ms, bool await_input);
  SimSerialDevice* board_;
  SimClock* clock_;
  int master_ = -1;
  std::string slave_;
  std::vector<uint8_t> pending_;
  uint64_t out_seq_ = 0, seen_seq_ = 0;
  std::mutex lock_;
  std::thread thread_;
  bool stop_ = false;
};

// The serial library's wait while virtual-clock ports exist (installed by the first, removed by
// the last).
int sim_board_wait(int fd, short events, int ms);
// The sleep and the clocks the instrument layer uses, on the clock of the virtual-clock ports
// (the calendar clock counts from sim_board_epoch).
void sim_board_sleep(int32_t ms);
// The same sleep for devices that answer during the program's pauses rather than while it waits
// to read (a text terminal polled for waiting bytes): the ports are served before and after the
// clock advances, and what they sent has reached the program's end of the line when it returns.
void sim_board_sleep_serving(int32_t ms);
int64_t sim_board_time_sec();
double sim_board_clock_sec();
constexpr int64_t sim_board_epoch = 1800000000;
