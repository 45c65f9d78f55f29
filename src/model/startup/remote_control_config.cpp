#include "model/startup/remote_control_config.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/fs/config_dirs.h"
#include "core/hooks.h"
#include "core/text/string_util.h"
#include "model/startup/remote_control.h"

bool remoteControlEnabled = false;
bool remoteControlAutoStart = false;
bool remoteScriptUnrestricted = false;
std::string remoteScriptDataDirs;

namespace {
constexpr const char* kSection = "TessarayRemoteControlServer";

// Longest shared token taken; a longer one is refused rather than cut, since a cut token would
// silently refuse every client that holds the real one.
constexpr size_t kMaxTokenChars = 4094;

bool readValue(const char* path, const char* key, char* out, bool quiet, size_t size = 256) {
  return u_read_ini_value(path, kSection, key, quiet ? 1 : 0, out, size);
}
}  // namespace

void readRemoteControlIni(const char* fileName) {
  remoteControlEnabled = remoteControlAutoStart = false;
  remoteScriptUnrestricted = false;
  remoteScriptDataDirs.clear();
  if (!fileName || !fileName[0]) fileName = "trc_server.ini";
  const char* found = nullptr;
  if (tb_find_config_file(fileName, &found) != 0 || !found) return;
  std::string kept = found;
  const char* path = kept.c_str();
  tb_printf("Remote control: Reading configuration file %s\n", path);
  char value[256];
  if (readValue(path, "Enabled", value, false) && strxcmp(value, "YES") == 0) {
    remoteControlAutoStart = readValue(path, "AutoStart", value, false) && strxcmp(value, "YES") == 0;
    tb_printf("Remote control: %s = %s\n", "AutoStart", remoteControlAutoStart ? "Yes" : "No");
    if (!readValue(path, "ProtocolSequence", value, false)) {
      tb_printf("Missing or invalid %s value\n", "ProtocolSequence");
    } else {
      trc_set_protocol_sequence(value);
      tb_printf("Remote control: %s = %s\n", "ProtocolSequence", value);
      if (!readValue(path, "EndPoint", value, false)) {
        tb_printf("Missing or invalid %s value\n", "EndPoint");
      } else {
        trc_set_endpoint(value);
        tb_printf("Remote control: %s = %s\n", "EndPoint", value);
        char address[256] = "";
        std::string token(kMaxTokenChars + 2, '\0');
        readValue(path, "Address", address, true);
        readValue(path, "Token", token.data(), true, token.size());
        token.resize(std::strlen(token.c_str()));
        if (token.size() > kMaxTokenChars) {
          tb_printf("Remote control: Token is longer than %zu characters: remote control is not enabled\n",
                    kMaxTokenChars);
          trc_set_tcp_options(address, "");
        } else {
          trc_set_tcp_options(address, token.c_str());
          remoteControlEnabled = true;
        }
        if (readValue(path, "ScriptAccess", value, true)) remoteScriptUnrestricted = strxcmp(value, "full") == 0;
        if (readValue(path, "ScriptDataDirs", value, true)) remoteScriptDataDirs = value;
        tb_printf("Remote control: Scripts %s\n", remoteScriptUnrestricted ? "unrestricted" : "restricted");
      }
    }
  }
  tb_printf("Remote control: Enabled = %s\n", remoteControlEnabled ? "Yes" : "No");
}

int initRemoteControl(const char* fileName) {
  trc_init_sync();
  readRemoteControlIni(fileName);
  if (remoteControlEnabled) {
    char uuid[99];
    trc_interface_uuid_text(uuid, sizeof uuid);
    tb_printf("Remote control: InterfaceGUID = %s\n", uuid);
    if (remoteControlAutoStart) setRemoteControlState(kRemoteIdle);
  }
  return 1;
}
