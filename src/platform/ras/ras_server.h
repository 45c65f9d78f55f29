// The remote-access server: one client at a time is handed one application. The loop waits for a
// client, takes it through the handshake and serves its commands (scripts, single script
// commands, files checked by CRC-32, status, suspension, stop) until the session ends; a second
// thread answers status queries, kills and stops while a script runs or the server is suspended.
// The program supplies what running a script means through the hooks.
//
// Threads. One thread at a time calls the server (start, waitForClient, serve, resume,
// finishGuiScript, stop: the program's background thread, or a test's); the hooks run on that
// thread, except abortScript, which the out-of-band thread calls while a script runs. The
// out-of-band thread (one a session, ended and joined by endSession) reads and writes the wire
// only under link().interfaceLock. Any thread may read the state, the flags, the numbers and
// connected() at any time (atomics), and the client's machine and user, the GUI script and where
// the server listens (copies taken under the server's own lock). lastError() belongs to the
// calling thread (the out-of-band thread writes it too, under the interface lock, while a script
// runs): others read it once the call has returned.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ras/ras_link.h"

// The server's states, as the client's status query answers them.
enum : int {
  kRasOffline = 0,
  kRasWaitClient = 1,
  kRasWaitCommand = 2,
  kRasRunning = 3,
  kRasCommand = 4,
  kRasSuspended = 5,
  kRasResumed = 6,
  kRasUnableToCreate = 7,
  kRasSending = 9,
};

// The server's work files, in its work directory: the single-command script and the outputs.
inline constexpr const char* kRasWorkFiles[] = {"execErrors.txt", "scriptOutput.txt", "singlecommand.scr",
                                                "singletqs.tqx"};

struct ras_config {
  int readTimeout = 120;             // seconds, -1 none
  int connectionTimeout = 1296000000;  // seconds a client is waited for, -1 none
  int packetTimeout = 30;
  int scriptsAllowed = 2;            // 1 all (the others on the GUI thread), 2 compatible only
  std::string transferDir;           // every path a client names lies below it
  std::string workDir;               // the work files: the single-command script, outputs
  ras_listen_options listen;
};

struct ras_hooks {
  // Runs the script on the calling thread for the client; result receives the output or error
  // text (512 bytes).
  std::function<void(const std::string& path, char* result)> runScript;
  // 1 when the script may run on the server's thread; 0 with the offending line otherwise.
  std::function<int(const std::string& path, std::string* line)> checkCompatible;
  // The variable a single command assigns (empty when it assigns none).
  std::function<std::string(const std::string& command)> assignmentTarget;
  std::function<void(int state)> stateChanged;
  std::function<void(int mode)> messageModeChanged;
  // The local key waiting: 27 Escape, 270..279 function keys, 0 none.
  std::function<int()> peekKey;
  // The client killed the running script: the script is to stop.
  std::function<void()> abortScript;
  // Every poll of the two waits (for a client, for a command): an instrument idle its time is
  // put to sleep here, as nobody else looks while the server serves.
  std::function<void()> idle;
  // A command that runs a script (31, 36, 61) has been read: the instrument is woken, or its idle
  // time restarted, before the script can reach it.
  std::function<void()> scriptCommand;
};

class ras_server {
 public:
  enum End {
    kSessionEnded,  // the client left or was dropped; wait for the next one
    kServerStop,    // the server ends
    kSuspended,     // suspended by the client or a function key (functionKey says which)
    kGuiScript,     // a script that needs the GUI thread: run guiScript() there, then finishGuiScript
    kTimedOut,      // no client within the connection time-out: the server ends
  };

  ras_server(ras_config config, ras_hooks hooks);
  ~ras_server();
  ras_server(const ras_server&) = delete;
  ras_server& operator=(const ras_server&) = delete;

