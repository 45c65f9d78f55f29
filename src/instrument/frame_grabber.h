// The frame-grabber layer over the acquisition device library: start-up of the acquisition
// system, which input device and mode are current and open, subsampling, frame skip and trigger,
// live video, the align/view camera switch, grabbing and copying frames into frame buffers, and
// the camera's shutter and gain. All operations answer 0 or an error number.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "core/sys_info.h"
#include "instrument/acq_requests.h"

constexpr int kAcqLockWaitMs = 500;

// The acquisition window settings: mode slot, grab skip, subsampling and the delivered window.
struct acqWindowSettings {
  int32_t modeSlot;
  int32_t grabSkip;
  int32_t subsample;
  windowInfo window;
};

// ---- device and mode set-up ----

// Start-up of record 0: calibration (through si_read_calibration), the system lock, binding,
// enumeration, the mode slots, the device opened in the acquisition and then the live mode.
int acq_mgrinit(int cal_file_num, const char* cal_path);
// Makes input_device and mode current on the library (reopening when either changed) and, with
// open set, opens the device in them.
int pl_device_setup(sysInfo* si, uint32_t input_device, uint32_t mode, int open);
int pl_device_open(sysInfo* si);
// Subsampling, frame skip and area of interest of the live (1) or acquisition (0) mode.
int pl_mode_setup(sysInfo* si, int live);
// Reads the current mode's geometry (and, for the acquisition mode, its timing) into si.
int pl_update_sysinfo(sysInfo* si, int live);
int pl_set_trig(sysInfo* si, double mode);
// The dispatch's trigger: 1 selects the externally triggered mode 2, anything else free run (1).
int fg_set_trig(sysInfo* si, int trigger);
// The camera's manual-shutter range in its own units (100..100 where it has none).
void fg_get_shutter_range(const sysInfo* si, double* minimum, double* maximum);
// Sets the manual shutter, clamped to that range; for the cameras that count in microseconds of
// the frame period the value is a percentage of the period. ERR_INVALID_PARAM on a camera without
// a manual shutter.
int fg_set_manual_shutter(sysInfo* si, double value);
// Reads the manual shutter back in the same terms: a percentage of the frame period for those
// cameras, the device's value for the others; ERR_INVALID_PARAM without a manual shutter.
int fg_get_manual_shutter(sysInfo* si, double* value);
// The camera's shutter in microseconds; the cameras that count in steps of 20 microseconds get
// (and give back) their own steps.
int fg_set_shutter(sysInfo* si, double value);
int fg_get_shutter(sysInfo* si, double* value);
int pl_interlaced(sysInfo* si);
int pl_input_inverted(sysInfo* si);
bool pl_display_portrait(const sysInfo* si);
// The video monitor's overlay: origin 0, 0 and the live image's size over its subsampling while
// live video runs (else the acquisition's), and the overlay scale, 1 or 2.
void fg_get_overlay_window(const sysInfo* si, windowInfo* window, int32_t* scale);
// True when the camera modes within 1 frame/s of the rate carry different mode codes (their bits
// per pixel): a later nonzero code that differs from the first one's.
bool fg_rate_has_several_modes(const sysInfo* si, double rate);
int pl_set_camera_mode(sysInfo* si, int live);
// The live (1) or acquisition (0) camera mode made current and open (pl_set_camera_mode).
int fg_set_camera_mode(sysInfo* si, int live);
// Starts (1) live video, or stops it (0) and leaves the device open in the acquisition mode.
int pl_set_live(sysInfo* si, int on);
int fg_set_live(sysInfo* si, int on);
// Around grabbing from live video: start 1 (live video must run, else ERR_INVALID_PARAM) keeps the
// live mode slot and subsampling in *slot and *subsample and brings live video to the acquisition
// mode (a camera that switches modes live takes it, another stops live video when the modes
// differ); start 0 gives the kept mode back. Waits 200 ms after a switch; the overlay display
// mode is left 2 when starting, 4 when ending, whatever the answer.
int fg_set_live_grab_mode(sysInfo* si, int start, int32_t* slot, int32_t* subsample);
int pl_reset_mode(sysInfo* si);
// 1 align (the secondary camera when it has a mode), 0 view (the primary camera).
int pl_set_av_camera_mode(sysInfo* si, int position);
// A changed request maps the old full window onto the new one: *mapped is that mapping's x scale
// (+k: the new image k times larger, -k: k times smaller).
int pl_set_acq_window(sysInfo* si, acqWindowSettings* current, acqWindowSettings* requested,
                      int32_t* mapped, uint8_t* changed);
