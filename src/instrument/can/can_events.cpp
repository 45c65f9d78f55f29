/*
 * Turns messages received from the CAN bridge into coded events for the program. The receive
 * handlers copy each message into a raw queue; can_process_msg_queues later drains those queues on
 * its caller's thread, decodes process data by system type and fills the two event queues, which
 * can_get_event empties one event at a time, emergencies first. The event lock is held during the
 * whole drain and the raw queue's lock only for each pop, so the order is event lock first, raw
 * lock second. Nothing is stored until CanCreateSyncObjects has opened the queues. The ND wheel's
 * stop signal has its own lock and is set while messages are decoded.
 */
#include "instrument/can/can_events.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/numeric/numeric_util.h"
#include "instrument/can/can_bridge.h"
#include "instrument/can/can_nodes.h"

namespace {

// A queue with its own lock. While closed (before the locks are created and after they are
// released) nothing is appended.
template <typename T>
struct Queue {
  std::mutex lock;
  std::deque<T> items;
  bool open = false;
  uint32_t overruns = 0;

  // Appends under the lock; false when closed or full.
  bool push(const T& item) {
    std::lock_guard<std::mutex> g(lock);
    return push_locked(item);
  }
  // The caller must already hold the lock that guards this queue, which for pdo_events is the one
  // inside emcy_events. With 1024 entries waiting, the new item is dropped and counted while the
  // older ones stay; a closed queue refuses without counting.
  bool push_locked(const T& item) {
    if (!open) return false;
    if (items.size() >= size_t(kCanQueueLimit)) return ++overruns, false;
    items.push_back(item);
    return true;
  }
  bool pop(T* out) {
    std::lock_guard<std::mutex> g(lock);
    return pop_locked(out);
  }
  bool pop_locked(T* out) {
    if (items.empty()) return false;
    *out = items.front();
    items.pop_front();
    return true;
  }
};

struct Events {
  Queue<canPdoMsg> pdo;
  Queue<canEmcyMsg> emcy;
  // Both event queues share the event lock (emcy_events.lock); pdo_events.lock is unused.
  Queue<canEvent> emcy_events, pdo_events;
  std::mutex& event_lock() { return emcy_events.lock; }
  canBrushMotorHooks brush{};
};
// Built on first use, so other code may install hooks or post events during its own static
// initialisation.
Events& ev() {
  static Events e;
  return e;
}

struct NdwEvent {
  std::mutex lock;
  std::condition_variable changed;
  bool exists = false, set = false;
};
NdwEvent& ndw() {
  static NdwEvent n;
  return n;
}

uint8_t cob_node(const canPdoMsg& m) { return uint8_t(m.cobId & 0x7F); }
uint32_t cob_function(const canPdoMsg& m) { return m.cobId & 0x780; }

// Collects codes in the caller's array. A code beyond room is discarded and n never passes room,
// so n is safe to use as the returned count.
struct Sink {
  int32_t* codes;
  int room, n = 0;
  void add(int32_t code) {
    if (n < room) codes[n++] = code;
  }
};

void decode_wand(const canPdoMsg& m, Sink& out) {
  // COB-ID 0x1C8 is function 0x180 plus node 0x48, and 0x1C9 is the same function from node 0x49.
  // Byte 0 selects the key, 1 to 3; 0 or a larger value produces no event.
  if ((cob_node(m) != 0x48 && cob_node(m) != 0x49) || cob_function(m) != 0x180) return;
  constexpr int32_t kKeys[] = {0, CAN_EVENT_WAND_KEY1, CAN_EVENT_WAND_KEY2, CAN_EVENT_WAND_KEY3};
  if (m.data[0] >= 1 && m.data[0] <= 3) out.add(kKeys[m.data[0]]);
}

void decode_rs(const canPdoMsg& m, Sink& out) {
  // While bit 0x02 of byte 0 is set the message yields nothing; once it is clear, byte 2 chooses
  // ring (1) or spot (2).
  if (cob_node(m) != 0x44 || cob_function(m) != 0x280 || (m.data[0] & 2)) return;
  if (m.data[2] == 1) out.add(CAN_EVENT_RING);
  else if (m.data[2] == 2) out.add(CAN_EVENT_SPOT);
}

void decode_focus(const canPdoMsg& m, Sink& out) {
  if (cob_node(m) == 0x40 && cob_function(m) == 0x180) out.add(CAN_EVENT_FOCUS);
}

void register_pdo(uint32_t cob) {
  canPdoMsg m{};
  m.cobId = cob;
  (void)can_lib().RegisterPDO(&m);
}

// Needs the event lock held by the caller, since it appends with push_locked. The whole 24-byte
// emergency message fits the event's message field exactly.
void drain_emcy_queue() {
  Events& e = ev();
  canEmcyMsg m;
  while (e.emcy.pop(&m)) {
    canEvent event{CAN_EVENT_EMCY, {}};
    std::memcpy(event.message, &m, sizeof m);
    e.emcy_events.push_locked(event);
  }
}

void drain_pdo_queue(sysInfo* si) {
  Events& e = ev();
  canPdoMsg m;
  while (e.pdo.pop(&m)) {
    int32_t codes[8];
    // The decoders run with the event lock held. A decoder that called can_post_event would lock
    // the same non-recursive mutex again and hang.
    const int n = can_decode_pdo(si, &m, codes, 8);
    for (int i = 0; i < n; ++i) {
      canEvent event{codes[i], {}};
      std::memcpy(event.message, &m, sizeof m);
      e.pdo_events.push_locked(event);
    }
  }
}

// Takes the three locks one after the other, never nested. Closing discards what is queued but
// keeps the overrun counts, which go back to zero at the next opening.
void set_open(bool open) {
  Events& e = ev();
  {
    std::lock_guard<std::mutex> g(e.event_lock());
    e.emcy_events.open = e.pdo_events.open = open;
    if (open) e.emcy_events.overruns = e.pdo_events.overruns = 0;
    if (!open) e.emcy_events.items.clear(), e.pdo_events.items.clear();
  }
  {
    std::lock_guard<std::mutex> g(e.pdo.lock);
    e.pdo.open = open;
    if (open) e.pdo.overruns = 0;
    if (!open) e.pdo.items.clear();
  }
  std::lock_guard<std::mutex> g(e.emcy.lock);
  e.emcy.open = open;
  if (open) e.emcy.overruns = 0;
  if (!open) e.emcy.items.clear();
}

}  // namespace

