/*
 * Drives two machine-vision servers: Sherlock over a loopback TCP socket with zero-terminated
 * text, VisionPro through a message queue and a shared image matrix. When a VisionServer is set,
 * SherlockCmd, VisionProCmd and the image calls go to it instead. Otherwise SherlockCmd brings the
 * link up on demand through WayfarerInit and passes the text to SherlockSend; load commands then
 * run on their own thread, and a gate lets one exchange at a time use the socket. VisionPro
 * commands need a successful VisionProInit first. Returned texts live in shared strings that a
 * later call overwrites.
 */
#include "analysis/vision/vision_clients.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/system/runtime_config.h"
#include "core/system/shared_frame_buffer.h"
#include "core/system/spawn.h"
#include "core/system/timer.h"
#include "platform/vision/vps_link.h"

sherlockSettings sherlockClientSettings = {0, 0, 0};

namespace {

// Not owned here. While it is null, the clients talk to the real servers.
VisionServer* g_server = nullptr;

// Copies the pixels, so the result does not depend on the caller's buffer; an image without pixels
// keeps its size and gets an empty pixel list.
VisionImage image_of(const greyImage* g) {
  VisionImage v;
  v.width = g->width, v.height = g->height;
  if (g->pixels) v.pixels.assign(g->pixels, g->pixels + size_t(g->width) * size_t(g->height));
  return v;
}

// Taken from the steady clock, so a change of the system time cannot stretch or cut a deadline.
int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool starts_with(const char* s, const char* p) { return std::strncmp(s, p, std::strlen(p)) == 0; }

// ---- Sherlock state

constexpr int kServerStartWaitMs = 10000;

// A lock taken for a bounded time (one exchange with Sherlock at a time).
class ExchangeGate {
 public:
  // After false the gate is not held, and leave() must not be called.
  bool enter(int ms) {
    std::unique_lock<std::mutex> l(m_);
    if (!free_.wait_for(l, std::chrono::milliseconds(ms), [this] { return !busy_; })) return false;
    busy_ = true;
    return true;
  }
  // The flag changes under the mutex so that a waiter cannot miss it; waking one is enough because
  // only one can enter.
  void leave() {
    {
      std::lock_guard<std::mutex> l(m_);
      busy_ = false;
    }
    free_.notify_one();
  }

