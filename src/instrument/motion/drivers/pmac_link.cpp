// The PMAC communication library's binding, the device table and the motion record's link.
#include "instrument/motion/drivers/pmac_link.h"

#include <dlfcn.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/sys_info.h"
#include "instrument/motion/drivers/pmac_vars.h"
#include "instrument/motion/motion.h"
#include "platform/win/dev_event.h"

namespace pmac_link_local {

// The library's name, its handle (null while not loaded) and the functions looked up in it. The
// handle and the functions are set and cleared together.
struct Binding {
  std::string name = kPmacLibraryName;
  void* handle = nullptr;
  PmacEntryPoints ep{};
};
// A local static, so it is built at its first use and does not depend on the order in which other
// statics are initialised.
Binding& binding() {
  static Binding b;
  return b;
}

// Pairs a symbol's name with the place of its pointer in PmacEntryPoints, which lets one loop fill
// the whole structure.
struct Entry {
  const char* name;
  size_t offset;
};
// The field and the looked-up symbol come from the same word, so they cannot drift apart.
#define PMAC_ENTRY(symbol) Entry{#symbol, offsetof(PmacEntryPoints, symbol)}
constexpr Entry kEntries[] = {
    PMAC_ENTRY(OpenPmacDevice), PMAC_ENTRY(ClosePmacDevice), PMAC_ENTRY(PmacGetVariableLong),
    PMAC_ENTRY(PmacGetVariableDouble), PMAC_ENTRY(PmacSetVariableLong), PMAC_ENTRY(PmacSetVariableDouble),
    PMAC_ENTRY(PmacGetResponseA), PMAC_ENTRY(PmacReadReady), PMAC_ENTRY(PmacGetLineA),
    PMAC_ENTRY(PmacINTRFireEventInit), PMAC_ENTRY(PmacINTRTerminate), PMAC_ENTRY(PmacFlush),
    PMAC_ENTRY(PmacINTRFuncCallInit), PMAC_ENTRY(PmacDownloadA), PMAC_ENTRY(PmacAbortDownload),
    PMAC_ENTRY(PmacSetMaxDownloadErrors), PMAC_ENTRY(PmacConfigure),
};
// Adding or removing an entry point stops the build until this count is changed with it.
static_assert(std::size(kEntries) == 17);
#undef PMAC_ENTRY

// One open device. A `device` of -1 marks a free place, `opens` counts nested opens, and the
// version read at the first open selects the variable maps later on.
struct DeviceEntry {
  int32_t device = -1;
  int32_t opens = 0;
  int16_t major = 0, minor = 0;
};
// Three places, so a fourth device open at the same time is refused with
// ERR_PMAC_TOO_MANY_PMAC_BOARDS.
DeviceEntry g_devices[3];

DeviceEntry* find_device(uint32_t device) {
  for (DeviceEntry& e : g_devices)
    if (e.device == int32_t(device)) return &e;
  return nullptr;
}
bool any_device() {
  for (const DeviceEntry& e : g_devices)
    if (e.device != -1) return true;
  return false;
}

// Clears the function pointers along with the handle: nothing may be called through ep() until the
// library is loaded again.
void unload() {
  Binding& b = binding();
  if (b.handle) dlclose(b.handle);
  b.handle = nullptr;
  b.ep = PmacEntryPoints{};
}

const PmacEntryPoints& ep() { return binding().ep; }

// The stored defaults of the automatic clamp and focus (M1008 from 3.0) written to P93 and P87.
void restore_clamp_focus(uint32_t device, int major, int minor, int32_t* state) {
  // When the map has no such variable for this version, the function returns without writing
  // anything.
  char letter = 0;
  uint16_t number = 0;
  if (mc_pmac_config_var_map(15, &letter, &number, nullptr, major, minor) != 0) return;
  const int32_t defaults = pmac_get_long(device, letter, number, 0, state);
  // Bit 0 goes to general variable 59 and bit 1 to 58: a stored value of 2 writes 0 to the first
  // and 1 to the second.
  if (mc_pmac_general_var_map(59, &letter, &number, nullptr, major, minor) == 0)
    (void)pmac_set_long(device, letter, number, defaults & 1, state);
  if (mc_pmac_general_var_map(58, &letter, &number, nullptr, major, minor) == 0)
    (void)pmac_set_long(device, letter, number, (defaults >> 1) & 1, state);
}

// The device number a name gives: after the letters "pmac" (any case) or alone, its decimal digits.
uint32_t device_number(const char* name) {
  // "PMAC1" gives 1, "2" gives 2, and "pmac", an empty name or null gives 0. Reading stops at the
  // first character that is not a digit, so a name starting with other letters also gives 0.
  const char* p = name ? name : "";
  if (std::strlen(p) >= 4 && strncasecmp(p, "pmac", 4) == 0) p += 4;
  uint32_t n = 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) n = n * 10 + uint32_t(*p++ - '0');
  return n;
}

