/*
 * Lets a reader in dev_data_read wait on a fixed table of device sources and on window messages
 * together. The reader sets the mask and StartEvent; the polling thread then asks the enabled
 * sources in table order and reports a find through g_found_type, g_found_index and DoneEvent1.
 * The reader ends each round with StopEvent and waits for DoneEvent2 before it goes on. Window
 * messages are taken on the reader's own thread, not by the polling thread. dev_init_cntrl must
 * succeed before devices can be added or read.
 */
#include "platform/win/dev_event.h"

#include <sys/eventfd.h>
#include <sys/ioctl.h>

#include <atomic>

#include "core/errors.h"
#include "core/hooks.h"
#include "platform/win/sync.h"
#include "platform/win/window.h"

namespace {

// With wait set, a round that found nothing ends after this time and the reader starts another; at
// 50 ms between passes that leaves room for about two passes.
constexpr win::DWORD kReadWaitMs = 100;
constexpr win::DWORD kPassPauseMs = 50;

// The table has no lock. The polling thread reads it only during a round, and rounds run inside
// dev_data_read, so adding, removing and enabling belong on the reader's thread.
devInfo gl_DevInfo[kDevTableSize];
int32_t g_count = 0;
bool g_initialised = false;
win::HANDLE g_start = nullptr, g_stop = nullptr, g_done1 = nullptr, g_done2 = nullptr;
win::HANDLE g_thread = nullptr;
// Shared with the polling thread: written only between StartEvent and DoneEvent2.
std::atomic<int32_t> g_mask{0};
std::atomic<bool> g_single_pass{false};
std::atomic<int32_t> g_found_type{0};
std::atomic<int32_t> g_found_index{-1};
std::atomic<uint32_t> g_passes{0};
std::atomic<uint32_t> g_polls[kDevTableSize];
intptr_t g_window_handle = 0;
// Read by the polling thread, so each is swapped atomically; each layer installs its own.
std::atomic<int (*)(intptr_t)> g_has_event_mwi{nullptr};
std::atomic<int (*)(void*)> g_can_process_msg_queues{nullptr};

void clear_table() {
  for (devInfo& d : gl_DevInfo) d = devInfo{kDevNoHandle, -1, 0, 0, nullptr, nullptr};
  g_count = 0;
}

// Serial ports are file descriptors: data is waiting when bytes can be read without error.
int devPollSerial(intptr_t handle, void*) {
  int n = 0;
  if (handle < 0 || ioctl(int(handle), FIONREAD, &n) != 0) return 0;
  return n > 0 ? 1 : 0;
}

int devPollEvent(intptr_t, void* context) {
  auto* link = static_cast<devMotionLink*>(context);
  const int fd = dev_event_fd(link ? link->event : nullptr);
  if (fd < 0) return 0;
  // A read of a non-blocking eventfd takes its count, so the event is reset as it is found.
  eventfd_t count = 0;
  return eventfd_read(fd, &count) == 0 && count > 0 ? 1 : 0;
}

int devPollMotionLibrary(intptr_t handle, void*) {
  // Loaded once into a local, so that the null test and the call use the same function even when
  // the hook is swapped in between.
  auto* has_event = g_has_event_mwi.load(std::memory_order_acquire);
  return has_event ? has_event(handle) : 0;
}

int devPollCan(intptr_t, void* context) {
  auto* process = g_can_process_msg_queues.load(std::memory_order_acquire);
  return process ? process(context) : 0;
}

// With 0 this only looks; with a longer time it is a pause that StopEvent cuts short.
bool stop_requested(win::DWORD ms) { return win::WaitForSingleObject(g_stop, ms) == win::WAIT_OBJECT_0; }

// Each turn of the outer loop is one round for dev_data_read. The events are manual-reset, so a
// signal stays until one side clears it.
win::DWORD devPollThread(void*) {
  for (;;) {
    win::WaitForSingleObject(g_start, win::INFINITE);
    g_found_type = 0;
    g_found_index = -1;
    for (bool again = true; again;) {
      again = false;
      ++g_passes;
      bool polled = false, stop = false, found = false;
      // Table order is priority: while an early entry keeps reporting data, the later ones are not
      // asked.
      for (int i = 0; i < kDevTableSize && !stop && !found; ++i) {
        const devInfo& d = gl_DevInfo[i];
        // Window entries have no poll function, so they are passed over here and do not count as
        // polled.
        if (d.state == 1 && d.enabled == 1 && (d.type & g_mask) && d.poll) {
          polled = true;
          ++g_polls[i];
          if (d.poll(d.handle, d.context)) {
            // Type and index are stored before DoneEvent1 is set, so a reader woken by it finds
            // both.
            g_found_type = d.type;
            g_found_index = i;
            win::SetEvent(g_done1);
            found = true;
            break;
          }
        }
        stop = stop_requested(0);
      }
      if (found || stop) break;
      // A single pass reports its end even when nothing was found; the reader knows this case by
      // g_found_index still being -1.
      if (g_single_pass) {
        win::SetEvent(g_done1);
        break;
      }
      // With nothing to poll, more passes would find nothing either, so the thread goes straight
      // to waiting for StopEvent.
      if (!polled) break;
      again = !stop_requested(kPassPauseMs);
    }
    win::WaitForSingleObject(g_stop, win::INFINITE);
    // StartEvent is cleared before DoneEvent2 is set. The other way round, the reader could start
    // its next round, have that start wiped out and then wait for DoneEvent2 forever.
    win::ResetEvent(g_start);
    win::SetEvent(g_done2);
  }
  return 0;
}

// Fills four of the six fields; enabled and poll in the caller's record keep their values. A null
// out is allowed.
void copy_entry(int i, devInfo* out) {
  if (!out || i < 0 || i >= kDevTableSize) return;
  out->handle = gl_DevInfo[i].handle;
  out->state = gl_DevInfo[i].state;
  out->type = gl_DevInfo[i].type;
  out->context = gl_DevInfo[i].context;
}

// Removes one pending message of the first enabled window source that has one; answers its
// entry's index or -1.
int devPeekWindowMessages() {
  // The message lands in the MSG registered as the entry's context, so an entry without one is
  // skipped.
  for (int i = 0; i < kDevTableSize; ++i) {
    const devInfo& d = gl_DevInfo[i];
    if (d.state != 1 || d.type != DEV_WINDOW || d.enabled != 1 || !d.context) continue;
    auto* buf = static_cast<win::MSG*>(d.context);
    auto w = reinterpret_cast<win::HWND>(d.handle);
    if (win::PeekMessageA(buf, w, 0, 0, win::PM_REMOVE)) return i;
  }
  return -1;
}

// Whether any enabled source of the mask has something the polling thread must ask.
bool any_pollable(int32_t mask) {
  for (const devInfo& d : gl_DevInfo)
    if (d.state == 1 && d.enabled == 1 && (d.type & mask) && d.poll) return true;
  return false;
}

}  // namespace