 private:
  std::mutex m_;
  std::condition_variable free_;
  bool busy_ = false;
};

// State shared by the callers, the load thread and the camera worker. doneLock guards inFlight and
// asyncReply, cameraLock guards cameraActive and cameraStop, and the values read without a lock
// are atomic where the threads share them. A socket of -1 means no link.
struct SherlockState {
  std::atomic<int> sock{-1};
  std::atomic<int> running{0};
  std::atomic<int> vcamRunning{0};
  int configuredForVcam = 0;
  std::atomic<int> imageReady{0};
  ExchangeGate send;  // one exchange (send and reply) at a time
  // The asynchronous command in flight, if any.
  std::mutex doneLock;
  std::condition_variable doneSignal;
  bool inFlight = false;
  std::thread command;
  // The camera worker keeps telling Sherlock an image is ready while a camera command waits.
  smFrameBuf camera{};
  std::mutex cameraLock;
  std::condition_variable cameraWake;
  bool cameraActive = false, cameraStop = false;
  std::thread cameraWorker;
  std::string reply;      // the last reply of SherlockCmd
  std::string sendReply;  // the last reply of StandardSherlockSend
  std::string asyncReply;
};

SherlockState& sh() {
  static SherlockState s;
  return s;
}

// Level 1 still prints nothing extra; the messages start at 2.
bool debug() { return sherlockClientSettings.debug > 1; }

// The limit for one reply. The waits for the gate and for an earlier load use twice this value.
int reply_timeout_ms() {
  return runtimeConfig.sherlock_command_timeout > 0 ? runtimeConfig.sherlock_command_timeout : 30000;
}

// The exchange hands the descriptor to one caller only, so two threads closing at once cannot
// close it twice. Clearing running lets the next WayfarerInit connect again.
void close_socket(SherlockState& s) {
  const int fd = s.sock.exchange(-1);
  if (fd >= 0) close(fd);
  s.running = 0;
}

// True for the load and in1 commands, in all-lower or all-upper case, while the virtual camera
// runs. For these the camera worker must keep signalling until the reply is in.
bool uses_vcam(const char* c) {
  return sh().vcamRunning && (starts_with(c, "lo") || starts_with(c, "LO") || starts_with(c, "in1") ||
                              starts_with(c, "IN1"));
}

// Sleeps until a camera command is active, then signals an image about every 5 ms. Both waits
// release cameraLock, which lets camera_active and stop_camera_worker change the flags in between;
// the short wait ends early only for a stop.
void camera_worker(SherlockState* s) {
  std::unique_lock<std::mutex> l(s->cameraLock);
  for (;;) {
    s->cameraWake.wait(l, [s] { return s->cameraActive || s->cameraStop; });
    if (s->cameraStop) return;
    smfb_signal(&s->camera, 1);
    s->cameraWake.wait_for(l, std::chrono::milliseconds(5), [s] { return s->cameraStop; });
  }
}

void camera_active(SherlockState& s, bool on) {
  std::lock_guard<std::mutex> l(s.cameraLock);
  s.cameraActive = on;
  s.cameraWake.notify_all();
}

// The flag is set under the lock and the thread joined before the flags are cleared: cleared
// earlier, the worker could miss the stop and the join would never end. Afterwards a new worker
// can be started.
void stop_camera_worker(SherlockState& s) {
  {
    std::lock_guard<std::mutex> l(s.cameraLock);
    s.cameraStop = true;
    s.cameraWake.notify_all();
  }
  if (s.cameraWorker.joinable()) s.cameraWorker.join();
  s.cameraStop = s.cameraActive = false;
}

int StartVCamAcqThread(SherlockState& s) {
  try {
    s.cameraWorker = std::thread(camera_worker, &s);
  } catch (const std::system_error& e) {
    tb_printf("Sherlock - StartVCamAcqThread - error creating thread, Last Error: %d\n", e.code().value());
    return ERR_CREATE_THREAD;
  }
  return 0;
}

// Reads a reply up to its zero byte, the peer's end or the time limit. 1 with a reply, 0 when the
// peer ended without a byte, -1 on an error, -2 on the time limit.
int receive_reply(int fd, int ms, std::string* out) {
  out->clear();
  // One deadline covers the whole reply, so a peer sending a byte at a time cannot extend the
  // limit.
  const int64_t deadline = now_ms() + ms;
  std::string got;
  bool any = false;
  for (;;) {
    const int64_t left = deadline - now_ms();
    if (left <= 0) return -2;
    pollfd q{fd, POLLIN, 0};
    const int r = poll(&q, 1, int(left));
    // An interrupted poll goes round again with the time left worked out anew.
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) return -2;
    char buf[1024];
    const ssize_t k = recv(fd, buf, sizeof buf, 0);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) return -1;
    if (k == 0) break;
    any = true;
    // Bytes behind the zero in the same buffer are dropped. Text ended by the peer closing,
    // without a zero, still counts as a reply.
    const char* zero = static_cast<const char*>(std::memchr(buf, 0, size_t(k)));
    got.append(buf, zero ? size_t(zero - buf) : size_t(k));
    if (zero) break;
    // A reply past any sensible length is not waited for to its end.
    if (got.size() > 65536) break;
  }
  // A lone zero byte is an empty reply and gives 1; 0 is kept for a peer that closed without
  // sending.
  if (!any) return 0;
  *out = got.substr(0, kSherlockMaxText);
  return 1;
}

const char* sherlock_exchange(const char* command, const std::function<void()>& taken);

// Must run before s.command is assigned again or destroyed: std::thread ends the program when that
// happens to a thread still joinable.
void close_command_thread(SherlockState& s) {
  if (s.command.joinable()) s.command.join();
}

// Waits (bounded) for the previous asynchronous command, then runs this one on its own thread.
int CreateSherlockCmdThread(SherlockState& s, const std::string& command) {
  {
    std::unique_lock<std::mutex> l(s.doneLock);
    if (!s.doneSignal.wait_for(l, std::chrono::milliseconds(2 * reply_timeout_ms()), [&s] { return !s.inFlight; }))
      return ERR_CREATE_THREAD;
    // Claimed under the lock that the wait holds, so two callers cannot both see the place free.
    s.inFlight = true;
  }
  close_command_thread(s);
  // Shared by the caller and the thread, so it lives as long as either needs it; doneLock guards
  // its value.
  auto taken = std::make_shared<bool>(false);
  try {
    // The command is captured by copy because the caller returns while the thread may still be
    // using it.
    s.command = std::thread([&s, command, taken] {
      std::string r = sherlock_exchange(command.c_str(), [&s, taken] {
        std::lock_guard<std::mutex> l(s.doneLock);
        *taken = true;
        s.doneSignal.notify_all();
      });
      // The exchange can return without calling its callback, as when the gate stays busy. Setting
      // taken here again keeps the caller below from waiting for ever.
      std::lock_guard<std::mutex> l(s.doneLock);
      *taken = true;
      s.asyncReply = r;
      s.inFlight = false;
      s.doneSignal.notify_all();
    });
    // The load holds the link before the caller goes on: a command that follows waits for it.
    std::unique_lock<std::mutex> l(s.doneLock);
    s.doneSignal.wait(l, [&taken] { return *taken; });
  } catch (const std::system_error& e) {
    tb_printf("Sherlock - CreateSherlockCmdThread - error creating thread, Last Error: %d\n", e.code().value());
    // No thread will ever say it is done: the done state comes back here.
    std::lock_guard<std::mutex> l(s.doneLock);
    s.inFlight = false;
    return ERR_CREATE_THREAD;
  }
  return 0;
}

