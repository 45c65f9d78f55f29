// Reading the remote-control server's configuration file ("trc_server.ini", section
// "TessarayRemoteControlServer": Enabled, AutoStart, ProtocolSequence, EndPoint, and for a TCP
// endpoint Address and Token) at start-up, and going idle when it asks for automatic start.
#pragma once

extern bool remoteControlEnabled;
extern bool remoteControlAutoStart;

void readRemoteControlIni(const char* fileName);
// Answers 1.
int initRemoteControl(const char* fileName);
