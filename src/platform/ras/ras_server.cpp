#include "platform/ras/ras_server.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>

#include "core/fs/open_beneath.h"
#include "core/fs/replacing_file.h"
#include "core/key_codes.h"
#include "core/system/signal_trap.h"
#include "core/system/timer.h"
#include "platform/ras/ras_wire.h"

namespace {

constexpr int kCommandPollMs = 50;
constexpr int kOobPollMs = 20;
constexpr int kMaxMessageWaits = 64;  // unexpected messages read while one is awaited

// The commands acknowledged with "11" before they are carried out.
bool acknowledged(int m) {
  switch (m) {
    case 1: case 2: case 3: case 4: case 14: case 26: case 31: case 36: case 37: case 41: case 48: case 61:
    case 63: case 81: case 99:
      return true;
    default:
      return false;
  }
}

// The work files a client may fetch by their plain names; they live in the private runtime
// directory, never in the working directory.

int fileKind(const std::string& name) {
  if (name.find(".scr") != std::string::npos) return 88;
  if (name.find("singletqs.tqx") != std::string::npos) return 36;
  if (name.find("execErrors") != std::string::npos) return 42;
  if (name.find("scriptOutput") != std::string::npos) return 54;
  if (name.find(".dat") != std::string::npos) return 51;
  return 0;
}

bool hasControlCharacters(const std::string& text) {
  for (unsigned char c : text)
    if (c < 32 || c == 127) return true;
  return false;
}

double seconds(int64_t ms) { return double(ms) / 1000.0; }

}  // namespace

ras_server::ras_server(ras_config config, ras_hooks hooks) : config_(std::move(config)), hooks_(std::move(hooks)) {
  link_.readTimeoutSec = config_.readTimeout;
  link_.writeTimeoutSec = config_.packetTimeout > 0 ? config_.packetTimeout : 30;
}

ras_server::~ras_server() { stop(); }

std::string ras_server::ras_server_message_text(int n) { return ras_server_message(n); }

void ras_server::setState(int s) {
  state_ = s;
  if (hooks_.stateChanged) hooks_.stateChanged(s);
}

std::string ras_server::stamp() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[64];
  std::strftime(text, sizeof text, "%m/%d/%y %H:%M:%S", &tm);
  return std::string(text) + ":" + std::to_string(link_.clock->now_ms() % 1000) + ", ";
}

void ras_server::log(const char* format, ...) {
  if (!log_ || !logging_) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(log_, format, args);
  va_end(args);
  std::fflush(log_);
}

bool ras_server::send(const std::string& bytes) {
  std::lock_guard<std::recursive_mutex> g(link_.interfaceLock);
  return ras_write(link_, bytes, &error_) == 0;
}

int ras_server::sendStatusReport(int number, std::string* error) {
  static const char* const kNames[] = {"",          "",           "FDA_START",   "FDA_FINISH",  "FRAMES_ACQUIRED",
                                       "ANALYZE_START", "ANALYZE_FINISH", "MOVEX_START", "MOVEX_FINISH",
                                       "MOVEY_START", "MOVEY_FINISH", "",           "MOVEZ_START", "MOVEZ_FINISH",
                                       "FOCUS_START", "FOCUS_FINISH"};
  std::lock_guard<std::recursive_mutex> g(link_.interfaceLock);
  error->clear();
  if (fd_ < 0) {
    *error = "Invalid Handle";
    return 2;
  }
  // A link already broken takes no report: the session it served is ending.
  if (link_.ioError) {
    *error = "Error. Process Timeout.";
  } else if (!send(ras_status_message(number))) {
    *error = "Error: Unable to transfer data.";
  }
  if (!error->empty()) {
    log("\n%sError. tra_report_operation_status. Status message =  %d -- %s", stamp().c_str(), number,
        error->c_str());
    return 4;
  }
  const char* name = number >= 0 && number < int(std::size(kNames)) ? kNames[number] : "";
  log("%s%s status report message", stamp().c_str(), name);
  return 0;
}

int ras_server::readMessage() {
  char four[kRasMessageBytes];
  if (ras_read(link_, four, sizeof four, &error_)) return INT32_MIN;
  return ras_parse_message(four, "64");
}

bool ras_server::readField(size_t length, std::string* text) {
  std::string buffer(length, '\0');
  if (ras_read(link_, buffer.data(), length, &error_)) return false;
  *text = ras_field_text(buffer.data(), length);
  return true;
}