// True when the live and acquisition modes have equal size, subsampling and bits per pixel.
bool pl_modes_match(const sysInfo* si);
bool fg_modes_match(const sysInfo* si);
// Camera control over the instrument board (UZ link) or the CAN bridge, by board type.
int pl_board_setup(sysInfo* si, int live);
int pl_uz_setup(sysInfo* si, int live, int force);
// The camera set-up repeated over the UZ serial link in the record's current mode (live while live
// video runs); nothing on boards the link does not reach. 0 or a library error number.
int fg_reset_camera(sysInfo* si);
int pl_can_setup(sysInfo* si);

// ---- grabbing, copies and camera controls ----

// Starts grabbing count frames in the acquisition mode.
int pl_grab_frames(sysInfo* si, int count, int flag);
// Copies grabbed frame `frame` (-1: the newest) into dest's stored window. The copies refuse
// (ERR_PARAM_OUT_OF_RANGE, dest untouched) a target whose elements are narrower than the device's
// current mode pixels or whose buckets cannot hold its stored window of them.
int pl_copy_frame(sysInfo* si, fbmat* dest, int frame, int timeout_s);
// Copies the current live frame into a one-frame buffer. Copies from several threads (the live
// view's, a light control's) take turns under one lock, each waiting at most 10 s for it.
int pl_copy_fb(sysInfo* si, fbmat* dest);
void pl_stop(sysInfo* si);
// Grabs count frames into buckets 0 to count - 1 of dest (stopping live video for the time of
// the grab and restoring it on every path); 0 or the first error.
int fg_grab_buckets(sysInfo* si, fbmat* dest, int count, int timeout_s);
// Shutter and gain act only while the instrument is on (the shutter only on the primary camera).
int pl_set_shutter(sysInfo* si, double value);
int pl_get_shutter(sysInfo* si, double* value);
int pl_set_gain(sysInfo* si, int gain);

// ---- on-board processing ----

// Starts the device's on-board processing of the window with the parameter: on the calling
// thread, or with on_thread on a thread of its own (its result is fg_onboard_wait's). 242 on a
// device without on-board processing or when the thread cannot be started; a refused start
// answers the library's last error, which may be 0.
int pl_start_onboard_proc(sysInfo* si, int32_t parameter, const windowInfo* w, bool on_thread);
// Reads an on-board result (request commands 5 to 7, else 242); a refused read is logged and
// answers the library's error or ERR_ACQ_READ.
int pl_read_onboard_result(sysInfo* si, acqReadRequest* request);
// Stops the gain control (its error answered) and the device's acquisition.
int pl_stop_onboard_proc(sysInfo* si);
// The on-board scan of `frames` frames keeping `queue_size` frames per pixel (frames above
// kAcqOnBoardMaxFrames or queue sizes outside 1 .. frames: ERR_PARAM_OUT_OF_RANGE).
int fg_onboard_start(sysInfo* si, int32_t queue_size, int32_t frames, const windowInfo* w, bool on_thread);
// Waits for a start on its own thread and answers the start's result.
int fg_onboard_wait(sysInfo* si);
// The results of the window's on-board scan into data, waiting up to timeout_ms for each.
int fg_read_onboard_queue(sysInfo* si, const windowInfo* w, void* data, int32_t timeout_ms);
int fg_read_onboard_pfn(sysInfo* si, const windowInfo* w, uint16_t* data, int32_t timeout_ms);
int fg_read_onboard_contrast(sysInfo* si, const windowInfo* w, uint16_t* data, int32_t timeout_ms);