void can_set_brush_motor_hooks(const canBrushMotorHooks* hooks) {
  std::lock_guard<std::mutex> g(ev().event_lock());
  ev().brush = hooks ? *hooks : canBrushMotorHooks{};
}

int CanCreateSyncObjects() {
  // Closing first empties queues left open by an earlier call, so no message from a previous
  // connection survives into the new one.
  set_open(false);
  set_open(true);
  return 0;
}

void can_events_free_resources() {
  if (can_lib().UnregisterPDOs) {
    const int32_t status = can_lib().UnregisterPDOs();
    if (status != kCanOk) tb_printf("can_events_free_resources canErr = %d\n", status);
  }
  set_open(false);
}

int can_register_events(sysInfo* si, int on) {
  const canLibrary& lib = can_lib();
  if (!lib.RegisterEvents) return ERR_CAN_NOT_CONNECTED;
  int32_t status;
  if (on) {
    // The queues are opened before the callbacks are registered; a message arriving straight after
    // RegisterEvents would otherwise meet a closed queue and be lost.
    if (int err = CanCreateSyncObjects()) return err;
    status = lib.RegisterEvents(ReceivePdoHandler, ReceiveEmcyHandler);
    if (status == kCanOk) can_register_pdos(si);
  } else {
    status = lib.RegisterEvents(nullptr, nullptr);
    if (status == kCanOk) status = lib.UnregisterPDOs();
  }
  if (status == kCanOk) return 0;
  tb_printf("can_register_events canErr = %d\n", status);
  return can_err_to_errno(status);
}