int ras_server::start(std::string* error) {
  if (listenFd_ >= 0) return 0;
  std::string where;
  listenFd_ = ras_listen(config_.listen, &where, error);
  setText(&where_, where);
  if (listenFd_ < 0) {
    setState(kRasUnableToCreate);
    return 1;
  }
  // The work files are there, empty, from the start: a client may fetch one before any script
  // has written it.
  if (!config_.workDir.empty())
    for (const char* w : kRasWorkFiles) {
      const std::string path = config_.workDir + "/" + w;
      int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd >= 0) close(fd);
    }
  log("\nRemote Access Server (named pipe server) was created.");
  log("\nServer created on : %s", stamp().c_str());
  setState(kRasWaitClient);
  return 0;
}

void ras_server::stop() {
  endSession();
  if (listenFd_ >= 0) {
    ras_unlisten(listenFd_, config_.listen.tcp ? std::string() : where_);
    listenFd_ = -1;
    log("\nRemote Access server terminated on : %s", stamp().c_str());
    log("Total number of valid client connections = %d\n", validConnections_.load());
  }
  if (!config_.workDir.empty())
    for (const char* w : kRasWorkFiles) unlink((config_.workDir + "/" + w).c_str());
  setState(kRasOffline);
}

void ras_server::closeConnection() {
  std::lock_guard<std::recursive_mutex> g(link_.interfaceLock);
  if (fd_ < 0) return;
  ras_drain(link_);
  close(fd_);
  fd_ = link_.fd = -1;
  log("\nClient Connection closed on : %s", stamp().c_str());
  log("\nBytes Sent in session     = %llu", (unsigned long long)link_.bytesSent.load());
  log("\nBytes Received in session = %llu\n", (unsigned long long)link_.bytesReceived.load());
  link_.bytesSent = link_.bytesReceived = 0;
}

void ras_server::endSession() {
  oobRun_ = false;
  if (oob_.joinable()) oob_.join();
  closeConnection();
  suspended_ = false;
  link_.bytesSent = link_.bytesReceived = 0;
}

ras_server::End ras_server::waitForClient() {
  setState(kRasWaitClient);
  functionKey_ = 0;
  const int64_t start = link_.clock->now_ms();
  for (;;) {
    if (config_.connectionTimeout >= 0 &&
        uint64_t(link_.clock->now_ms() - start) >= uint64_t(config_.connectionTimeout) * 1000) {
      error_ = "Error. Server Process has timed out. ";
      return kTimedOut;
    }
    if (int sig = u_exit_requested()) {
      error_ = "Exit requested by signal " + std::to_string(sig);
      return kServerStop;
    }
    if (hooks_.peekKey) {
      int key = hooks_.peekKey();
      if (key == kKeyEscape) {
        error_ = "Process Aborted By local User.";
        return kServerStop;
      }
      if (key >= 270 && key <= 279) {
        functionKey_ = key;
        suspended_ = true;
        setState(kRasSuspended);
        return kSuspended;
      }
    }
    if (hooks_.idle) hooks_.idle();
    if (link_.clock->wait(listenFd_, false, kCommandPollMs) <= 0) continue;
    std::string identity, refusal;
    int fd = ras_accept(listenFd_, config_.listen, 0, &identity, &refusal);
    if (fd < 0) {
      if (!refusal.empty()) log("\n%sConnection refused: %s", stamp().c_str(), refusal.c_str());
      continue;
    }
    End e = serve(fd, identity);
    if (e == kSessionEnded) return e;
    return e;
  }
}

ras_server::End ras_server::serve(int fd, const std::string& identity) {
  endSession();
  fd_ = link_.fd = fd;
  link_.ioError = link_.sessionAbort = false;
  killScript_ = stopRequested_ = false;
  setText(&user_, identity);
  setText(&machine_, std::string());
  suspendPermission_ = 1;
  commands_ = 0;
  accumulatedDelay_ = accumulatedScript_ = 0;
  oobRun_ = true;
  oob_ = std::thread(&ras_server::oobThread, this);
  int accepted = handshake();
  if (accepted <= 0) {
    endSession();
    if (accepted < 0) {
      stopRequested_ = true;
      return kServerStop;
    }
    return kSessionEnded;
  }
  ++validConnections_;
  return commandLoop();
}

ras_server::End ras_server::resume() {
  suspended_ = false;
  functionKey_ = 0;
  setState(kRasResumed);
  if (fd_ < 0) return kSessionEnded;
  return commandLoop();
}