int event_fd_of(void* event) { return dev_event_fd(event); }

}  // namespace pmac_link_local

// Takes effect at the next load; a library already loaded stays in use. Null or an empty name
// brings back the default.
void pmac_set_library(const char* name_or_path) {
  pmac_link_local::binding().name = name_or_path && *name_or_path ? name_or_path : kPmacLibraryName;
}

bool pmac_library_bound() { return pmac_link_local::binding().handle != nullptr; }

// Loads the library and looks up all the entry points, or leaves the binding unchanged. It does
// not check for a library already loaded; pmac_open_device does that before calling.
int pmac_load_library() {
  pmac_link_local::Binding& b = pmac_link_local::binding();
  void* h = dlopen(b.name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    tb_printf("Error: %d in loading PMAC library %s.", errno, b.name.c_str());
    return ERR_PMAC_NO_DLL;
  }
  // Filled aside and copied into the binding once complete, so a failed lookup never leaves a
  // half-filled table behind.
  PmacEntryPoints e{};
  for (const pmac_link_local::Entry& entry : pmac_link_local::kEntries) {
    void* fn = dlsym(h, entry.name);
    if (!fn) {
      tb_printf("Error: %d in loading PMAC library functions from %s.", errno, b.name.c_str());
      dlclose(h);
      return ERR_PMAC_FUNCTION_MAP;
    }
    // Copies the pointer's bytes, since a data pointer from dlsym is not converted to a function
    // pointer by an ordinary cast in portable C++.
    std::memcpy(reinterpret_cast<char*>(&e) + entry.offset, &fn, sizeof fn);
  }
  b.handle = h;
  b.ep = e;
  return 0;
}

// Opens the device in the library the first time and merely counts the later opens. Each
// successful call needs its own pmac_close_device.
int pmac_open_device(uint32_t device, int32_t* state) {
  pmac_link_local::DeviceEntry* e = pmac_link_local::find_device(device);
  if (!e) {
    // The free place is chosen here but not yet claimed, so it stays free if loading or opening
    // fails.
    for (pmac_link_local::DeviceEntry& free_entry : pmac_link_local::g_devices)
      if (free_entry.device == -1) {
        e = &free_entry;
        e->opens = 0;
        break;
      }
    if (!e) return ERR_PMAC_TOO_MANY_PMAC_BOARDS;
  }
  if (!pmac_library_bound())
    if (int err = pmac_load_library()) return err;
  if (e->opens == 0) {
    if (!pmac_link_local::ep().OpenPmacDevice(device)) {
      tb_printf("Failed to open PMAC Device %d\n", int(device));
      return ERR_PMAC_OPEN_DEVICE;
    }
    // The version is passed as 0, 0 to the maps because it is not known until variables 33 and 34
    // have been read just below.
    char letter = 0;
    uint16_t number = 0;
    (void)mc_pmac_general_var_map(48, &letter, &number, nullptr, 0, 0);
    (void)pmac_set_long(device, letter, number, 0, state);
    (void)mc_pmac_general_var_map(33, &letter, &number, nullptr, 0, 0);
    e->major = int16_t(pmac_get_long(device, letter, number, 0, state));
    (void)mc_pmac_general_var_map(34, &letter, &number, nullptr, 0, 0);
    e->minor = int16_t(pmac_get_long(device, letter, number, 0, state));
    pmac_link_local::restore_clamp_focus(device, e->major, e->minor, state);
  }
  ++e->opens;
  // Claimed last. Until then pmac_read_output does not find a device being opened for the first
  // time and leaves its interrupt flag alone.
  e->device = int32_t(device);
  return 0;
}

// Undoes one open. The last one writes back the clamp and focus defaults while the device can
// still be reached, ends its interrupts and closes it.
int pmac_close_device(uint32_t device) {
  if (!pmac_library_bound()) return 0;
  pmac_link_local::DeviceEntry* e = pmac_link_local::find_device(device);
  if (!e) return ERR_PMAC_DEVICE_NOT_OPENED;
  if (e->opens == 1) {
    int32_t state = 0;  // no record: the state characters go nowhere
    pmac_link_local::restore_clamp_focus(device, e->major, e->minor, &state);
    pmac_link_local::ep().PmacINTRTerminate(device);
    // If the library refuses, the entry and its count stay as they are and the device still counts
    // as open.
    if (!pmac_link_local::ep().ClosePmacDevice(device)) {
      tb_printf("Failed to close PMAC Device %d\n", int(device));
      return ERR_PMAC_CLOSE_DEVICE;
    }
    e->device = -1;
  }
  --e->opens;
  // Returned although this close went through, whenever a device remains in the table. With
  // devices 0 and 1 opened once each, closing 0 gives this code, and closing 1 unloads the library
  // and gives 0.
  if (pmac_link_local::any_device()) return ERR_PMAC_DEVICE_STILL_OPEN;
  pmac_link_local::unload();
  return 0;
}