int can_register_pdos(sysInfo* si) {
  if (!si || si->board_type != kBoardCan) return 0;
  const int t = si->system_type;
  if (u_one_of(t, {11, 13, 22, 29, 31, 35})) {
    if (ev().brush.register_pdos) ev().brush.register_pdos(si);
  } else if (u_one_of(t, {23, 30, 32, 33})) {
    // Each system type registers what can_decode_pdo handles for it: type 25 leaves out 0x1C0, the
    // focus message, and type 26 also leaves out 0x2C4, the ring and spot message. Change both
    // functions together.
    for (uint32_t cob : {0x1C0u, 0x1C8u, 0x1C9u, 0x2C0u, 0x2C4u}) register_pdo(cob);
  } else if (t == 25) {
    for (uint32_t cob : {0x1C8u, 0x1C9u, 0x2C0u, 0x2C4u}) register_pdo(cob);
  } else if (t == 26) {
    for (uint32_t cob : {0x1C8u, 0x1C9u, 0x2C0u}) register_pdo(cob);
  }
  return 0;
}

void ReceivePdoHandler(int32_t count, int32_t overrun) {
  if (overrun) tb_printf("ReceivePdo overrun.\n");
  // One GetPDO call is made per announced message. A failed one is logged and skipped, so the rest
  // of the batch is still fetched.
  for (int32_t i = 0; i < count; ++i) {
    canPdoMsg m{};
    const int32_t status = can_lib().GetPDO ? can_lib().GetPDO(&m) : kCanNotConnected;
    if (status != kCanOk) {
      tb_printf("ReceivePdoHandler canErr = %d\n", status);
      continue;
    }
    ev().pdo.push(m);
  }
}

void ReceiveEmcyHandler(uint32_t value1, uint32_t value2, const uint8_t* data12, uint8_t code) {
  canEmcyMsg m{};
  m.value[0] = value1, m.value[1] = value2;
  if (data12) std::memcpy(m.data, data12, sizeof m.data);
  m.code = code;
  ev().emcy.push(m);
}

void ReceiveMotionPdoHandler(const void* message) {
  struct Motion {
    uint32_t cob, word;
    uint8_t data[8];
  } in;
  std::memcpy(&in, message, sizeof in);
  canPdoMsg m{};
  m.cobId = in.cob;
  // This form carries a single word, which goes to word[1]; word[0] stays zero.
  m.word[1] = in.word;
  std::memcpy(m.data, in.data, 8);
  ev().pdo.push(m);
}

void ReceiveMotionEmcyHandler(const void* message) {
  uint8_t in[18];
  std::memcpy(in, message, sizeof in);
  canEmcyMsg m{};
  std::memcpy(m.value, in, 8);
  std::memcpy(m.data, in + 8, 10);  // the third value, the first byte and the five bytes
  m.code = in[17];
  ev().emcy.push(m);
}

// Returns whether events are waiting, including any left from earlier calls, not just whether this
// call decoded something.
bool can_process_msg_queues(sysInfo* si) {
  Events& e = ev();
  std::lock_guard<std::mutex> g(e.event_lock());
  drain_emcy_queue();
  const bool emcy = !e.emcy_events.items.empty();
  drain_pdo_queue(si);
  return emcy || !e.pdo_events.items.empty();
}

