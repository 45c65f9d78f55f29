// Reading the remote-control server's configuration file ("trc_server.ini", section
// "TessarayRemoteControlServer": Enabled, AutoStart, ProtocolSequence, EndPoint, and for a TCP
// endpoint Address and Token) at start-up, and going idle when it asks for automatic start.
// Scripts that clients send run restricted (no programs run, files read and written only inside
// the directories of ScriptDataDirs, ':' separated) unless ScriptAccess is "full".
#pragma once
#include <string>

extern bool remoteControlEnabled;
extern bool remoteControlAutoStart;
extern bool remoteScriptUnrestricted;
extern std::string remoteScriptDataDirs;

void readRemoteControlIni(const char* fileName);
// Answers 1.
int initRemoteControl(const char* fileName);
