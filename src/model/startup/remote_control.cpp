#include "model/startup/remote_control.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "core/hooks.h"
#include "model/startup/event_queue.h"
#include "model/startup/startup_services.h"


namespace {

constexpr const char* kInterfaceUuid = "45519b2d-51f6-4be5-8b67-14aa9d57cc0f";
constexpr int kRequestTimeLimitSec = 1;
constexpr int kNotifyLimitMs = 10000;

enum : int32_t { kCodeNone = 0, kCodeGoActive = 1, kCodeGoIdle = 2, kCodeRunScript = 3 };

// A platform event: manual or automatic reset, waited on with or without a limit.
class Event {
 public:
  explicit Event(bool manual, bool initially) : manual_(manual), set_(initially) {}
  void set() {
    {
      std::lock_guard<std::mutex> g(m_);
      set_ = true;
    }
    c_.notify_all();
  }
  void reset() {
    std::lock_guard<std::mutex> g(m_);
    set_ = false;
  }
  bool isSet() {
    std::lock_guard<std::mutex> g(m_);
    return set_;
  }
  // Takes an automatic event when it is signalled at this moment.
  bool tryTake() {
    std::lock_guard<std::mutex> g(m_);
    if (!set_) return false;
    if (!manual_) set_ = false;
    return true;
  }
  bool wait(int timeout_ms) {
    std::unique_lock<std::mutex> g(m_);
    bool ok = timeout_ms < 0 ? (c_.wait(g, [&] { return set_; }), true)
                             : c_.wait_for(g, std::chrono::milliseconds(timeout_ms), [&] { return set_; });
    if (ok && !manual_) set_ = false;
    return ok;
  }