// Replaces both hooks, so a field left null also removes a hook that another layer installed; a
// null argument removes both.
void dev_set_source_hooks(const devSourceHooks* hooks) {
  const devSourceHooks h = hooks ? *hooks : devSourceHooks{};
  dev_set_motion_event_hook(h.has_event_mwi);
  dev_set_can_event_hook(h.can_process_msg_queues);
}

void dev_set_motion_event_hook(int (*has_event_mwi)(intptr_t handle)) {
  g_has_event_mwi.store(has_event_mwi, std::memory_order_release);
}

void dev_set_can_event_hook(int (*can_process_msg_queues)(void* can_record)) {
  g_can_process_msg_queues.store(can_process_msg_queues, std::memory_order_release);
}

// Without reset, a call after a successful one changes nothing. A reset clears only the table and
// keeps the events and the thread. After a failure, what was made stays, and the next call makes
// just the missing handles.
int dev_init_cntrl(int reset) {
  if (g_initialised && !reset) return 0;
  if (reset || !g_initialised) clear_table();
  win::HANDLE* evs[4] = {&g_start, &g_stop, &g_done1, &g_done2};
  static const char* const kNames[4] = {"StartEvent", "StopEvent", "DoneEvent1", "DoneEvent2"};
  int err = 0;
  for (int i = 0; i < 4 && !err; ++i)
    if (!*evs[i] && !(*evs[i] = win::CreateEventA(true, false, kNames[i]))) err = ERR_DEV_CNTRL;
  // The thread comes after the events because it waits on StartEvent at once, and a null handle
  // would make that wait fail instead of block.
  if (!err && !g_thread) {
    win::DWORD id = 0;
    g_thread = win::CreateThread(devPollThread, nullptr, false, &id);
    if (!g_thread) err = ERR_DEV_CNTRL;
  }
  if (err) {
    g_initialised = false;
    tb_printf("%s failed: %s\n", "dev_init_cntrl", tb_err_name(err));
    return err;
  }
  g_initialised = true;
  return 0;
}