// Takes waiting characters one at a time until none is ready, an empty one comes or `count` is
// reached. The buffer needs count + 1 characters, because the terminator is written after the last
// one.
void pmac_read_output(uint32_t device, char* buffer, int count) {
  int n = 0;
  while (n < count && pmac_link_local::ep().PmacReadReady(device)) {
    char two[2] = {};
    (void)pmac_link_local::ep().PmacGetLineA(device, two, 2);
    if (!two[0]) break;
    buffer[n++] = two[0];
  }
  buffer[n] = '\0';
  if (n == 0) return;
  // The flag is written straight through the library: pmac_set_long would drain the output first
  // and so come back into this function.
  if (const pmac_link_local::DeviceEntry* e = pmac_link_local::find_device(device)) {
    char letter = 0;
    uint16_t number = 0;
    // Reading the output clears the host-interrupt flag (programs from 2.0).
    if (mc_pmac_interrupt_var_map(8, &letter, &number, nullptr, e->major, e->minor) == 0)
      pmac_link_local::ep().PmacSetVariableLong(device, letter, number, 0);
  }
}

// Looks for the control characters 3 and 5 in the controller's output. If both occur the later one
// decides; with neither, or with a null text, `state` keeps its value.
void pmac_note_state(const char* text, int32_t* state) {
  for (const char* p = text; p && *p; ++p) {
    if (*p == 3) *state = MC_STATE_NEEDS_RESET;
    else if (*p == 5) *state = MC_STATE_KILL_SWITCH;
  }
}

void pmac_drain_output(uint32_t device, int32_t* state) {
  // One more than the count passed below, for the terminator.
  char buffer[1025];
  for (;;) {
    pmac_read_output(device, buffer, 1024);
    if (!buffer[0]) return;
    pmac_note_state(buffer, state);
  }
}

// This and the next three functions first drain the waiting output, so that its state characters
// reach `state` before the variable is accessed. The library must be loaded, as the entry points
// are called without a check.
int32_t pmac_get_long(uint32_t device, char letter, uint32_t number, int32_t fallback, int32_t* state) {
  pmac_drain_output(device, state);
  return pmac_link_local::ep().PmacGetVariableLong(device, letter, number, fallback);
}
double pmac_get_double(uint32_t device, char letter, uint32_t number, double fallback, int32_t* state) {
  pmac_drain_output(device, state);
  return pmac_link_local::ep().PmacGetVariableDouble(device, letter, number, fallback);
}
// The library's setters return nothing, so 0 says that the write was handed over, not that the
// controller accepted it.
int pmac_set_long(uint32_t device, char letter, uint32_t number, int32_t value, int32_t* state) {
  pmac_drain_output(device, state);
  pmac_link_local::ep().PmacSetVariableLong(device, letter, number, value);
  return 0;
}
int pmac_set_double(uint32_t device, char letter, uint32_t number, double value, int32_t* state) {
  pmac_drain_output(device, state);
  pmac_link_local::ep().PmacSetVariableDouble(device, letter, number, value);
  return 0;
}

// The reply is searched for state characters too, and is cut at 1023 characters. When `copy` is
// given it receives a strdup of the reply, which the caller must free.
void pmac_send_command(uint32_t device, const char* command, char** copy, int32_t* state) {
  pmac_drain_output(device, state);
  char response[1024] = {};
  (void)pmac_link_local::ep().PmacGetResponseA(device, response, sizeof response, command);
  response[sizeof response - 1] = '\0';
  pmac_note_state(response, state);
  if (copy) *copy = strdup(response);
}

// Ends an earlier arrangement before making the new one. On false the descriptor still belongs to
// the caller.
bool pmac_arm_interrupt(uint32_t device, int event_fd) {
  pmac_link_local::ep().PmacINTRTerminate(device);
  errno = 0;
  const int priority = getpriority(PRIO_PROCESS, 0);
  const bool armed = pmac_link_local::ep().PmacINTRFireEventInit(device, event_fd, 0xDF) != 0;
  // The library may raise the process's priority for its interrupt thread: the program keeps its own.
  if (getpriority(PRIO_PROCESS, 0) != priority) (void)setpriority(PRIO_PROCESS, 0, priority);
  return armed;
}

void pmac_intr_terminate(uint32_t device) {
  if (pmac_library_bound()) pmac_link_local::ep().PmacINTRTerminate(device);
}

int mc_pmac_device(mcInfo* mc, uint32_t* device) {
  // A handle of -1 means that no link is open. The handle is the device number XORed with a key,
  // so the same XOR gives the number back; device 0 is stored as the key itself.
  if (!mc || mc->comm_handle == -1) return ERR_MC_NOT_AVAIL;
  if (mc->kind != MC_KIND_PMAC) return ERR_MC_WRONG_MC;
  *device = uint32_t(uint64_t(mc->comm_handle) ^ kPmacHandleKey);
  return 0;
}

