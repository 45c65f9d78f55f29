// The path from the bridge's unasked messages to the window toolkit's instrument events: two
// receive queues that the library's callbacks fill on its own thread, two event queues filled by
// draining and decoding them, and the event the ND-wheel decoder signals when the wheel stops.
// Each queue holds at most kCanQueueLimit entries; a message that finds its queue full is dropped
// and counted, so a stalled reader cannot make the receive thread grow memory without bound.
#pragma once
#include <cstdint>

#include "core/sys_info.h"
#include "instrument/can/can_library.h"

constexpr int kCanQueueLimit = 1024;
constexpr int32_t kCanDeviceId = 0x43414E;  // "CAN", the layer's device-event source

enum : int32_t {
  CAN_EVENT_EMCY = 2,
  CAN_EVENT_ZOOM_HOMED = 3,
  CAN_EVENT_ZOOM_CHANGED = 4,
  CAN_EVENT_WAND_KEY1 = 5,
  CAN_EVENT_RING = 6,
  CAN_EVENT_SPOT = 7,
  CAN_EVENT_WAND_KEY2 = 8,
  CAN_EVENT_WAND_KEY3 = 9,
  CAN_EVENT_SLEEP = 10,
  CAN_EVENT_ZOOM_DOOR_OPEN = 12,
  CAN_EVENT_FOCUS = 13,
  CAN_EVENT_TURRET = 14,
};

struct canEvent {
  int32_t code;
  uint8_t message[24];  // the PDO message (20 bytes) or the emergency message it came from
};

// The dual-brush-motor node's registrations, its decoder and the zoom position its raw positions
// map to; the brush-motor layer installs them (none: such systems register and decode nothing).
struct canBrushMotorHooks {
  void (*register_pdos)(sysInfo* si);
  int (*decode)(sysInfo* si, const canPdoMsg* msg, int32_t* codes, int room);
  int32_t (*zoom_position)(const sysInfo* si, uint8_t raw);  // -1 for a raw position it does not know
};
void can_set_brush_motor_hooks(const canBrushMotorHooks* hooks);

int CanCreateSyncObjects();
void can_events_free_resources();
int can_register_events(sysInfo* si, int on);
int can_register_pdos(sysInfo* si);

void ReceivePdoHandler(int32_t count, int32_t overrun);
void ReceiveEmcyHandler(uint32_t value1, uint32_t value2, const uint8_t* data12, uint8_t code);
// The motion wrapper library's forms: a message of {COB-ID, word, 8 data bytes} and of {three
// values, a byte, 5 bytes, a byte}.
void ReceiveMotionPdoHandler(const void* message);
void ReceiveMotionEmcyHandler(const void* message);

bool can_process_msg_queues(sysInfo* si);
int can_get_event(sysInfo* si, int32_t* code, int32_t* value);
void can_post_event(const canEvent& event);
void can_post_sleep_request();
int can_decode_pdo(sysInfo* si, const canPdoMsg* msg, int32_t* codes, int room);

// Messages dropped at a full queue since the locks were last created.
uint32_t can_queue_overruns();

// The ND wheel's stop signal (manual reset; set while the wheel stands).
bool can_ndw_event_exists();
int can_ndw_event_create();
void can_ndw_event_close();
void can_ndw_event_set();
void can_ndw_event_reset();
// True when the event is set within ms milliseconds (ms < 0: wait for good).
bool can_ndw_event_wait(int32_t ms);