// Opens the link and stores it in s.sock only once connected, so a failed try leaves the state as
// it was. Answers -2 when no socket can be made and -3 when the connection fails. SOCK_CLOEXEC
// keeps the descriptor out of programs started later.
int connect_sherlock(SherlockState& s) {
  const int port = runtimeConfig.sherlock_port > 0 ? runtimeConfig.sherlock_port : 2000;
  tb_printf("Sherlock Client attempting to use port: %d\n", port);
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (debug()) tb_printf("Sherlock client socket() failed with error %d \n", errno);
    return -2;
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    if (debug()) tb_printf("Sherlock client connect() failed with error %d \n", errno);
    close(fd);
    return -3;
  }
  s.sock = fd;
  return 0;
}

// Stores the text and returns a pointer into the store, valid until the same string is changed
// again.
const char* keep(std::string& where, const std::string& what) {
  where = what;
  return where.c_str();
}

}  // namespace

void vision_set_server(VisionServer* server) { g_server = server; }
VisionServer* vision_server() { return g_server; }

int isSherlockRunning() {
  const int v = sh().running == 1;
  if (debug()) tb_printf("isSherlockRunning - VALUE: %d\n", v);
  return v;
}

// The environment variable wins when it is set and not empty.
const char* sherlockCameraName() {
  const char* own = std::getenv("TS_VCAM_NAME");
  return own && *own ? own : "tessaray-vcam0";
}

int isSherlockVcamRunning() {
  const int v = g_server ? g_server->virtualCameraRunning() : sh().vcamRunning == 1;
  if (debug()) tb_printf("isSherlockVcamRunning - VALUE: %d\n", v);
  return v;
}

int isSherlockConfiguredForVcam() {
  const int v = g_server ? g_server->sherlockUsesVirtualCamera() : sh().configuredForVcam;
  if (debug()) tb_printf("isSherlockConfiguredForVcam - VALUE: %d\n", v);
  return v;
}

// Only records the wish. WayfarerInit opens the camera, and it has to do so before Sherlock runs.
int SherlockUseVirtualCam(int value) {
  if (debug()) tb_printf("SherlockUseVirtualCam - VALUE: %d\n", value);
  sh().configuredForVcam = value;
  return 0;
}

int SherlockInit() {
  SherlockState& s = sh();
  if (s.running && s.sock >= 0) {
    if (debug()) tb_printf("SherlockInit - Sherlock already initialized, sock = %d\n", s.sock.load());
    return 0;
  }
  // Set ahead of the connection; on failure close_socket takes it back to 0.
  s.running = 1;
  const int e = connect_sherlock(s);
  if (e) {
    tb_printf("SherlockInit failed, ERR = %d\n", e);
    if (debug()) tb_printf("SherlockInit client connect() failed with error %d \n", errno);
    close_socket(s);
    return e;
  }
  // A new link begins with the camera off. WayfarerInit sends USEVCAM later when there is a
  // camera.
  SherlockSend("VCAMOFF");
  return 0;
}

int SherlockShutdown() {
  SherlockState& s = sh();
  if (debug()) tb_printf("SherlockShutdown - Sherlock initialized: %d\n", int(s.running));
  // Said only when there was a server to stop: a program that never used the vision server ends
  // without a word about it.
  if (s.sock >= 0) tb_printf("Sherlock server shutdown.\n");
  {
    // A load still in flight is answered (or times out) before the link goes.
    std::unique_lock<std::mutex> l(s.doneLock);
    s.doneSignal.wait_for(l, std::chrono::milliseconds(2 * reply_timeout_ms()), [&s] { return !s.inFlight; });
  }
  // Joined before the shutdown text is sent, so no load thread is left using the link. This also
  // covers a load that outlasted the wait above.
  close_command_thread(s);
  // The exchange closes the socket itself after this text; the close_socket that follows then
  // finds -1 and closes nothing twice.
  if (s.sock >= 0) SherlockSend("shutdown");
  close_socket(s);
  return 0;
}

