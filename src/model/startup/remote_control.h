// Remote control: the state (off, idle, active), the remote-abort flag, the RPC server's start
// and stop, and the hand-over of each request from the server's threads to the main thread, which
// owns every object. One request is served at a time; the others are answered busy at once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/rpc/trc_protocol.h"

enum : int32_t { kRemoteOff = 0, kRemoteIdle = 1, kRemoteActive = 2 };


void trc_init_sync();
void trc_set_protocol_sequence(const char* text);
void trc_set_endpoint(const char* text);
// The TCP endpoint's address and shared token (from the remote-control configuration).
void trc_set_tcp_options(const char* address, const char* token);
void trc_interface_uuid_text(char* buffer, size_t size);

// 0, or 1 when starting or stopping the server failed (the state is then unchanged).
int setRemoteControlState(int32_t state);
int32_t getRemoteControlState();

// From hold until serve, requests other than an abort or a look at the state wait to be handed to
// the main thread (while the program starts up, when its main thread serves none): a client that
// comes early is served once the program is up, and its abort reaches the start-up's own waits.
void holdRemoteControlRequests();
void serveRemoteControlRequests();
// The main thread is stuck in a call that does not return and the program ends without it: the
// server threads waiting for its answers give them up (their clients get none), so that the
// server's end does not wait for them.
void abandonRemoteControlRequests();

void setRemoteAbort();
void clearRemoteAbort();
int getRemoteAbort();

// On the main thread, for every posted request event (type 24) with its value.
void serveRemoteControlRequest(int32_t tag);

void trc_notify_acquisition(int code);
void trc_notify_script(int code);

int trc_rpc_start_server(const char* protocol, const char* endpoint);
int trc_rpc_stop_server();
int trc_rpc_is_listening();

// The temporary file holding the script of the text request being run (empty otherwise).
std::string trc_temp_script_path();

// Serves one call of the interface on a server thread (the dispatcher handed to the server).
void trc_dispatch(const trc_request& request, trc_reply& reply, trc_notify_fn notify, void* connection);

// What ends the process for an abort with a negative mode (tests replace it).
extern void (*trcImmediateExitHook)(int status);
// The main window's title (the desktop fills it).
extern void (*trcSetTitleHook)(const char* title);
// Entering (1) and leaving (0) the active state: the desktop shows the busy cursor meanwhile.
extern void (*trcActiveStateHook)(int active);
