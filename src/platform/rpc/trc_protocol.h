// The remote-control interface carried over a small socket protocol of our own: a Unix-domain
// socket in the user's runtime directory (mode 0600) by default, or TCP when configured, bound to
// loopback unless another address is named, and then only for clients that present the shared
// token of the configuration.
//
// Every message is a frame: "TRC1", then its type and payload length (32-bit little-endian), then
// the payload. A client sends requests and reads frames until the reply; while a script runs the
// server may send notification frames first (the client's callback).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The interface's procedures and status codes.
enum : uint32_t {
  TRC_PROC_NOOP = 0,
  TRC_PROC_GO_ACTIVE = 1,
  TRC_PROC_GO_IDLE = 2,
  TRC_PROC_GET_STATE = 3,
  TRC_PROC_RUN_SCRIPT_TEXT = 4,
  TRC_PROC_RUN_SCRIPT_FILE = 5,
  TRC_PROC_ABORT = 6,
};
enum : uint32_t {
  TRC_OK = 0,
  TRC_SCRIPT_FAILED = 0x20000000,
  TRC_BUSY = 0x20000001,
  TRC_NOT_TAKEN = 0x20000002,
  TRC_ACTIVE_FAILED = 0x20000003,
  TRC_IDLE_FAILED = 0x20000004,
  TRC_NO_APPLICATION = 0x20000005,
  TRC_UNKNOWN_PROCEDURE = 0x20000006,
  TRC_TEMP_FILE_FAILED = 0x20000007,
};

constexpr size_t kTrcTextChars = 512;            // error and result texts, with the terminator
constexpr size_t kTrcMaxScriptBytes = 1u << 20;  // longest script text or path a request carries
constexpr size_t kTrcTokenMinChars = 16;

struct trc_request {
  uint32_t proc = 0;
  std::string text;  // script text (4) or script path (5)
  int32_t runInApp = 0;
  int32_t mask = 0;
  int32_t value1 = 0;
  int32_t value2 = 0;
  int32_t mode = 0;  // abort mode (6)
};

struct trc_reply {
  uint32_t status = 0;
  int32_t state = 0;  // get state (3)
  std::string error;
  std::string result;
  double number = 0;
};

// Where the server listens. protocol "ncalrpc" (local: a Unix-domain socket named after the
// endpoint) or "ncacn_ip_tcp" (the endpoint is the port).
struct trc_endpoint {
  std::string protocol;
  std::string endpoint;
  std::string address;  // TCP only; empty: 127.0.0.1
  std::string token;    // TCP only; required
};

// The Unix-domain socket of a local endpoint: $XDG_RUNTIME_DIR/tessaray/<endpoint>.sock, else
// /tmp/tessaray-<uid>/<endpoint>.sock. False for an endpoint name that is not plain (letters,
// digits, "_", "-", "."; at most 64) or a path that does not fit, with *why (when given) saying
// what is wrong: the name, the directory, or the path with its length, the limit and where a
// shorter one is set.
bool trc_socket_path(const std::string& endpoint, std::string* path, std::string* why = nullptr);
// That directory ($XDG_RUNTIME_DIR/tessaray, else /tmp/tessaray-<uid>): created 0700 when missing,
// refused unless it is the user's own and closed to others. False when it cannot be had.
bool trc_private_dir(std::string* dir);
// The same; why receives what is wrong with the directory, and where it is, when it cannot be had.
bool trc_private_dir(std::string* dir, std::string* why);

// Compares a presented token with the expected one in time that does not depend on where they
// differ.
bool trc_tokens_equal(const std::string& a, const std::string& b);
// A bound, not yet listening TCP socket on the endpoint's port and address (loopback unless one
// is named), or a listening Unix-domain socket at path (mode 0600; a stale socket there is
// replaced, a live one or any other file refused; the path appears only once a client can
// connect). -1 with the reason in *error.
int trc_bind_tcp(const trc_endpoint& where, std::string* error);
int trc_bind_unix(const std::string& path, int backlog, std::string* error);

// ---- server

// Sends a notification to the client of the call being served; false when the client is gone.
using trc_notify_fn = bool (*)(void* connection, int32_t value1, int32_t value2, int32_t code);
// Serves one request on the connection's thread.
using trc_dispatch_fn = void (*)(const trc_request& request, trc_reply& reply, trc_notify_fn notify,
                                 void* connection);

// The server accepts on a thread of its own and serves each connection on another; the dispatch
// function runs there. Its table of connections is kept under the server's lock, its deadlines
// and whether it listens are atomics: any thread may start, stop, set and ask.
// 0, or 1 with the reason in *error. Starting a listening server again does nothing.
int trc_server_start(const trc_endpoint& where, trc_dispatch_fn dispatch, std::string* error);
// Stops listening, ends the connections and waits (bounded) for their threads. 0, or 1 when a
// thread did not end in time (it is left, not killed).
int trc_server_stop();
bool trc_server_listening();
// How long a connection may take to send its first frame, and any frame from its first byte to
// its last, before it is closed (milliseconds; 0 restores the defaults of a few seconds).
void trc_server_set_deadlines(int hello_ms, int frame_ms);

// ---- client

// Answered by the client calls when the server had no connection slot free.
constexpr int kTrcBusy = -2;
constexpr const char* kTrcBusyText = "busy: the program serves as many connections as it can; try again later";

// A connected socket, or -1 with the reason in *error (kTrcBusy: the server is busy).
int trc_client_connect(const trc_endpoint& where, std::string* error);
// Sends the request and reads the reply, handing notifications to on_notify (may be null).
// 0, -1 when the connection failed, or kTrcBusy when the server had no slot for it.
int trc_client_call(int fd, const trc_request& request, trc_reply* reply,
                    void (*on_notify)(void* context, int32_t value1, int32_t value2, int32_t code),
                    void* context);
void trc_client_close(int fd);