int WayfarerShutdown() {
  SherlockState& s = sh();
  if (debug()) tb_printf("WayfaererShutdown\n");
  // Sherlock goes first, since a load that is still running may need the camera for its answer.
  const int e = SherlockShutdown();
  if (s.vcamRunning) {
    if (debug()) tb_printf("WayfaererShutdown - Vcam initialized, deleting vcam.\n");
    // The worker signals through s.camera, so it has to be gone before the buffer is closed.
    stop_camera_worker(s);
    // Removed under the name it was made with, whatever the environment says by now.
    const std::string name = s.camera.name ? s.camera.name : sherlockCameraName();
    smfb_close(&s.camera);
    smfb_unlink(name.c_str());
  }
  s.vcamRunning = 0;
  s.imageReady = 0;
  return e;
}

// Opens the virtual camera if it is wanted, then connects to Sherlock, starting the server program
// when nothing answers. With everything already running it returns at once, which is why
// SherlockCmd can call it before each command.
int WayfarerInit() {
  SherlockState& s = sh();
  if (debug()) tb_printf("WayfarerInit\n"), isSherlockVcamRunning();
  if (s.vcamRunning && s.running) return 0;
  // The configuration can only switch the camera on; with use_vcam at 0 an earlier
  // SherlockUseVirtualCam choice stays.
  s.configuredForVcam = runtimeConfig.use_vcam ? 1 : s.configuredForVcam;
  int status = 0;
  if (s.configuredForVcam) {
    // The camera has to exist before the server link, so asking for it afterwards is refused
    // rather than ignored.
    if (s.running && !s.vcamRunning) {
      if (debug()) tb_printf("WayfarerInit- Init vcam called after Sherlock initialized.\n");
      return ERR_SET_VCAM_BEFORE_SHERLOCK_INIT;
    }
    if (!s.running && !s.vcamRunning) {
      if (debug()) tb_printf("WayfarerInit- Initializing vcam.\n");
      if (smfb_open(&s.camera, sherlockCameraName(), runtimeConfig.vcam_width, runtimeConfig.vcam_height, false)) {
        // Set before the worker starts because WayfarerShutdown removes the buffer only while this
        // is set.
        s.vcamRunning = 1;
        if (StartVCamAcqThread(s)) {
          tb_printf("WayfarerInit- Vcam initialization failed on CreateVCamAcqThread.\n");
          WayfarerShutdown();
        } else {
          tb_printf("Sherlock virtual camera initialized.  Width=%d, Height=%d\n", runtimeConfig.vcam_width,
                    runtimeConfig.vcam_height);
        }
      } else {
        // A missing camera is reported but does not stop the start: Sherlock is still brought up
        // without it.
        tb_printf("Sherlock virtual camera initialization failed. tbErr= %s\n", tb_err_name(ERR_VCAM_COPY_PIXELS));
      }
    }
  }
  if (s.running) return status;
  if (debug()) tb_printf("WayfarerInit - Calling SherlockInit.\n");
  // The first try finds a server that is already listening; only its failure leads to starting
  // one.
  status = SherlockInit();
  if (status) {
    if (debug()) tb_printf("WayfarerInit- Sherlock server not started, starting server.\n");
    const char* program = runtimeConfig.sherlock_server;
    // Only a program named by its full path is started: no search path, no shell.
    int e = program[0] == '/' ? 0 : ENOENT;
    if (!e) {
      const char* argv[] = {program, nullptr};
      e = u_spawn(argv, 0, 0);
    }
    if (e) {
      tb_printf("WayfarerInit- Could not start server, err= %d.\n", e);
      return e;
    }
    if (debug()) tb_printf("SherlockSleep - VALUE: %d\n", 10);
    // The server is tried again as soon as it listens, for at most the ten seconds it is given.
    const int64_t deadline = now_ms() + kServerStartWaitMs;
    // The pause comes before the try, so a fresh server gets 100 ms and at least one attempt is
    // made. Ten seconds allow about 100 tries at most.
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (connect_sherlock(s) == 0) break;
    } while (now_ms() < deadline);
    if (s.sock >= 0) {
      // The failed SherlockInit cleared running, and connect_sherlock does not set it.
      s.running = 1;
      SherlockSend("VCAMOFF");
      status = 0;
      tb_printf("Sherlock server started.\n");
    } else {
      tb_printf("Sherlock ERROR - Could not start server, second try, cleaning up server.\n");
      return SherlockShutdown();
    }
  }
  // Sent after VCAMOFF, which would otherwise be the last word on the camera.
  if (s.vcamRunning) SherlockSend("USEVCAM");
  return status;
}