int ras_server::handshake() {
  std::lock_guard<std::recursive_mutex> g(link_.interfaceLock);
  int m = 0;
  for (int i = 0; (m = readMessage()) != 77; ++i) {
    if (m == 27) return -1;
    if (m == INT32_MIN || i > kMaxMessageWaits) return 0;
  }
  if (!sendMessage(67)) return 0;
  // A stop before the client has named its machine stops the server, as one before the connect
  // request does; once named, a stop ends only this session.
  for (int i = 0; (m = readMessage()) != 71; ++i) {
    if (m == 27) return -1;
    if (m == INT32_MIN || i > kMaxMessageWaits) return 0;
  }
  std::string name;
  if (!readField(kRasMachineBytes, &name)) return 0;
  setText(&machine_, ras_escape(name));
  for (int i = 0; !((m = readMessage()) >= 1 && m <= 4); ++i) {
    if (m == 27 || m == INT32_MIN || i > kMaxMessageWaits) return 0;
  }
  messageMode_ = m;
  if (hooks_.messageModeChanged) hooks_.messageModeChanged(m);
  log("\n%sTessaray Remote Client Connected. ", stamp().c_str());
  log("\nClient Computer : %s", machine_.c_str());
  log("\nClient User Name: %s", user_.c_str());
  log("\n%sClient Connection Established.", stamp().c_str());
  return 1;
}

// What the server answers by itself, whoever is reading: the state, kills, stops, and every
// command while suspended. True when m was taken.
bool ras_server::outOfBand(int m) {
  const int s = state_;
  if (m == 19) {
    sendMessage(s);
    return true;
  }
  if (m == 56) {
    // The code's field is taken whether it matches or not; a wrong one changes nothing.
    long long code = 0;
    if (!readCode(&code) || code != kRasKillCode) return true;
    if (s == kRasRunning) {
      killScript_ = true;
      if (hooks_.abortScript) hooks_.abortScript();
    } else {
      sendMessage(44);
    }
    return true;
  }
  if (m == 27 && s != kRasCommand) {
    long long code = 0;
    if (readCode(&code) && (code == kRasStopCode || code == kRasStopAndExitCode)) {
      if (code == kRasStopAndExitCode) exitAfterStop_ = true;
      stopRequested_ = true;
      link_.sessionAbort = true;
      if (s == kRasRunning && hooks_.abortScript) hooks_.abortScript();
    }
    return true;
  }
  if (suspended_ && acknowledged(m)) {
    send("44");
    return true;
  }
  if (suspended_ && m == 93) {
    // Gone offline while suspended: the connection closes now, so that the local user's resume
    // is decided as with no client connected.
    link_.sessionAbort = true;
    closeConnection();
    return true;
  }
  return false;
}

bool ras_server::readCode(long long* code) {
  std::string text;
  return readField(kRasCodeFieldBytes, &text) && ras_parse_decimal(text, INT32_MIN, INT32_MAX, code);
}

// The script of a client that has gone, or of a program asked to end, stops at its next
// statement, as for the kill code: nobody is left to wait for it, and the server must be free
// for the next client (or for the program's end).
void ras_server::abandonScript(const char* why) {
  link_.sessionAbort = true;
  if (state_ != kRasRunning || killScript_.exchange(true)) return;
  log("\n%s%s", stamp().c_str(), why);
  if (hooks_.abortScript) hooks_.abortScript();
}

void ras_server::oobThread() {
  while (oobRun_) {
    link_.clock->sleep(kOobPollMs);
    if (int sig = u_exit_requested()) {
      if (!stopRequested_.exchange(true)) error_ = "Exit requested by signal " + std::to_string(sig);
      abandonScript("The program is asked to end: the script is stopped.");
      continue;
    }
    const int s = state_;
    if (s != kRasRunning && s != kRasSuspended) continue;
    if (link_.ioBusy) continue;
    std::unique_lock<std::recursive_mutex> g(link_.interfaceLock, std::try_to_lock);
    if (!g.owns_lock() || link_.fd < 0 || (state_ != kRasRunning && state_ != kRasSuspended)) continue;
    char four[kRasMessageBytes];
    int n = ras_peek(link_, four, sizeof four);
    if (n < 0) {
      abandonScript(" Client has terminated the connection abruptly ");
      continue;
    }
    if (n < int(kRasMessageBytes)) continue;
    ras_discard(link_, kRasMessageBytes);
    int m = ras_parse_message(four, "64");
    if (!outOfBand(m)) log("\n%sMessage %d ignored while busy.", stamp().c_str(), m);
  }
}

