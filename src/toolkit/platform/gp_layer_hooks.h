// What the window, event and lock code of the platform layer needs of layers built elsewhere:
// the remote-access server's state, the instrument device readings that become events, the base
// layer that receives resize, expose and close, and the child-window layer entry. Each is a small
// record or a table of hooks with a harmless default until the owning layer installs its own.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/win/win_types.h"

// The remote-access server's state, as far as the platform layer reads and sets it. The GUI
// thread writes it while no server thread runs, except `executing`, which the server's hook sets on
// the background thread while the GUI thread's message pump reads it: while the server runs, it is
// read and set through tra_executing() and tra_set_executing().
struct traState {
  int32_t running;            // the server runs
  int32_t display;            // set when the server starts
  int32_t executing;          // a client command is executing
  int32_t ending;             // the server is shutting its connection down
  int32_t client_suspended;
  int32_t main_minimised;
  uint16_t minimised_count;
};
extern traState tra_state;

inline bool tra_executing() { return std::atomic_ref<int32_t>(tra_state.executing).load() != 0; }
inline void tra_set_executing(bool on) { std::atomic_ref<int32_t>(tra_state.executing).store(on ? 1 : 0); }

// A remote client is being served: the server runs and is not shutting its connection down.
// Escape pressed while a remote client's command executes: the server's owner stops the command.
extern void (*gp_remoteEscapeHook)();

inline bool gp_remoteClientServed() { return tra_state.running && !tra_state.ending; }

// The device readings that turn device reports into events. Each answers 0 with (kind, value),
// or an error; a null hook is a failed reading.
struct GpDeviceHooks {
  // Motion controller: the last event of the controller whose connection record is given.
  int (*mc_get_event)(void* controller, int32_t* kind, int32_t* value);
  // Whether a motion controller is set up, and its align/view indicator.
  int (*mc_present)();
  int (*mc_set_align_view_indicator)(int on);
  // Instrument board serial devices: the device kind (1, 3 or 6) and its three-byte reader.
  int (*board_device_kind)(void* device);
  int (*board_message_read)(void* device, int32_t* kind, int32_t* value);
  // CAN nodes.
  int (*can_event_get)(void* node, int32_t* kind, int32_t* value);
  uint32_t (*can_product_code)(void* node);
  int (*can_get_av_mode)(void* node, int32_t* mode);
  int (*can_set_av_mode)(void* node, int32_t mode);
  // Frame grabber camera mode for the align (1) or view (0) position.
  int (*fg_set_av_camera_mode)(void* device, int32_t position);
};
void gp_setDeviceHooks(const GpDeviceHooks* hooks);
const GpDeviceHooks& gp_deviceHooks();

// The base layer: dispatch of the current event (resize and expose) and the close command.
struct GpBaseLayerHooks {
  void (*dispatch_event)();
  void (*control_terminate)();
};
void gp_setBaseLayerHooks(const GpBaseLayerHooks* hooks);
const GpBaseLayerHooks& gp_baseLayerHooks();

// The child-window entry: finds the layer that owns a child window and hands it the message;
// answers -1 when no layer owns the window.
using GpChildLayerEntry = win::LRESULT (*)(win::HWND w, win::UINT msg, win::WPARAM wp, win::LPARAM lp);
void gp_setChildLayerEntry(GpChildLayerEntry entry);
GpChildLayerEntry gp_childLayerEntry();
