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

// Reads the named file; with none, the user's own copy in the user's configuration directory
// ($XDG_CONFIG_HOME/tessaray/trc_server.ini), which the first use copies from the bundled one
// (mode 0600), so that the bundled configuration stays as shipped.
void readRemoteControlIni(const char* fileName);
// The user's copy of the remote-control configuration, made from the bundled one when missing;
// empty when the user has no configuration directory or no copy could be made.
std::string userRemoteControlIni();
// Answers 1.
int initRemoteControl(const char* fileName);