// A client that says nothing for the read time-out has its session ended, as a read that waits
// as long for its bytes: the server has room for one client, and a silent one would keep every
// other out for good. Any message, the keep-alive "53" among them, starts the time again.
int ras_server::waitForCommand() {
  const int64_t since = link_.clock->now_ms();
  for (;;) {
    if (hooks_.peekKey) {
      int key = hooks_.peekKey();
      if (key == kKeyEscape) {
        link_.sessionAbort = true;
        error_ = "Process Aborted By local User.";
        return 0;
      }
      if (key >= 270 && key <= 279 && suspendPermission_ != 0) {
        functionKey_ = key;
        return 0;
      }
    }
    if (link_.sessionAbort || stopRequested_ || link_.ioError) return 0;
    if (hooks_.idle) hooks_.idle();
    int n = 0;
    int m = 0;
    {
      std::lock_guard<std::recursive_mutex> g(link_.interfaceLock);
      char four[kRasMessageBytes];
      n = ras_peek(link_, four, sizeof four);
      if (n < 0) {
        link_.ioError = true;
        error_ = "Error: Unable To detect a named pipe client ";
        return 0;
      }
      // Part of a message is read as a whole one: its rest has the read time-out to come, and a
      // client that closes its end after the part is noticed, instead of being waited for
      // without end.
      if (n > 0) {
        const int64_t t0 = link_.clock->now_ms();
        m = readMessage();
        rxDelay_ = seconds(link_.clock->now_ms() - t0);
      }
    }
    if (n > 0) {
      if ((m == 31 || m == 36 || m == 61) && hooks_.scriptCommand) hooks_.scriptCommand();
      return m == INT32_MIN ? 0 : m;
    }
    if (link_.readTimeoutSec >= 0 && link_.clock->now_ms() - since >= int64_t(link_.readTimeoutSec) * 1000) {
      link_.ioError = true;
      error_ = "Process has timed out. Unable to read data";
      log("\n%sNo message from the client for %d seconds: the session ends.", stamp().c_str(), link_.readTimeoutSec);
      return 0;
    }
    link_.clock->wait(link_.fd, false, kCommandPollMs);
  }
}

void ras_server::logCommand(int m) {
  const char* text = nullptr;
  switch (m) {
    case 1: text = "Client turn messages on message received. Script output enabled. "; break;
    case 2: text = "Client turn messages off message received. Script output disabled."; break;
    case 3: text = "Client turn messages on message received. Script output disabled."; break;
    case 4: text = "Client turn messages off message received. Script output enabled."; break;
    case 26: text = "Client delete file message received."; break;
    case 27: text = "Client remote abort message received."; break;
    case 31: text = "Client run new script message received."; break;
    case 36: text = "Client execute single tessaScript command message received."; break;
    case 37: text = "Client get file in binary mode message received."; break;
    case 41: text = "Client send file in binary mode message received."; break;
    case 48: text = "Client run communications test message received."; break;
    case 53: text = "Client online message received. "; break;
    case 61: text = "Client run loaded script message received."; break;
    case 63: text = "Client load script file message received."; break;
    case 81: text = "Client suspend ras message received."; break;
    case 93: text = "Client offline message received."; break;
    case 99: text = "Client send script file message received."; break;
    case -1: text = "Client system error message received."; break;
    default: break;
  }
  if (m == 14) log("\n%sRAS MODE. Client set suspend permissions message received.", stamp().c_str());
  if (text) log("\n%s%d. RAS MODE. %s", stamp().c_str(), commands_, text);
}

ras_server::End ras_server::commandLoop() {
  for (;;) {
    setState(kRasWaitCommand);
    if (stopRequested_) return kServerStop;
    int m = waitForCommand();
    if (stopRequested_) return kServerStop;
    if (functionKey_) {
      suspended_ = true;
      setState(kRasSuspended);
      return kSuspended;
    }
    if (link_.sessionAbort || link_.ioError || fd_ < 0) {
      endSession();
      return kSessionEnded;
    }
    if (m == 0 || m == 53 || m == 77) continue;
    if (m == 19 || m == 56 || m == 27) {
      outOfBand(m);
      if (stopRequested_) return kServerStop;
      continue;
    }
    ++commands_;
    logCommand(m);
    if (acknowledged(m) && !send("11")) {
      endSession();
      return kSessionEnded;
    }
    setState(kRasCommand);
    End e = perform(m);
    if (e != kSessionEnded || fd_ < 0) return e;
    if (stopRequested_) return kServerStop;
    if (link_.ioError || link_.sessionAbort) {
      // A failed transfer leaves the rest of its bytes behind; a client still there goes on.
      std::lock_guard<std::recursive_mutex> g(link_.interfaceLock);
      ras_drain(link_);
      if (link_.sessionAbort || !ras_client_present(link_)) {
        endSession();
        return kSessionEnded;
      }
      link_.ioError = false;
    }
  }
}