namespace {

// One exchange under the send mutex; taken() is told once the mutex is held.
const char* sherlock_exchange(const char* command, const std::function<void()>& taken) {
  SherlockState& s = sh();
  // One string per thread, so a load's reply and a caller's reply cannot overwrite each other. The
  // pointer holds until the same thread's next exchange.
  thread_local std::string out;
  if (!command) return keep(out, "ERROR: CMD String is NULL");
  if (!s.send.enter(2 * reply_timeout_ms())) return keep(out, "ERROR: Sherlock is busy with an earlier command");
  // Opens the gate again on every return below.
  struct Leave {
    ExchangeGate& g;
    ~Leave() { g.leave(); }
  } leave{s.send};
  // Called with the gate held: the caller of a load goes on only now, so its next command queues
  // behind the load.
  if (taken) taken();
  // Looked at only after the gate is taken, because the exchange before this one may have closed
  // the link.
  if (s.sock < 0) return keep(out, "ERROR: Socket is invalid");
  const std::string c(command, std::min(std::strlen(command), kSherlockMaxText));
  // One byte more than the text, so that its zero goes along as the end mark.
  if (!vps_send_all(s.sock, c.c_str(), c.size() + 1)) {
    tb_printf("StandardSherlockSend failed on send with WSAerror %d \n", errno);
    close_socket(s);
    return keep(out, "ERROR");
  }
  const bool camera = uses_vcam(c.c_str());
  if (camera) camera_active(s, true);
  std::string reply;
  const int r = receive_reply(s.sock, reply_timeout_ms(), &reply);
  // Switched off before the result is looked at, so the failure return also leaves the worker
  // idle.
  if (camera) camera_active(s, false);
  if (r < 0) {
    tb_printf("SherlockSend failed on recv with WSAerror %d \n", r == -2 ? ETIMEDOUT : errno);
    // A reply that may still come would be taken for the next command's: the link starts over.
    close_socket(s);
    return keep(out, "ERROR");
  }
  // The peer closed without an answer; this text makes the test below close our end too.
  if (r == 0) reply = "NO_RETURN";
  if (debug()) tb_printf("SherlockSend - GOT: '%s'\n", reply.c_str());
  // The word is searched anywhere in the text, so a longer command or reply that contains it
  // closes the link as well.
  if (c.find("shutdown") != std::string::npos || reply.find("shutdown") != std::string::npos ||
      reply.find("NO_RETURN") != std::string::npos) {
    if (debug()) tb_printf("SherlockSend - closing socket.\n");
    close_socket(s);
  }
  return keep(out, reply);
}

}  // namespace

const char* StandardSherlockSend(const char* command) { return sherlock_exchange(command, nullptr); }

// Sends one command over an existing link; it never connects. Loads return as soon as their thread
// holds the gate, other commands return with the server's reply.
const char* SherlockSend(const char* command) {
  SherlockState& s = sh();
  if (!command) return keep(s.sendReply, "ERROR: CMD String is NULL");
  if (s.sock < 0) return keep(s.sendReply, "ERROR: Socket is invalid");
  const std::string c(command, std::min(std::strlen(command), kSherlockMaxText));
  // An in1 command works on the camera image, so it is refused until SherlockCopyPixels has
  // delivered one.
  if ((starts_with(c.c_str(), "in1") || starts_with(c.c_str(), "IN1")) && s.vcamRunning && !s.imageReady) {
    if (debug()) tb_printf("SherlockSend - ERROR Cannot investigate virtual camera image not ready.");
    return keep(s.sendReply, "ERROR Cannot investigate virtual camera image not ready.");
  }
  if (debug()) tb_printf("SherlockSend - SENDING: '%s'\n", c.c_str());
  if (!starts_with(c.c_str(), "lo") && !starts_with(c.c_str(), "LO"))
    return keep(s.sendReply, StandardSherlockSend(c.c_str()));
  if (CreateSherlockCmdThread(s, c.substr(0, kVisionMaxCommand)))
    return keep(s.sendReply, "ERROR: Sherlock load command could not be started");
  // Empty means the load was started. Its own reply goes to asyncReply.
  return keep(s.sendReply, "");
}