// Accepts one single type: DEV_MOTION | DEV_WINDOW = 33 is invalid. dev_data_read applies this to
// its mask too, so a reader asks for one type or for kDevAnyType.
bool dev_type_valid(int32_t type) {
  switch (type) {
    case DEV_MOTION:
    case DEV_BOARD:
    case DEV_SERIAL_4:
    case DEV_SERIAL_8:
    case DEV_SERIAL_16:
    case DEV_WINDOW:
    case DEV_CAN:
      return true;
    default:
      tb_printf("%s: dev_type=%d is invalid\n", "dev_type_valid", int(type));
      return false;
  }
}

int dev_add_device(int32_t type, intptr_t handle, void* context) {
  int err = 0;
  devPollFn poll = nullptr;
  int slot = -1;
  if (!g_initialised || !dev_type_valid(type)) {
    err = ERR_DEV_CNTRL;
  } else {
    // The lowest free slot is taken, so a device added after a removal can be polled ahead of
    // older ones.
    for (int i = 0; i < kDevTableSize && slot < 0; ++i)
      if (gl_DevInfo[i].state != 1) slot = i;
    if (g_count >= kDevTableSize || slot < 0) {
      tb_printf("gl_DevInfo table is full\n");
      err = ERR_DEV_CNTRL;
    }
  }
  if (!err) {
    switch (type) {
      case DEV_MOTION: {
        // comm_kind is read only here, but kind 2 reads the link's event again at each poll, so
        // the link must live as long as the entry.
        auto* link = static_cast<devMotionLink*>(context);
        if (!link) err = ERR_INVALID_PARAM;
        else if (link->comm_kind == 1) poll = devPollSerial;
        else if (link->comm_kind == 2) poll = devPollEvent;
        else if (link->comm_kind == 3) poll = devPollMotionLibrary;
        else err = ERR_MC_NOT_AVAIL;
        break;
      }
      case DEV_WINDOW:
        break;
      case DEV_CAN:
        poll = devPollCan;
        break;
      // DEV_BOARD comes here along with the serial types, so its handle is polled as a file
      // descriptor as well.
      default:
        poll = devPollSerial;
        break;
    }
  }
  if (err) {
    tb_printf("%s failed: err=%s\n", "dev_add_device", tb_err_name(err));
    return err;
  }
  gl_DevInfo[slot] = devInfo{handle, 1, type, 1, poll, context};
  ++g_count;
  return 0;
}

int dev_remove_device(intptr_t handle) {
  int err = 0;
  if (!g_initialised) err = ERR_DEV_CNTRL;
  else if (handle == kDevNoHandle) err = ERR_INVALID_PARAM;
  else if (g_count == 0) err = ERR_PARAM_OUT_OF_RANGE;
  if (!err) {
    for (int i = 0; i < kDevTableSize; ++i) {
      // Only the first entry with the handle is removed; a handle added twice needs two calls.
      if (gl_DevInfo[i].state != 1 || gl_DevInfo[i].handle != handle) continue;
      gl_DevInfo[i] = devInfo{kDevNoHandle, -1, 0, 0, nullptr, nullptr};
      --g_count;
      if (g_found_index == i) {
        g_found_type = 0;
        g_found_index = -1;
      }
      return 0;
    }
    err = ERR_PARAM_OUT_OF_RANGE;
  }
  tb_printf("%s failed: err=%s\n", "dev_remove_device", tb_err_name(err));
  return err;
}

bool dev_device_present(intptr_t handle) {
  if (!g_initialised || handle == kDevNoHandle) return false;
  for (const devInfo& d : gl_DevInfo)
    if (d.state == 1 && d.handle == handle) return true;
  return false;
}