// kSessionEnded here means "go on with the next command"; the loop looks at the flags.
ras_server::End ras_server::perform(int m) {
  switch (m) {
    case 1: case 2: case 3: case 4:
      messageMode_ = m;
      if (hooks_.messageModeChanged) hooks_.messageModeChanged(m);
      return kSessionEnded;
    case 14: {
      std::lock_guard<std::recursive_mutex> g(link_.interfaceLock);
      int p = readMessage();
      suspendPermission_ = p == 1 || p == 2 ? p : 0;
      return kSessionEnded;
    }
    case 26: deleteFile(); return kSessionEnded;
    case 31: {
      int next = 0;
      {
        std::lock_guard<std::recursive_mutex> g(link_.interfaceLock);
        next = readMessage();
      }
      if (next != 63 || loadScriptName(false) != 0) return kSessionEnded;
      runningLoaded_ = true;
      return runScript(scriptPath_, false);
    }
    case 36: {
      int made = makeSingleCommand();
      if (made == 1) return runScript(singleScript_, true);
      if (made == 2) return reply(error_.c_str(), true);
      // An empty command runs nothing, and the client, which waits for a reply, is told so.
      if (made == 3) return reply("", true);
      return kSessionEnded;
    }
    case 37: {
      std::string name;
      {
        std::lock_guard<std::recursive_mutex> g(link_.interfaceLock);
        if (!readField(kRasGetNameBytes, &name)) {
          error_ = "Error. Unable to read data";
          return kSessionEnded;
        }
      }
      sendFile(name);
      return kSessionEnded;
    }
    case 41:
    case 99: {
      std::string path;
      if (!sendMessage(49)) return kSessionEnded;
      if (receiveFile(&path) && m == 99) scriptPath_ = path;
      return kSessionEnded;
    }
    case 48: commTest(); return kSessionEnded;
    case 61:
      if (scriptPath_.empty()) return reply(" Remote Access Error. No script loaded. ", true);
      runningLoaded_ = true;
      return runScript(scriptPath_, false);
    case 63: loadScriptName(true); return kSessionEnded;
    case 81:
      suspended_ = true;
      setState(kRasSuspended);
      return kSuspended;
    case 93:
      endSession();
      return kSessionEnded;
    default:
      return kSessionEnded;
  }
}

bool ras_server::resolveClientPath(const std::string& name, std::string* path) {
  if (name.empty() || config_.transferDir.empty()) return false;
  *path = name[0] == '/' ? name : config_.transferDir + "/" + name;
  return true;
}

std::string ras_server::workFile(const std::string& name) {
  std::string plain = name.compare(0, 2, "./") == 0 ? name.substr(2) : name;
  for (const char* w : kRasWorkFiles)
    if (plain == w && !config_.workDir.empty()) return config_.workDir + "/" + w;
  return std::string();
}