 private:
  std::mutex m_;
  std::condition_variable c_;
  bool manual_;
  bool set_;
};

struct Sync {
  std::mutex section;  // the critical section: the pending request and its results
  Event gate{false, true};
  Event ack{true, false};
  Event go{true, false};
  Event done{true, false};
  Event notifyPending{true, false};
  Event notifyDelivered{true, false};
  Event served{true, true};  // the main thread serves requests (see requestsHeld)
  // done or notifyPending, for trc_wait_done
  std::mutex anyLock;
  std::condition_variable any;
};

Sync* handover = nullptr;

std::atomic<int32_t> state{kRemoteOff};
std::atomic<int> remoteAbortFlag{0};
// While the program starts up its main thread serves no request: one that comes waits (set when
// the main thread serves again), unless the server stops meanwhile.
std::atomic<bool> requestsHeld{false};
std::atomic<bool> serverStopping{false};
std::atomic<bool> requestsAbandoned{false};
std::string protocolSequence;
std::string endpointText;
std::string tcpAddress;
std::string tcpToken;
// The script file of the text request being run; empty otherwise. Guarded by its own lock, since
// an abort that ends the process at once removes it from a server thread.
std::mutex tempScriptLock;
std::string tempScriptPath;

// The pending request, under the critical section.
struct Pending {
  uint32_t tag = 0;
  int32_t code = kCodeNone;
  uint32_t result = 0;
  int32_t runInApp = 0;
  int32_t mask = 0;
  int32_t value1 = 0;
  int32_t value2 = 0;
  int32_t notifyCode = 0;
  char errorText[kTrcTextChars] = "";
  std::string scriptPath;
  char resultText[kTrcTextChars] = "";
  double number = 0;
  // The client of the request being served, for notifications.
  trc_notify_fn notify = nullptr;
  void* connection = nullptr;
} pending;

std::atomic<uint32_t> tagCounter{0};

// Tags never repeat and are never 0: a late message of an earlier attempt can never match.
uint32_t nextTag() {
  uint32_t t;
  do {
    t = tagCounter.fetch_add(1) + 1;
  } while (t == 0);
  return t;
}

void immediateExit(int status) { _exit(status); }

// A new empty script file, private to this user, for one text request: "" when none can be made.
std::string makeTempScript() {
  std::string dir;
  if (!trc_private_dir(&dir)) return std::string();
  std::string path = dir + "/TRCXXXXXX";
  int fd = mkstemp(path.data());
  if (fd < 0) return std::string();
  close(fd);
  return path;
}

void removeTempScript() {
  std::lock_guard<std::mutex> g(tempScriptLock);
  if (!tempScriptPath.empty()) unlink(tempScriptPath.c_str());
  tempScriptPath.clear();
}
void defaultTitle(const char* title) { desktop_services.setTitle(title); }

void signalAny() {
  std::lock_guard<std::mutex> g(handover->anyLock);
  handover->any.notify_all();
}

void setEvent(Event& e) {
  e.set();
  signalAny();
}

void showTitle(int32_t s) {
  char title[80];
  const char* forms[] = {"%s", "%s - Remote Control - Idle", "%s - Remote Control - Active"};
  std::snprintf(title, sizeof title, forms[s], "Tessaray");
  trcSetTitleHook(title);
}

// A script sent as text is written to a file of its own in the user's private directory (never the
// working directory, which may be shared or not writable), made for the request and removed after
// it: nothing is left behind however the server or the program ends.
int trcStart() {
  std::string dir, why;
  if (!trc_private_dir(&dir, &why)) {
    // Where the directory is and what is wrong with it: the user can mend that.
    tb_printf("Remote control: GetTempFileName failed: the private runtime directory %s\n", why.c_str());
    return 1;
  }
  if (trc_rpc_start_server(protocolSequence.c_str(), endpointText.c_str())) return 1;
  tb_printf("Remote control: Temp script filename = %s/TRCXXXXXX\n", dir.c_str());
  return 0;
}

int trcStop() {
  removeTempScript();
  serverStopping = true;
  const int r = trc_rpc_stop_server();
  serverStopping = false;
  return r;
}

// On a server thread: takes the gate and hands the request to the main thread. 0 with the
// critical section held, or a status with everything released.
uint32_t trcHandshake(int limitSec) {
  if (!handover->gate.tryTake()) return TRC_BUSY;
  while (requestsHeld) {
    if (serverStopping) {
      handover->gate.set();
      return TRC_NOT_TAKEN;
    }
    handover->served.wait(100);
  }
  time_t start = std::time(nullptr);
  handover->section.lock();
  for (;;) {
    handover->ack.reset();
    pending.tag = nextTag();
    uint32_t tag = pending.tag;
    handover->section.unlock();
    ev_post_message(kMsgRemoteRequest, tag, 0);
    bool acked = handover->ack.wait(100);
    handover->section.lock();
    if (acked || handover->ack.isSet()) {
      handover->done.reset();
      handover->notifyPending.reset();
      return 0;
    }
    if (std::time(nullptr) - start > limitSec) {
      pending.tag = 0;
      handover->section.unlock();
      handover->gate.set();
      return TRC_NOT_TAKEN;
    }
  }
}

// On a server thread: waits for the end of the request, delivering notifications meanwhile; false
// when the request was abandoned instead (the main thread, which holds the request's section,
// will not answer it).
bool trcWaitDone() {
  for (;;) {
    {
      std::unique_lock<std::mutex> g(handover->anyLock);
      handover->any.wait(g, [] {
        return handover->done.isSet() || handover->notifyPending.isSet() || requestsAbandoned.load();
      });
    }
    if (requestsAbandoned.load() && !handover->done.isSet()) return false;
    if (handover->notifyPending.isSet()) {
      handover->section.lock();
      if (pending.notify) pending.notify(pending.connection, pending.value1, pending.value2, pending.notifyCode);
      handover->notifyPending.reset();
      handover->notifyDelivered.set();
      handover->section.unlock();
      continue;
    }
    return true;
  }
}

uint32_t trcRequest(int32_t code) {
  uint32_t r = trcHandshake(kRequestTimeLimitSec);
  if (r) return r;
  pending.code = code;
  pending.result = 0;
  handover->section.unlock();
  handover->go.set();
  if (!trcWaitDone()) return TRC_NOT_TAKEN;
  handover->section.lock();
  r = pending.result;
  pending.code = kCodeNone;
  handover->section.unlock();
  handover->gate.set();
  return r;
}

uint32_t trcRunScriptRequest(const trc_request& req, trc_reply& reply, trc_notify_fn notify, void* connection) {
  pending.code = kCodeRunScript;
  pending.result = 0;
  pending.notifyCode = 0;
  pending.mask = req.mask;
  pending.value1 = req.value1;
  pending.value2 = req.value2;
  pending.runInApp = req.runInApp;
  pending.notify = notify;
  pending.connection = connection;
  pending.errorText[0] = pending.resultText[0] = 0;
  pending.number = 0;
  handover->section.unlock();
  handover->go.set();
  if (!trcWaitDone()) return TRC_NOT_TAKEN;
  handover->section.lock();
  reply.error.assign(pending.errorText, strnlen(pending.errorText, kTrcTextChars - 1));
  reply.result.assign(pending.resultText, strnlen(pending.resultText, kTrcTextChars - 1));
  reply.number = pending.number;
  uint32_t r = pending.result;
  pending.code = kCodeNone;
  pending.notify = nullptr;
  pending.connection = nullptr;
  handover->section.unlock();
  handover->gate.set();
  return r;
}

uint32_t runScriptText(const trc_request& req, trc_reply& reply, trc_notify_fn notify, void* connection) {
  uint32_t r = trcHandshake(kRequestTimeLimitSec);
  if (r) return r;
  bool written = false;
  std::string path = makeTempScript();
  if (!path.empty()) {
    {
      std::lock_guard<std::mutex> g(tempScriptLock);
      tempScriptPath = path;
    }
    pending.scriptPath = path;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
      written = std::fwrite(req.text.data(), 1, req.text.size(), f) == req.text.size();
      written = (std::fclose(f) == 0) && written;
    }
  }
  if (!written) {
    removeTempScript();
    handover->section.unlock();
    handover->gate.set();
    return TRC_TEMP_FILE_FAILED;
  }
  uint32_t status = trcRunScriptRequest(req, reply, notify, connection);
  removeTempScript();
  return status;
}