const char* SherlockCmd(const char* command) {
  SherlockState& s = sh();
  if (!command) return keep(s.reply, "ERROR: CMD String is NULL");
  if (g_server) {
    // Answered here, so the set server is not told of a shutdown.
    if (std::strcmp(command, "shutdown") == 0) return keep(s.reply, "OK");
    if (std::strlen(command) > kSherlockMaxText) return keep(s.reply, "ERROR: CMD String is too long");
    return keep(s.reply, g_server->sherlock(command));
  }
  // Handled ahead of WayfarerInit, which would otherwise start a server just to stop it.
  if (std::strcmp(command, "shutdown") == 0)
    return keep(s.reply, WayfarerShutdown() ? "Sherlock was not started" : "OK");
  if (WayfarerInit()) return keep(s.reply, "ERROR INIT Sherlock");
  if (sherlockClientSettings.timing) {
    // For a load this covers the hand-over to its thread, not the load itself.
    const int64_t t0 = u_timer_usec();
    keep(s.reply, SherlockSend(command));
    tb_printf("SherlockCmd Timing: %d ms (%s)\n", int((u_timer_usec() - t0) / 1000), command);
    return s.reply.c_str();
  }
  return keep(s.reply, SherlockSend(command));
}

int SherlockCopyPixels(const greyImage* image) {
  SherlockState& s = sh();
  // Cleared first, so a copy that fails leaves in1 commands refused instead of working on the old
  // image.
  s.imageReady = 0;
  if (debug()) tb_printf("SherlockCopyPixels\n");
  if (!image) return ERR_INVALID_PARAM;
  if (g_server) return g_server->takeImage("virtual", image_of(image));
  if (!image->pixels || !smfb_write(&s.camera, image->pixels, image->width, image->height))
    return ERR_VCAM_COPY_PIXELS;
  // Signalled after the pixels are written, so a reader is not told of an image before it is
  // there.
  if (!smfb_signal(&s.camera, 1)) return ERR_VCAM_SET_READY;
  s.imageReady = 1;
  SherlockSend("VCAMON");
  return 0;
}

// Sets the local level and sends it on: level 3 goes out as DEBUG 3.
const char* SherlockDebug(int level) {
  sherlockClientSettings.debug = level;
  if (debug()) tb_printf("SherlockDebug - VALUE: %d\n", level);
  char c[32];
  std::snprintf(c, sizeof c, "DEBUG %d", level);
  return SherlockSend(c);
}

// Names are matched in lower case with blanks removed, so " Use_Camera" finds use_camera. An
// unknown name is printed and gives 1; a bad value gives 2 or ERR_INVALID_PARAM, depending on the
// name.
int SherlockSetParam(const char* name, const char* value) {
  std::string n;
  for (const char* p = name ? name : ""; *p; ++p)
    if (!std::strchr(" \t\r\n", *p)) n += char(std::tolower(static_cast<unsigned char>(*p)));
  // A value is its leading decimal integer; a text without one is no value at all (not 0).
  const char* text = value ? value : "";
  char* end = nullptr;
  const long parsed = std::strtol(text, &end, 10);
  // strtol leaves end at the start when it reads no digits: "1x" counts as 1, "x1" as no integer.
  const bool integer = end != text;
  const int v = integer ? int(parsed) : 0;
  if (n == "use_camera") {
    if (!integer || (v != 0 && v != 1)) return 2;
    sherlockClientSettings.use_camera = v;
    return 0;
  }
  if (n == "virtual") {
    if (!integer || (v != 0 && v != 1)) return ERR_INVALID_PARAM;
    // The same order that WayfarerInit demands, reported here already.
    if (v == 1 && sh().running && !sh().vcamRunning) return ERR_SET_VCAM_BEFORE_SHERLOCK_INIT;
    return SherlockUseVirtualCam(v);
  }
  if (n == "time") {
    if (!integer) return 2;
    u_timer_start();
    // Any integer other than 1 switches the timing off.
    sherlockClientSettings.timing = v == 1;
    return 0;
  }
  if (n == "debug") {
    if (!integer) return ERR_INVALID_PARAM;
    sherlockClientSettings.debug = v;
    // Without a running link the level is only stored.
    if (sh().running) SherlockDebug(v);
    return 0;
  }
  tb_printf("NAME: '%s'=>'%s'  VALUE:'%s'\n", name ? name : "", n.c_str(), value ? value : "");
  return 1;
}

// ---- VisionPro

