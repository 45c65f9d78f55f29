// The state of the remote-access server, shared by the server, its protocol and transport, the
// script runners and the instrument built-ins: one process-wide record, zero at start-up and kept
// until the program ends.
//
// Threads. The GUI thread sets the record up and takes it down (the configuration, the log, the
// end of the server) while no server thread runs. While the server's loop runs on the background
// thread, its hooks there write the flags, the message mode, the state and the function key, and
// the GUI thread and the script runners read them: those are atomics. The client's machine and
// the last result are written by the background thread under the GUI lock (NT_ClaimLaykitLock)
// and read under it, or by the GUI thread once the background thread has returned. The settings
// read from the configuration are written before the server thread starts and only read after.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>

namespace rt {
class Object;
}

struct traServerRecord {
  std::atomic<uint8_t> sessionAbort, stopRequested, inCommandLoop, clientConnected, killScript, ioError,
      serverRunning, serverMode, serverStopped, runningLoadedScript, printAppended, exitAfterStop, suspended,
      suspendRequested, resumeRequested, serverLogging;
  // 1 messages and script output shown, 2 neither, 3 messages only, 4 output only.
  std::atomic<int32_t> messageMode;
  int32_t interfaceInUse;  // 0 none, 1 the socket, 2 a serial port
  int64_t handle;          // -1 while closed
  int32_t ioMode;
  char clientUserName[256];
  char clientMachine[32];
  char guiScriptPath[512];
  char resultText[512];
  std::atomic<int32_t> functionKey;
  std::atomic<int16_t> serverState, suspendPermission;
  int16_t scriptsAllowed;
  int32_t readTimeout, baudRate, interfaceSetting, packetTimeout, bufferSize, serialPort, connectionTimeout;
  int32_t validConnections;
  uint32_t bytesReceived, bytesSent;
  int32_t servedAppId;
  rt::Object* clientWindow;
  std::FILE* logFile;
  int32_t logfileTimestamp;
  // A client's scripts may change the calibration and write the instrument's CAN objects directly
  // ("INSTRUMENT WRITES" 1); off unless the configuration says so.
  int16_t instrumentWritesAllowed;
};

extern traServerRecord traServerInfo;

// The text of the last run-time error while the program serves remote access (512 bytes); the
// runners clear it before a run.
extern char traLastScriptError[512];

// Whether the remote client's message mode shows error boxes, and script output.
inline bool tra_shows_errors() { return traServerInfo.messageMode == 1 || traServerInfo.messageMode == 3; }
inline bool tra_shows_output() { return traServerInfo.messageMode == 1 || traServerInfo.messageMode == 4; }

// While a remote client's script runs: the directories its files must lie below (':' separated),
// and whether the script file is the server's own (the single-command script) rather than the
// client's. Null outside such a run.
extern const char* traClientDataDirs;
extern int32_t traClientScriptIsOurs;