uint32_t runScriptFile(const trc_request& req, trc_reply& reply, trc_notify_fn notify, void* connection) {
  // The path goes on as a C string: cut at a NUL it would name another file.
  if (req.text.find('\0') != std::string::npos) {
    reply.error = "The script path holds a NUL character.";
    return TRC_SCRIPT_FAILED;
  }
  uint32_t r = trcHandshake(kRequestTimeLimitSec);
  if (r) return r;
  pending.scriptPath = req.text;
  return trcRunScriptRequest(req, reply, notify, connection);
}

uint32_t trcGoActive() {
  if (state == kRemoteActive) return 0;
  return setRemoteControlState(kRemoteActive) ? uint32_t(TRC_ACTIVE_FAILED) : 0u;
}
uint32_t trcGoIdle() {
  if (state == kRemoteIdle) return 0;
  return setRemoteControlState(kRemoteIdle) ? uint32_t(TRC_IDLE_FAILED) : 0u;
}

// On the main thread, holding the critical section.
uint32_t trcRunScript() {
  pending.errorText[0] = pending.resultText[0] = 0;
  pending.number = 0;
  if (state != kRemoteActive && setRemoteControlState(kRemoteActive)) return TRC_ACTIVE_FAILED;
  void* app = nullptr;
  int keepMode = 0;
  if (pending.runInApp == 1) {
    app = desktop_services.appModelFrontMost();
    if (!app) return TRC_NO_APPLICATION;
    keepMode = desktop_services.errorReportMode(app);
    desktop_services.setErrorReportMode(app, 0);
  }
  const int32_t keepInteractive = interactiveMode;
  interactiveMode = 0;
  int kind = 0;
  double number = 0;
  char result[kTrcTextChars] = "";
  int r = script_services.runSession(app, pending.scriptPath.c_str(), 0, 1, pending.errorText, int(sizeof pending.errorText),
                                     &kind, &number, result, int(sizeof result));
  uint32_t status = TRC_SCRIPT_FAILED;
  if (r == 0) {
    if (kind == 1) pending.number = number;
    // The result text: what the script printed, then the string it stopped with.
    std::snprintf(pending.resultText, sizeof pending.resultText, "%s", result);
    status = 0;
  }
  interactiveMode = keepInteractive;
  if (app) desktop_services.setErrorReportMode(app, keepMode);
  return status;
}

