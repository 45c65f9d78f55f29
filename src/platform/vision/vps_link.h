// The message link to the VisionPro server program and its shared image matrix: our own layer
// under the client, with the calls and answers the client relies on.
//
// Transport: a local stream socket "<runtime dir>/tessaray-vps-<port>" (the runtime dir is
// $XDG_RUNTIME_DIR, else /tmp), whose peer must run as the same user. After connecting, the
// client sends 'C' (a listening probe sends 'P' and hangs up) and the server answers 'A' (taken)
// or 'R' (refused). Messages both ways are frames: a 32-bit body length, then the body: a 32-bit
// message type, a 32-bit text length, the text and a zero byte (the text starts 8 bytes in).
// Types: 0 a command (or a reply from the server), 1 the server's connect message, 2 a
// disconnect. A server that hangs up counts as its disconnect message.
//
// Matrix: POSIX shared memory "/tessaray-<name>" made afresh, exclusively and for the user only;
// a 272-byte header (at 8 the row length in bytes, at 12 the number of rows, at 16 a
// process-shared lock) and the rows from byte 272.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

constexpr uint32_t kVpsCommand = 0, kVpsConnect = 1, kVpsDisconnect = 2;
constexpr int kVpsWaitTimeout = 258;   // a wait that timed out
constexpr int kVpsRefused = 10061;     // a connection the server refused
constexpr size_t kVpsMatrixHeader = 272;
constexpr size_t kVpsMaxBody = 1 << 16;

struct srvMessage {
  std::vector<uint8_t> body;  // type, text length, text, zero byte
};
uint32_t vps_message_type(const srvMessage* m);
const char* vps_message_text(const srvMessage* m);

struct srvClient {
  char host[21];
  char port[21];
  int fd = -1;
  std::vector<uint8_t> inbox;  // bytes of a frame not yet whole
  std::deque<srvMessage*> queue;
  bool hung_up = false;
};

struct srvMatrix {
  char name[64];
  int32_t width, height;
  uint8_t* memory;
  size_t bytes;
  bool owner;  // made it (and unlinks it on release)
};

// Starts the program (an absolute path, run directly) unless a server listens at the port
// already, then waits up to wait_ms for it to listen. 0, or nonzero when none listens in time.
int SrvStart(const char* program, const char* listening_event, int wait_ms, int show_mode, const char* port);
int SrvInit(srvClient* client, int flags);
// 0, kVpsRefused, or the errno of a connection that could not be made.
int SrvConnect(srvClient* client);
srvMessage* SrvQueueGet(srvClient* client);
srvMessage* SrvQueuePeek(srvClient* client);
void SrvQueueFree(srvMessage* message);
int SrvSendStr(srvClient* client, uint32_t type, const char* text);
int SrvDisconnect(srvClient* client);
// The client's message event: 0 when a message waits (within ms), kVpsWaitTimeout, or -1 when the
// wait failed (no connection).
int SrvWaitMessage(srvClient* client, int ms);

int InitSmMatrix(const char* name, int32_t width, int32_t height, srvMatrix* matrix);
uint8_t* GetSmMatrixPtr(srvMatrix* matrix);
int LockSharedMemory(srvMatrix* matrix);
int UnlockSharedMemory(srvMatrix* matrix);
int ReleaseSmMatrix(srvMatrix* matrix);

// ---- the server's side (the stand-in server)

std::string vps_socket_path(const char* port);
// A listening socket at the port's path (a stale one removed); -1 on failure.
int vps_listen(const char* port);
// Sends all n bytes on a connected socket (never a signal for a closed one); false on an error.
bool vps_send_all(int fd, const void* data, size_t n);
// Writes one frame; false when not all of it went out.
bool vps_write_frame(int fd, uint32_t type, const std::string& text);
// Reads one whole frame within ms: 1, 0 on time-out, -1 when the peer hung up or sent garbage.
int vps_read_frame(int fd, int ms, uint32_t* type, std::string* text);
// Whether the peer of a connected local socket runs as this user.
bool vps_peer_is_user(int fd);
// Opens an existing matrix by name (not its owner).
int OpenSmMatrix(const char* name, srvMatrix* matrix);