namespace {

// connected becomes true only at the end of a complete VisionProInit, and CleanUpServerResources
// clears it.
struct VisionProState {
  srvClient client;
  srvMatrix matrix{};
  bool connected = false;
  std::string reply;
};

VisionProState& vp() {
  static VisionProState s;
  return s;
}

const char* vp_reply(const char* text) { return keep(vp().reply, text); }

int InitSharedMemory(VisionProState& s) {
  if (InitSmMatrix(runtimeConfig.vp_camera_name, runtimeConfig.vp_cam_width, runtimeConfig.vp_cam_height,
                   &s.matrix))
    return ERR_VPRO_INIT_SHARED_MEM;
  if (!GetSmMatrixPtr(&s.matrix)) return ERR_VPRO_INIT_SHARED_MATRIX;
  return 0;
}

// Clears connected even when releasing the matrix fails; that error is what it returns.
int CleanUpServerResources(VisionProState& s) {
  SrvDisconnect(&s.client);
  const int e = ReleaseSmMatrix(&s.matrix);
  s.connected = false;
  return e;
}

// Copies an image into the matrix shared with the server, under its lock. The matrix keeps its own
// size, read from its header, and an image of another size is cut to the part both have.
int VisionProCopyToSharedMatrix(srvMatrix* m, const uint8_t* pixels, int32_t w, int32_t h) {
  if (!m) return ERR_INVALID_PARAM;
  // The matrix starts zeroed, so a width of 0 means VisionProInit has not set it up.
  if (m->width <= 0) return ERR_VPRO_SRV_CONNECT;
  uint8_t* memory = GetSmMatrixPtr(m);
  if (!memory) return ERR_VPRO_SHARED_MEM;
  if (int e = LockSharedMemory(m)) return e;
  int32_t mw = 0, mh = 0;
  std::memcpy(&mw, memory + 8, 4);
  std::memcpy(&mh, memory + 12, 4);
  uint8_t* rows = memory + kVpsMatrixHeader;
  if (mw == w && mh == h) {
    std::memcpy(rows, pixels, size_t(w) * size_t(h));
  } else {
    // A 640 x 480 matrix and an 800 x 400 image share 400 rows of 640 bytes; the matrix rows below
    // keep their old content. The two offsets differ because each side steps by its own width.
    const int32_t nr = std::min(mh, h), nc = std::min(mw, w);
    for (int32_t r = 0; r < nr; ++r) std::memcpy(rows + size_t(r) * mw, pixels + size_t(r) * w, size_t(nc));
  }
  UnlockSharedMemory(m);
  return 0;
}

}  // namespace

// More than a query: when a disconnect message is waiting it releases the connection and answers
// false. Other waiting messages are only peeked at and stay in the queue.
bool VisionProIsRunning() {
  VisionProState& s = vp();
  if (!s.connected) return false;
  srvMessage* m = SrvQueuePeek(&s.client);
  if (!m || vps_message_type(m) != kVpsDisconnect) return true;
  if (int e = CleanUpServerResources(s)) tb_printf("%s: CleanUpServerResources returned %d\n", "VisionProIsRunning", e);
  return false;
}

// Each step runs only while e is 0, so the first failure skips the rest and reaches the shared
// clean-up at the end. The server's connect message must arrive before the shared matrix is set
// up.
int VisionProInit() {
  VisionProState& s = vp();
  const char* me = "VisionProInit";
  if (VisionProIsRunning()) return 0;
  int e = 0;
  srvMessage* m = nullptr;
  if (int r = SrvStart(runtimeConfig.vp_application_name, "QVPListeningEvent", runtimeConfig.vp_connect_wait,
                       runtimeConfig.vp_show_window, runtimeConfig.vp_port)) {
    tb_printf("%s: SrvStart returned %d\n", me, r);
    e = ERR_VPRO_SRV_START;
  } else if (int r2 = SrvInit(&s.client, 0)) {
    tb_printf("%s: SrvInit returned %d\n", me, r2);
    e = ERR_VPRO_SRV_INIT;
  } else {
    std::snprintf(s.client.host, sizeof s.client.host, "%s", runtimeConfig.vp_hostname);
    std::snprintf(s.client.port, sizeof s.client.port, "%s", runtimeConfig.vp_port);
    int c = SrvConnect(&s.client);
    // Only a refusal is tried again, and only once.
    if (c == kVpsRefused) {
      tb_printf("%s: SrvConnect (first attempt) returned %d, retrying\n", me, c);
      c = SrvConnect(&s.client);
      if (c) tb_printf("%s: SrvConnect (second attempt) returned %d\n", me, c);
    } else if (c) {
      tb_printf("%s: SrvConnect returned %d\n", me, c);
    }
    if (c) e = ERR_VPRO_SRV_CONNECT;
  }
  if (!e) {
    const int w = SrvWaitMessage(&s.client, runtimeConfig.vp_connect_wait);
    if (w == kVpsWaitTimeout) {
      // The connection is not usable without the server's word: the failure is reported.
      tb_printf("%s: timeout waiting for server\n", me);
      e = ERR_VPRO_SRV_CONNECT;
    } else if (w) {
      tb_printf("%s: WaitForSingleObject returned %d\n", me, w);
      e = ERR_VPRO_SRV_WAIT;
    }
  }
  if (!e) {
    m = SrvQueueGet(&s.client);
    if (!m || vps_message_type(m) != kVpsConnect) {
      tb_printf("%s: SrvQueueGet did not get connect message from server\n", me);
      e = ERR_VPRO_SRV_CONNECT;
    }
  }
  if (!e) {
    e = InitSharedMemory(s);
    if (e) tb_printf("%s: InitSharedMemory failed\n", me);
  }
  SrvQueueFree(m);
  if (e) {
    SrvDisconnect(&s.client);
    tb_printf("%s failed: %s\n", me, tb_err_name(e));
    return e;
  }
  s.connected = true;
  return 0;
}