  // Listens; 0, or 1 with the reason.
  int start(std::string* error);
  // Waits for a client (connection time-out, Escape, function keys). kSessionEnded when one was
  // admitted and handed to serve.
  End waitForClient();
  // The whole session of a client on a connected descriptor: the handshake, then the commands.
  End serve(int fd, const std::string& identity);
  // Goes on with a suspended session after the local user resumed.
  End resume();
  // Runs the script of kGuiScript on the calling thread (the GUI thread) with the runScript hook,
  // logged and timed as the server's own thread runs one.
  void runGuiScript(char* result);
  // The reply for a script run on the GUI thread, then the commands again.
  End finishGuiScript(const char* result);
  // Ends the session (the client is disconnected) and, for stop, the server.
  void endSession();
  // Tells the connected client how an operation goes ("84" and the report's number, 2 when a
  // white-light analysis starts), from any thread: 0 sent, 2 no client ("Invalid Handle"), 4 the
  // link failed; error receives the text of a refusal.
  int sendStatusReport(int number, std::string* error);
  void stop();

  int state() const { return state_; }
  bool connected() const { return fd_ >= 0; }
  bool suspended() const { return suspended_; }
  bool exitAfterStop() const { return exitAfterStop_; }
  int functionKey() const { return functionKey_; }
  int suspendPermission() const { return suspendPermission_; }
  int messageMode() const { return messageMode_; }
  bool printAppended() const { return printAppended_; }
  std::string clientMachine() const { return copy(machine_); }
  std::string clientUser() const { return copy(user_); }
  std::string guiScript() const { return copy(guiScript_); }
  std::string where() const { return copy(where_); }
  const std::string& lastError() const { return error_; }
  int validConnections() const { return validConnections_; }
  ras_link& link() { return link_; }
  void setLog(std::FILE* log) { log_ = log; }
  void setServerLogging(bool on) { logging_ = on; }

 private:
  void setState(int s);
  // Closes the client's connection (under the interface lock, from any thread) and logs it.
  void closeConnection();
  std::string copy(const std::string& field) const {
    std::lock_guard<std::mutex> g(textLock_);
    return field;
  }
  void setText(std::string* field, std::string text) {
    std::lock_guard<std::mutex> g(textLock_);
    *field = std::move(text);
  }
  void log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  std::string stamp();
  bool send(const std::string& bytes);
  bool sendMessage(int n) { return send(ras_server_message_text(n)); }
  static std::string ras_server_message_text(int n);
  int readMessage();
  bool readField(size_t length, std::string* text);
  int handshake();
  End commandLoop();
  int waitForCommand();
  End perform(int m);
  End runScript(const std::string& path, bool single);
  End reply(const char* result, bool notRun);
  bool sendResult(const std::string& text, bool notRun);
  bool sendFile(const std::string& name);
  bool receiveFile(std::string* path);
  bool deleteFile();
  int loadScriptName(bool answer);
  int makeSingleCommand();
  void commTest();
  bool outOfBand(int m);
  bool readCode(long long* code);
  void oobThread();
  void abandonScript(const char* why);
  bool resolveClientPath(const std::string& name, std::string* path);
  std::string workFile(const std::string& name);
  void logCommand(int m);

  ras_config config_;
  ras_hooks hooks_;
  ras_link link_;
  int listenFd_ = -1;
  std::atomic<int> fd_{-1};  // the session's descriptor, -1 between sessions
  std::atomic<int> state_{kRasOffline};
  std::atomic<bool> suspended_{false}, killScript_{false}, stopRequested_{false}, exitAfterStop_{false};
  std::atomic<bool> oobRun_{false};
  std::thread oob_;
  std::atomic<int> functionKey_{0};
  std::atomic<int> suspendPermission_{1};
  std::atomic<int> messageMode_{1};
  std::atomic<bool> printAppended_{false};
  bool runningLoaded_ = false;
  // Written by the calling thread under textLock_, read by any thread through copy().
  mutable std::mutex textLock_;
  std::string where_, machine_, user_, guiScript_;
  std::string error_, scriptPath_, singleScript_, command_;
  int commands_ = 0;
  std::atomic<int> validConnections_{0};
  double rxDelay_ = 0, scriptTime_ = 0, accumulatedDelay_ = 0, accumulatedScript_ = 0;
  std::FILE* log_ = nullptr;
  std::atomic<bool> logging_{false};  // switched from the desktop while sessions run
};
