// The device-event multiplexer: a table of up to ten event sources (motion controllers, serial
// devices, CAN nodes, window-message sources) and one polling thread that asks the enabled
// device sources for data, so that a reader can wait for the first source with something to
// report and for window messages at the same time.
#pragma once
#include <cstdint>

enum : int32_t {
  DEV_MOTION = 1,
  DEV_BOARD = 2,
  DEV_SERIAL_4 = 4,
  DEV_SERIAL_8 = 8,
  DEV_SERIAL_16 = 16,
  DEV_WINDOW = 32,
  DEV_CAN = 64,
};
constexpr int32_t kDevAnyType = 0xFFFF;
constexpr int32_t kDevNothing = 0x10000;
constexpr int kDevTableSize = 10;
constexpr intptr_t kDevNoHandle = -1;

using devPollFn = int (*)(intptr_t handle, void* context);

struct devInfo {
  intptr_t handle;  // kDevNoHandle when free
  int32_t state;    // 1 in use, -1 free
  int32_t type;
  int32_t enabled;
  devPollFn poll;
  void* context;
};

// The start of a motion controller's connection record, as the multiplexer reads it.
struct devMotionLink {
  intptr_t handle;
  int32_t comm_kind;  // 1 serial port, 2 event descriptor, 3 motion interface library
  void* event;        // kind 2: the eventfd a controller library signals when the controller has news
};
// Kind 2's event: an eventfd descriptor, which the controller's library writes from its own thread
// and the polling thread reads without waiting (a read resets it). Null stands for none.
inline void* dev_event_from_fd(int fd) { return reinterpret_cast<void*>(intptr_t(fd) + 1); }
inline int dev_event_fd(void* event) { return event ? int(reinterpret_cast<intptr_t>(event) - 1) : -1; }

// What the multiplexer asks of the layers behind its sources; each may be left null (the source
// then never reports data).
struct devSourceHooks {
  // The motion interface library: nonzero when it holds an event for the connection.
  int (*has_event_mwi)(intptr_t handle);
  // The CAN layer: processes its message queues; nonzero when a message was pending.
  int (*can_process_msg_queues)(void* can_record);
};
void dev_set_source_hooks(const devSourceHooks* hooks);
// Installs only the motion interface library's event test (the TSX driver does, once bound).
void dev_set_motion_event_hook(int (*has_event_mwi)(intptr_t handle));
// Installs only the CAN layer's queue processing (its switch-on does, and again on a reset), so
// the motion library's hook stays in place.
void dev_set_can_event_hook(int (*can_process_msg_queues)(void* can_record));

int dev_init_cntrl(int reset);
int dev_add_device(int32_t type, intptr_t handle, void* context);
bool dev_type_valid(int32_t type);
int dev_remove_device(intptr_t handle);
bool dev_device_present(intptr_t handle);
int dev_set_event_state(intptr_t handle, int32_t state);
// Answers the type of the source found (32 for a window message), kDevNothing, or 0 when the
// multiplexer is not initialised or the mask is invalid.
int32_t dev_data_read(int32_t type_mask, devInfo* out, int wait);
intptr_t* dev_window_handle();
void devCloseEvents();

// For tests: how many passes the polling thread has made, and how often each entry was polled.
uint32_t dev_pass_count();
uint32_t dev_poll_count(int index);