// Sends one command and waits for its answer. Unlike SherlockCmd it does not connect by itself.
const char* VisionProCmd(const char* command) {
  VisionProState& s = vp();
  if (!command) return vp_reply("ERROR, Command string is NULL.");
  if (g_server) {
    if (std::strlen(command) > kVisionMaxCommand) return vp_reply("ERROR, Command string is too long.");
    return keep(s.reply, g_server->visionPro(command));
  }
  if (!VisionProIsRunning()) return vp_reply("ERROR, Not connected to server.");
  // A message that is here before the command is sent cannot be its answer and would be mistaken
  // for it, so the link is dropped.
  if (srvMessage* waiting = SrvQueuePeek(&s.client)) {
    const bool gone = vps_message_type(waiting) == kVpsDisconnect;
    vp_reply(gone ? "ERROR, Server disconnected from client."
                  : "ERROR, Unexpected message from server, disconnecting from server.");
    std::string keepIt = s.reply;
    VisionProDisconnect();
    return keep(s.reply, keepIt);
  }
  // A longer command would be sent cut, and the server would run another command than asked.
  if (std::strlen(command) > kVisionMaxCommand) return vp_reply("ERROR, Command string is too long.");
  if (SrvSendStr(&s.client, kVpsCommand, command)) return vp_reply("ERROR, Error sending command to server.");
  const int w = SrvWaitMessage(&s.client, runtimeConfig.vp_command_timeout);
  // The link stays up. An answer that comes late is found waiting by the next command, which then
  // disconnects.
  if (w == kVpsWaitTimeout) return vp_reply("ERROR, Timeout waiting for response from server.");
  if (w) return vp_reply("ERROR, Error waiting for server response.");
  srvMessage* m = SrvQueuePeek(&s.client);
  if (!m) return vp_reply("ERROR, Received no response to command.\n");
  if (vps_message_type(m) == kVpsDisconnect) {
    // The server left instead of answering: its message stays for the next look.
    return vp_reply("ERROR, Server disconnected from client.");
  }
  m = SrvQueueGet(&s.client);
  // Copied out before the message is freed.
  std::string text = vps_message_text(m);
  SrvQueueFree(m);
  return keep(s.reply, text.substr(0, kVisionMaxCommand));
}

// Tells the server, waits for its answer and then releases the resources. A timeout still cleans
// up but is returned, unless the clean-up has an error of its own.
int VisionProDisconnect() {
  VisionProState& s = vp();
  if (!VisionProIsRunning()) return 0;
  SrvSendStr(&s.client, kVpsDisconnect, "");
  const int w = SrvWaitMessage(&s.client, runtimeConfig.vp_command_timeout);
  if (w == 0) SrvQueueFree(SrvQueueGet(&s.client));
  if (w != 0 && w != kVpsWaitTimeout) return errno ? errno : EIO;
  const int e = CleanUpServerResources(s);
  if (e) return e;
  return w == kVpsWaitTimeout ? kVpsWaitTimeout : 0;
}

int VisionProSaveImage(const greyImage* image) {
  if (!image) return ERR_INVALID_PARAM;
  if (g_server) return g_server->takeImage("visionpro", image_of(image));
  return VisionProCopyToSharedMatrix(&vp().matrix, image->pixels, image->width, image->height);
}