// Returns 0 even when no event is waiting and then leaves *code and *value untouched, so the
// caller must preset both. *value is written only for zoom and turret events. For a turret message
// with bit 0x80 set in byte 0, a byte 1 of 3 gives position 2; with the bit clear the value is -1.
int can_get_event(sysInfo* si, int32_t* code, int32_t* value) {
  Events& e = ev();
  std::lock_guard<std::mutex> g(e.event_lock());
  canEvent event;
  if (e.emcy_events.pop_locked(&event)) {
    *code = CAN_EVENT_EMCY;
    return 0;
  }
  if (!e.pdo_events.pop_locked(&event)) return 0;
  *code = event.code;
  canPdoMsg m;
  std::memcpy(&m, event.message, sizeof m);
  if (event.code == CAN_EVENT_ZOOM_CHANGED) {
    *value = e.brush.zoom_position ? e.brush.zoom_position(si, m.data[1]) : -1;
  } else if (event.code == CAN_EVENT_TURRET) {
    *value = (m.data[0] & 0x80) ? int32_t(m.data[1]) - 1 : -1;
  }
  return 0;
}

void can_post_event(const canEvent& event) {
  std::lock_guard<std::mutex> g(ev().event_lock());
  ev().pdo_events.push_locked(event);
}

void can_post_sleep_request() { can_post_event(canEvent{CAN_EVENT_SLEEP, {}}); }

int can_decode_pdo(sysInfo* si, const canPdoMsg* msg, int32_t* codes, int room) {
  Sink out{codes, room};
  if (!si || si->board_type != kBoardCan) return 0;
  const int t = si->system_type;
  if (u_one_of(t, {11, 13, 22, 29, 31, 35})) {
    if (ev().brush.decode) out.n += ev().brush.decode(si, msg, codes + out.n, room - out.n);
  } else if (u_one_of(t, {23, 25, 26, 30, 32, 33})) {
    decode_wand(*msg, out);
    // Adds no event code; it updates the wheel's state and may set the stop signal, taking that
    // signal's lock inside the event lock when called from the drain.
    can_ndw_pdo_handler(si, msg);
    if (t != 26) decode_rs(*msg, out);
    if (u_one_of(t, {23, 30, 32, 33})) decode_focus(*msg, out);
  }
  return out.n;
}

uint32_t can_queue_overruns() {
  Events& e = ev();
  uint32_t n = 0;
  {
    std::lock_guard<std::mutex> g(e.event_lock());
    n += e.emcy_events.overruns + e.pdo_events.overruns;
  }
  {
    std::lock_guard<std::mutex> g(e.pdo.lock);
    n += e.pdo.overruns;
  }
  std::lock_guard<std::mutex> g(e.emcy.lock);
  return n + e.emcy.overruns;
}

bool can_ndw_event_exists() {
  std::lock_guard<std::mutex> g(ndw().lock);
  return ndw().exists;
}
int can_ndw_event_create() {
  std::lock_guard<std::mutex> g(ndw().lock);
  // A new event starts out set, as for a standing wheel. Creating it again leaves the present
  // state alone, so a move in progress is not reported as finished.
  if (!ndw().exists) ndw().exists = true, ndw().set = true;
  return 0;
}
void can_ndw_event_close() {
  std::lock_guard<std::mutex> g(ndw().lock);
  ndw().exists = false;
  ndw().set = false;
  // Wakes the waiters, whose condition also ends when the event no longer exists; they then return
  // false instead of blocking for good.
  ndw().changed.notify_all();
}
void can_ndw_event_set() {
  std::lock_guard<std::mutex> g(ndw().lock);
  if (!ndw().exists) return;
  ndw().set = true;
  ndw().changed.notify_all();
}
void can_ndw_event_reset() {
  std::lock_guard<std::mutex> g(ndw().lock);
  ndw().set = false;
}
// Returns false at once if the event does not exist, even for a negative ms. It drains no queue
// itself, so the stop message must be processed by another thread while this one waits.
bool can_ndw_event_wait(int32_t ms) {
  std::unique_lock<std::mutex> g(ndw().lock);
  auto ready = [] { return ndw().set || !ndw().exists; };
  if (ms < 0) ndw().changed.wait(g, ready);
  else ndw().changed.wait_for(g, std::chrono::milliseconds(ms), ready);
  return ndw().exists && ndw().set;
}