// On the main thread while serving a run-script request, holding the critical section.
void trcNotifyClient(int code) {
  if (pending.code != kCodeRunScript) return;
  pending.notifyCode = code;
  handover->notifyDelivered.reset();
  handover->section.unlock();
  setEvent(handover->notifyPending);
  // A client that stops reading must not hold the main thread: the wait is bounded (the send on
  // the server's thread is bounded too, and its connection then closes).
  if (!handover->notifyDelivered.wait(kNotifyLimitMs))
    tb_printf("Remote control: notification %d not delivered within %d ms\n", code, kNotifyLimitMs);
  handover->section.lock();
}

}  // namespace

void (*trcImmediateExitHook)(int status) = &immediateExit;
void (*trcSetTitleHook)(const char* title) = &defaultTitle;
void (*trcActiveStateHook)(int active) = nullptr;

void trc_init_sync() {
  if (!handover) handover = new Sync;  // lives as long as the process: server threads may outlive exit
}

void trc_set_protocol_sequence(const char* text) { protocolSequence = text ? text : ""; }
void trc_set_endpoint(const char* text) { endpointText = text ? text : ""; }
void trc_set_tcp_options(const char* address, const char* token) {
  tcpAddress = address ? address : "";
  tcpToken = token ? token : "";
}

void trc_interface_uuid_text(char* buffer, size_t size) {
  if (!buffer || size == 0) return;
  size_t i = 0;
  for (; i + 1 < size && kInterfaceUuid[i]; ++i) buffer[i] = char(std::toupper(static_cast<unsigned char>(kInterfaceUuid[i])));
  buffer[i] = 0;
}

int setRemoteControlState(int32_t target) {
  trc_init_sync();
  int32_t s = state;
  if (s == kRemoteOff) {
    if (target != kRemoteIdle && target != kRemoteActive) return 0;
    if (trcStart()) return 1;
  } else if (target == kRemoteOff) {
    if (trcStop()) return 1;
  } else if (target != kRemoteIdle && target != kRemoteActive) {
    return 0;
  }
  // While a client controls the program nobody at the screen is asked anything, and the busy
  // cursor says so; on leaving, the program may ask again whatever it was set to before.
  if (target == kRemoteActive && s != kRemoteActive) {
    interactiveMode = 0;
    if (trcActiveStateHook) trcActiveStateHook(1);
  } else if (target != kRemoteActive && s == kRemoteActive) {
    if (trcActiveStateHook) trcActiveStateHook(0);
    interactiveMode = 1;
  }
  state = target;
  showTitle(target);
  return 0;
}

int32_t getRemoteControlState() { return state; }

void holdRemoteControlRequests() {
  trc_init_sync();
  requestsHeld = true;
  handover->served.reset();
}

void serveRemoteControlRequests() {
  trc_init_sync();
  requestsHeld = false;
  handover->served.set();
}

void abandonRemoteControlRequests() {
  if (!handover) return;
  requestsAbandoned = true;
  signalAny();
}