namespace pmac_link_local {
// A write of a variable that programs before its version lack: such a program needs none.
int put_if_defined(int (*put)(mcInfo*, int, int32_t), mcInfo* mc, int code, int32_t value) {
  const int err = put(mc, code, value);
  return err == ERR_MC_WRONG_VERSION ? 0 : err;
}
}  // namespace pmac_link_local

// Opens the device the name gives, reads the program's version into the record, prepares the
// controller for the host and arms the interrupt event. Without an event the open still succeeds.
int mc_open_comm_pmac(sysInfo* si, const char* name, uint8_t, uint8_t) {
  mcInfo* mc = mc_system_record(si);
  if (!mc) return ERR_MC_NOT_AVAIL;
  if (mc->kind != MC_KIND_PMAC) return ERR_MC_WRONG_MC;
  if (mc->comm_handle != -1) (void)mc_close_comm_pmac(si, mc);
  const char* text = name ? name : "";
  const uint32_t device = pmac_link_local::device_number(text);
  // The particular error goes to the log; the caller gets ERR_MC_COMM.
  if (int err = pmac_open_device(device, &mc->state)) {
    tb_printf("mc_open_comm_pmac() error opening %s err=%d\n", text, err);
    return ERR_MC_COMM;
  }
  // Set before the reads that follow, because they are given the record and not the device number.
  mc->comm_handle = int64_t(device ^ kPmacHandleKey);
  int32_t v = 0;
  if (int err = mc_pmac_get_general_var_long(mc, 33, &v)) {
    tb_printf("mc_open_comm_pmac() error getting major version number for PMAC board %s err=%d\n", text, err);
    return ERR_MC_COMM;
  }
  mc->rev_major = uint16_t(v);
  v = 0;
  if (int err = mc_pmac_get_general_var_long(mc, 34, &v)) {
    tb_printf("mc_open_comm_pmac() error getting minor version number for PMAC board %s err=%d\n", text, err);
    return ERR_MC_COMM;
  }
  mc->rev_minor = uint16_t(v);
  // Written as 0 while the host is connected; mc_close_comm_pmac writes 1 again.
  if (int err = mc_pmac_put_general_var_long(mc, 2, 0)) {
    tb_printf("mc_open_comm_pmac() error setting stand alone mode for PMAC board %s err=%d\n", text, err);
    return ERR_MC_COMM;
  }
  // The host-interrupt flag is cleared before variable 9 is set to 1, and closing sets that
  // variable back to 0.
  if (int err = pmac_link_local::put_if_defined(mc_pmac_put_interrupt_var_long, mc, 8, 0)) return err;
  if (int err = pmac_link_local::put_if_defined(mc_pmac_put_interrupt_var_long, mc, 9, 1)) return err;
  const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0) return 0;  // no event: the controller is then read only by the abort check's poll
  // Once armed, the descriptor belongs to the event in the record and is closed by
  // mc_close_comm_pmac; otherwise it is closed here.
  if (pmac_arm_interrupt(device, fd)) mc->event_handle = dev_event_from_fd(fd);
  else close(fd);
  return 0;
}

// The controller's variables are put back first, while the link still works. Closing a record that
// has no open link succeeds without doing anything.
int mc_close_comm_pmac(sysInfo*, mcInfo* mc) {
  if (!mc) return ERR_MC_NOT_AVAIL;
  if (mc->kind != MC_KIND_PMAC) return ERR_MC_WRONG_MC;
  if (mc->comm_handle == -1) return 0;
  if (int err = pmac_link_local::put_if_defined(mc_pmac_put_interrupt_var_long, mc, 9, 0)) return err;
  if (int err = mc_pmac_put_general_var_long(mc, 2, 1)) return err;
  const uint32_t device = uint32_t(uint64_t(mc->comm_handle) ^ kPmacHandleKey);
  if (mc->event_handle) {
    // The interrupts end before the descriptor is closed; otherwise the library's thread could
    // write to a closed descriptor, or to another file that was given the same number.
    pmac_intr_terminate(device);
    close(pmac_link_local::event_fd_of(mc->event_handle));
    mc->event_handle = nullptr;
  }
  const int err = pmac_close_device(device);
  if (err == 0) mc->comm_handle = -1;
  return err;
}

// Does nothing and returns 0 while the library is not loaded. The handle is the record's stored
// one, not a plain device number.
int mc_flush_comm_pmac(int64_t handle) {
  if (pmac_library_bound()) pmac_link_local::ep().PmacFlush(uint32_t(uint64_t(handle) ^ kPmacHandleKey));
  return 0;
}