// A disabled entry keeps its slot and handle, but polling, the message peek and dev_window_handle
// pass over it.
int dev_set_event_state(intptr_t handle, int32_t state) {
  int err = 0;
  if (!g_initialised) err = ERR_DEV_CNTRL;
  else if (handle == kDevNoHandle || (state != 0 && state != 1)) err = ERR_INVALID_PARAM;
  if (!err) {
    for (devInfo& d : gl_DevInfo)
      if (d.state == 1 && d.handle == handle) {
        d.enabled = state;
        return 0;
      }
    err = ERR_PARAM_OUT_OF_RANGE;
  }
  tb_printf("%s failed: err=%s\n", "dev_set_event_state", tb_err_name(err));
  return err;
}

// Messages are looked for before a round starts, so a waiting one is answered ahead of device
// data. out is written only when a source is found.
int32_t dev_data_read(int32_t type_mask, devInfo* out, int wait) {
  g_found_type = 0;
  g_found_index = -1;
  if (!g_initialised || (type_mask != kDevAnyType && !dev_type_valid(type_mask))) {
    tb_printf("%s: %s\n", "dev_data_read", tb_err_name(ERR_DEV_CNTRL));
    return 0;
  }
  bool windows = (type_mask & DEV_WINDOW) != 0;
  g_mask = type_mask;
  for (;;) {
    int taken = windows ? devPeekWindowMessages() : -1;
    bool input = taken >= 0;
    bool failed = false;
    if (!input && wait && windows && !any_pollable(type_mask)) {
      // Only window messages can come: sleep until one is posted, with no polling pass.
      failed = win::MsgWaitForMultipleObjects(0, nullptr, false, win::INFINITE, win::QS_ALLINPUT) == win::WAIT_FAILED;
      // A wake that brought no message for the registered windows leaves taken at -1, and the loop
      // sleeps again.
      taken = devPeekWindowMessages();
    } else if (!input) {
      // Signals of the last round may still be set. They are cleared before StartEvent, or the new
      // round would be cut short by the old ones.
      win::ResetEvent(g_done1);
      win::ResetEvent(g_done2);
      win::ResetEvent(g_stop);
      g_single_pass = !wait;
      win::SetEvent(g_start);
      win::DWORD r = windows ? win::MsgWaitForMultipleObjects(1, &g_done1, false, kReadWaitMs, win::QS_ALLINPUT)
                             : win::WaitForSingleObject(g_done1, kReadWaitMs);
      // Whatever ended the wait, the round is closed here. After DoneEvent2 the polling thread no
      // longer touches the table or the results, so both can be read; a slow poll function delays
      // the reader at this point.
      win::SetEvent(g_stop);
      win::WaitForSingleObject(g_done2, win::INFINITE);
      if (r == win::WAIT_OBJECT_0 && g_found_index >= 0) {
        copy_entry(g_found_index, out);
        return g_found_type;
      }
      // With one handle in the wait, WAIT_OBJECT_0 + 1 stands for the message queue.
      if (r == win::WAIT_OBJECT_0 + 1 && windows) {
        input = true;
        taken = devPeekWindowMessages();
      }
      failed = r == win::WAIT_FAILED;
    }
    if (taken >= 0) {
      copy_entry(taken, out);
      return DEV_WINDOW;
    }
    if (failed || !wait) return kDevNothing;
  }
}

// Answers the address of one static copy, which the next successful call overwrites; writing
// through it does not change the table.
intptr_t* dev_window_handle() {
  for (const devInfo& d : gl_DevInfo)
    if (d.state == 1 && d.type == DEV_WINDOW && d.enabled == 1) {
      g_window_handle = d.handle;
      return &g_window_handle;
    }
  return nullptr;
}

// g_thread is not cleared once made, so this closes something only when the events were created
// but the thread was not.
void devCloseEvents() {
  // The polling thread is never stopped; only the events it does not wait on could be closed
  // safely, so the handles are kept while it lives.
  for (win::HANDLE* h : {&g_done1, &g_done2})
    if (*h && !g_thread) {
      win::CloseHandle(*h);
      *h = nullptr;
    }
}

uint32_t dev_pass_count() { return g_passes; }
uint32_t dev_poll_count(int index) { return index >= 0 && index < kDevTableSize ? g_polls[index].load() : 0; }