void setRemoteAbort() { remoteAbortFlag = 1; }
void clearRemoteAbort() { remoteAbortFlag = 0; }
int getRemoteAbort() { return remoteAbortFlag; }

void serveRemoteControlRequest(int32_t tagValue) {
  if (!handover) return;
  uint32_t tag = static_cast<uint32_t>(tagValue);
  handover->section.lock();
  if (tag == 0 || tag != pending.tag) {
    handover->section.unlock();
    return;
  }
  handover->go.reset();
  handover->ack.set();
  handover->section.unlock();
  handover->go.wait(-1);
  handover->section.lock();
  pending.result = 0;
  switch (pending.code) {
    case kCodeGoActive: pending.result = trcGoActive(); break;
    case kCodeGoIdle: pending.result = trcGoIdle(); break;
    case kCodeRunScript: pending.result = trcRunScript(); break;
    default: break;
  }
  pending.tag = 0;
  handover->section.unlock();
  setEvent(handover->done);
}

void trc_notify_acquisition(int code) {
  static const int32_t bits[] = {0, 1, 2, 4, 8};
  if (!handover || state != kRemoteActive || code < 1 || code > 4) return;
  if (pending.mask & bits[code]) trcNotifyClient(code);
}

void trc_notify_script(int code) {
  if (!handover || state != kRemoteActive) return;
  if (pending.mask & 0x10) trcNotifyClient(code);
}

int trc_rpc_start_server(const char* protocol, const char* endpoint) {
  if (trc_server_listening()) return 0;
  trc_endpoint where;
  where.protocol = protocol ? protocol : "";
  where.endpoint = endpoint ? endpoint : "";
  where.address = tcpAddress;
  where.token = tcpToken;
  std::string error;
  if (trc_server_start(where, &trc_dispatch, &error)) {
    tb_printf("%s: %s: %d: %s\n", "trc_rpc_start_server", "listen", 1, error.c_str());
    return 1;
  }
  tb_printf("Remote control: Server started\n");
  return 0;
}

int trc_rpc_stop_server() {
  if (!trc_server_listening()) return 0;
  if (trc_server_stop()) {
    tb_printf("%s: %s: %d: %s\n", "trc_rpc_stop_server", "wait", 1, "a call did not end in time");
    return 1;
  }
  tb_printf("Remote control: Server stopped\n");
  return 0;
}

int trc_rpc_is_listening() { return trc_server_listening() ? 1 : 0; }

std::string trc_temp_script_path() {
  std::lock_guard<std::mutex> g(tempScriptLock);
  return tempScriptPath;
}

void trc_dispatch(const trc_request& request, trc_reply& reply, trc_notify_fn notify, void* connection) {
  trc_init_sync();
  reply = trc_reply{};
  switch (request.proc) {
    case TRC_PROC_NOOP: break;
    case TRC_PROC_GO_ACTIVE: reply.status = trcRequest(kCodeGoActive); break;
    case TRC_PROC_GO_IDLE: reply.status = trcRequest(kCodeGoIdle); break;
    case TRC_PROC_GET_STATE: reply.state = state; break;
    case TRC_PROC_RUN_SCRIPT_TEXT: reply.status = runScriptText(request, reply, notify, connection); break;
    case TRC_PROC_RUN_SCRIPT_FILE: reply.status = runScriptFile(request, reply, notify, connection); break;
    case TRC_PROC_ABORT:
      if (request.mode < 0) {
        removeTempScript();  // the process ends at once: nothing else would remove it
        trcImmediateExitHook(-1);
      } else if (request.mode == 0) {
        ev_post_message(kMsgRemoteAbort, 0, 0);
      } else if (request.mode == 1) {
        setRemoteAbort();
        ev_post_message(kMsgRemoteAbort, 0, 0);
      }
      break;
    default: reply.status = TRC_UNKNOWN_PROCEDURE; break;
  }
}