bool ras_server::deleteFile() {
  std::string name, path;
  bool done = false;
  {
    std::lock_guard<std::recursive_mutex> g(link_.interfaceLock);
    if (!readField(kRasPathBytes, &name)) return sendMessage(72) && false;
  }
  if (resolveClientPath(name, &path)) {
    std::string leaf;
    int dir = u_open_parent_beneath_any(config_.transferDir.c_str(), path.c_str(), &leaf);
    if (dir >= 0) {
      struct stat st;
      done = fstatat(dir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
             unlinkat(dir, leaf.c_str(), 0) == 0;
      close(dir);
    }
  }
  if (!done) error_ = "Unable to delete file.";
  sendMessage(done ? 48 : 72);
  return done;
}

// 0 when the script can be opened below the transfer directory (91 answered with answer set),
// else 1 (97).
int ras_server::loadScriptName(bool answer) {
  std::string name, path;
  {
    std::lock_guard<std::recursive_mutex> g(link_.interfaceLock);
    if (!readField(kRasPathBytes, &name)) return 1;
  }
  bool ok = false;
  if (resolveClientPath(name, &path)) {
    int fd = u_open_beneath(config_.transferDir.c_str(), path.c_str(), U_BENEATH_READ);
    ok = fd >= 0;
    if (fd >= 0) close(fd);
  }
  if (ok) scriptPath_ = path;
  if (!ok) error_ = "Error: Unable to load script file.";
  if (answer) sendMessage(ok ? 91 : 97);
  return ok ? 0 : 1;
}

// 1 when the single-command script was made, 2 when the command is refused (error_ holds the
// reply), 3 when the command is empty, 0 when it could not be read or written.
int ras_server::makeSingleCommand() {
  std::string command;
  {
    std::lock_guard<std::recursive_mutex> g(link_.interfaceLock);
    int m = 0;
    for (int i = 0; (m = readMessage()) != 71; ++i)
      if (m == 27 || m == -1 || m == INT32_MIN || i > kMaxMessageWaits) {
        error_ = "\nUnable to get client command";
        return 0;
      }
    if (!readField(kRasTextBytes, &command)) {
      error_ = "\nUnable to get client command";
      return 0;
    }
  }
  command_ = command;
  printAppended_ = false;
  if (command.empty()) return 3;
  // The command becomes one line of a script: a line end in it would add lines of its own (and
  // "!" starts a program).
  if (hasControlCharacters(command)) {
    error_ = " Remote Access Error. The command holds control characters.";
    return 2;
  }
  singleScript_ = config_.workDir + "/singlecommand.scr";
  std::string text = "\t" + command;
  std::string target = hooks_.assignmentTarget ? hooks_.assignmentTarget(command) : std::string();
  if (!target.empty()) {
    text += "\n\tprint " + target + "\n";
    printAppended_ = true;
  }
  int fd = open(singleScript_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  bool written = fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size());
  if (fd >= 0) written = close(fd) == 0 && written;
  if (!written) {
    error_ = "\nUnable to find single script file";
    return 0;
  }
  return 1;
}

ras_server::End ras_server::runScript(const std::string& path, bool single) {
  setState(kRasRunning);
  killScript_ = false;
  std::string line;
  int ok = hooks_.checkCompatible ? hooks_.checkCompatible(path, &line) : 1;
  if (!ok && config_.scriptsAllowed == 1) {
    setText(&guiScript_, path);
    return kGuiScript;
  }
  char result[kRasTextBytes] = "";
  if (!ok) {
    std::string text = single ? " Remote Access Error. Command cannot be run in background."
                              : " Remote Access Error. Script incompatible. Command cannot be run in background. ";
    text += line;
    log("\n%sINVALID SCRIPT. UNABLE TO RUN IN CURRENT MODE.", stamp().c_str());
    return reply(text.c_str(), true);
  }
  log("\n%sScript Start", stamp().c_str());
  const int64_t t0 = link_.clock->now_ms();
  if (hooks_.runScript) hooks_.runScript(path, result);
  scriptTime_ = seconds(link_.clock->now_ms() - t0);
  log("\n%sScript Finish", stamp().c_str());
  result[kRasTextBytes - 1] = 0;
  return reply(result, false);
}

void ras_server::runGuiScript(char* result) {
  result[0] = 0;
  log("%sScript Start\n", stamp().c_str());
  const int64_t t0 = link_.clock->now_ms();
  if (hooks_.runScript) hooks_.runScript(guiScript(), result);
  scriptTime_ = seconds(link_.clock->now_ms() - t0);
  log("%sScript Finish\n", stamp().c_str());
  result[kRasTextBytes - 1] = 0;
}

ras_server::End ras_server::finishGuiScript(const char* result) {
  setText(&guiScript_, std::string());
  if (fd_ < 0) return kSessionEnded;
  End e = reply(result ? result : "", false);
  if (e != kSessionEnded || fd_ < 0) return e;
  return commandLoop();
}

ras_server::End ras_server::reply(const char* result, bool notRun) {
  setState(kRasSending);
  const int64_t t0 = link_.clock->now_ms();
  std::string text(result ? result : "");
  if (text.size() > kRasTextBytes - 1) text.resize(kRasTextBytes - 1);
  if (killScript_) {
    killScript_ = false;
    link_.sessionAbort = false;
    runningLoaded_ = false;
    sendMessage(89);
    return kSessionEnded;
  }
  {
    std::lock_guard<std::recursive_mutex> g(link_.interfaceLock);
    if (sendMessage(50) && sendResult(text, notRun)) sendMessage(-2);
  }
  runningLoaded_ = false;
  const double tx = seconds(link_.clock->now_ms() - t0);
  accumulatedDelay_ += rxDelay_ + tx;
  accumulatedScript_ += scriptTime_;
  const bool single = !singleScript_.empty() && command_.size() && !runningLoaded_;
  const char* kind = single ? "Command" : "Script";
  const std::string shown = ras_escape(text);
  log(single ? "\n%sCommand                   = %s" : "\n%sScript name               = %s", stamp().c_str(),
      ras_escape(single ? command_ : scriptPath_).c_str());
  const bool isError = text.find("rror") != std::string::npos;
  log("\n%s%s Output %s= \"%s\" ", stamp().c_str(), kind, single ? "           " : "            ",
      isError ? "" : shown.c_str());
  log("\n%s%s Error %s= %s ", stamp().c_str(), kind, single ? "            " : "             ",
      isError ? shown.c_str() : "");
  log("\n%sRAS Comm Rx Delay         = %f seconds", stamp().c_str(), rxDelay_);
  log("\n%sRAS Comm Tx Delay         = %f seconds", stamp().c_str(), tx);
  log("\n%sRAS Comm Total Delay      = %f seconds", stamp().c_str(), rxDelay_ + tx);
  log(single ? "\n%sCmd Duration              = %f seconds\n" : "\n%sScript Duration           = %f seconds\n",
      stamp().c_str(), scriptTime_);
  log("\n\n%sAccumulated Delay         = %f seconds", stamp().c_str(), accumulatedDelay_);
  log("\n%sAccumulated TessaScript T = %f seconds\n", stamp().c_str(), accumulatedScript_);
  log("\n------------------------------------------------------------------\n");
  command_.clear();
  return kSessionEnded;
}

bool ras_server::sendResult(const std::string& text, bool notRun) {
  if (text.empty()) return !notRun || sendMessage(24);
  if (!sendMessage(text.find("rror") != std::string::npos ? 23 : 57)) return false;
  if (!sendMessage(71) || !send(ras_field(text, kRasTextBytes))) {
    error_ = "Error. Unable to write data";
    return false;
  }
  return !notRun || sendMessage(24);
}

void ras_server::commTest() {
  std::lock_guard<std::recursive_mutex> g(link_.interfaceLock);
  for (int round = 0; round < 33; ++round) {
    int m = readMessage();
    if (m == 27 || m == -1 || m == INT32_MIN) return;
    if (m != 22) continue;
    std::string number;
    if (!readField(kRasTestBytes, &number)) return;
    if (!sendMessage(33) || !send(ras_field(number, kRasTestBytes))) return;
  }
}

namespace {

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

bool ras_server::sendFile(const std::string& name) {
  std::lock_guard<std::recursive_mutex> g(link_.interfaceLock);
  Fd file;
  std::string work = workFile(name);
  std::string path;
  if (!work.empty())
    file.fd = open(work.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);  // a FIFO never waits
  else if (resolveClientPath(name, &path))
    file.fd = u_open_beneath(config_.transferDir.c_str(), path.c_str(), U_BENEATH_READ);
  struct stat st;
  if (file.fd < 0 || fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error_ = "Error. Unable to open file";
    sendMessage(-1);
    return false;
  }
  const uint64_t size = uint64_t(st.st_size);
  if (int kind = fileKind(name)) {
    if (!sendMessage(kind)) return false;
  }
  int m = 0;
  for (int i = 0; (m = readMessage()) != 49; ++i)
    if (m == 27 || m == INT32_MIN || i > kMaxMessageWaits) {
      if (link_.ioError) error_ = "Error. Read operation has timeout.";
      return false;
    }
  if (!sendMessage(71) || !send(ras_field(std::to_string(size), kRasSizeBytes))) {
    error_ = "Error. Unable to write data";
    return false;
  }
  std::unique_ptr<char[]> block(new char[kRasBlockBytes]);
  uint32_t crc = 0;
  uint64_t at = 0;
  for (ras_block_schedule blocks(size); !blocks.done();) {
    bool sync = false;
    const size_t n = blocks.next(&sync);
    if (sync) {
      if (!sendMessage(33)) return false;
      for (int k = 0; (m = readMessage()) != 49; ++k)
        if (m == 27 || m == INT32_MIN || k > kMaxMessageWaits) return false;
    }
    ssize_t r = pread(file.fd, block.get(), n, off_t(at));
    if (r != ssize_t(n)) {
      error_ = "Error. Unable to read file";
      return false;
    }
    crc = u_crc32_update(crc, block.get(), n);
    if (ras_write(link_, block.get(), n, &error_)) {
      error_ = "Error. Unable to write data";
      return false;
    }
    at += n;
  }
  if (!sendMessage(-2) || !sendMessage(25) || !send(ras_crc_field(crc))) return false;
  m = readMessage();
  std::string theirs;
  uint32_t their = 0;
  if (m != 25 || !readField(kRasCrcBytes, &theirs) || !ras_parse_crc(theirs, &their) || their != crc) {
    if (m == 25 && theirs.empty()) error_ = "Error. Unable to read data";
    link_.ioError = true;
    return false;
  }
  return true;
}

// The file arrives in a new file beside its target and takes the target's place only when the
// CRCs agree; a target that may not be written, or is no regular file, is refused.
bool ras_server::receiveFile(std::string* out) {
  std::lock_guard<std::recursive_mutex> g(link_.interfaceLock);
  out->clear();
  int m = readMessage();
  if (m == 27 || m == -1 || m == INT32_MIN) return false;
  std::string sizeText, name, path;
  long long size = 0;
  if (!readField(kRasSizeBytes, &sizeText)) {
    error_ = "Error. Unable to read data.";
    return false;
  }
  if (!ras_parse_decimal(sizeText, -1, (1ll << 40), &size) || size < 0) return false;
  if (!readField(kRasFileNameBytes, &name)) {
    error_ = "Error. Unable to read data.";
    return false;
  }
  ReplacingFile file;
  bool opened = false;
  if (resolveClientPath(name, &path)) {
    u_beneath_scope confine(config_.transferDir.c_str(), path.c_str());
    opened = file.open(path.c_str()) == 0;
  }
  // A refusal is told at the first synchronisation, in place of its acknowledgement, so that the
  // client stops sending; the blocks that come before it are read and dropped.
  std::unique_ptr<char[]> block(new char[kRasBlockBytes]);
  uint32_t crc = 0;
  // A client that has sent everything says so with -2 at a synchronisation point, in place of its
  // 22, and goes on to the CRC: the file is what came before it.
  bool clientDone = false;
  for (ras_block_schedule blocks{uint64_t(size)}; !blocks.done() && !clientDone;) {
    bool sync = false;
    const size_t n = blocks.next(&sync);
    if (sync) {
      for (int k = 0; (m = readMessage()) != 22; ++k) {
        if (m == -2) {
          clientDone = true;
          break;
        }
        if (m == 27 || m == INT32_MIN || k > kMaxMessageWaits) return false;
      }
      if (clientDone) break;
      if (!opened) {
        error_ = "Error. Unable to open file";
        sendMessage(-1);
        return false;
      }
      if (!sendMessage(49)) return false;
    }
    if (ras_read(link_, block.get(), n, &error_)) {
      error_ = "Error. Unable to read data.";
      link_.ioError = true;
      return false;
    }
    if (!opened) continue;
    crc = u_crc32_update(crc, block.get(), n);
    if (std::fwrite(block.get(), 1, n, file.file()) != n) {
      error_ = "Error. Unable to write data to disk";
      return false;
    }
  }
  if (!opened) {
    error_ = "Error. Unable to open file";
    sendMessage(-1);
    return false;
  }
  for (int k = 0; (m = readMessage()) == -2 || m == 22; ++k)
    if (k > kMaxMessageWaits) return false;
  std::string theirs;
  uint32_t their = 0;
  if (m != 25 || !readField(kRasCrcBytes, &theirs)) {
    error_ = "Error. Unable to read data.";
    link_.ioError = true;
    return false;
  }
  // Every byte has been read: the client learns of a mismatch from the CRC sent back, and the
  // session goes on without the file. A matching CRC goes back only once the file is in place,
  // so that a client that reads it may use the file at once; when it cannot be put there the
  // client is told of a failure instead.
  const bool matches = ras_parse_crc(theirs, &their) && their == crc;
  if (matches && file.commit() != 0) {
    error_ = "Error. Unable to write data to disk";
    sendMessage(-1);
    return false;
  }
  if (!sendMessage(25) || !send(ras_crc_field(crc))) {
    error_ = "Error. Unable to write data.";
    return false;
  }
  if (!matches) {
    error_ = "Error. CRC mismatch: the file was not kept";
    log("\n%s%s: %s", stamp().c_str(), error_.c_str(), ras_escape(name).c_str());
    return false;
  }
  *out = path;
  return true;
}
