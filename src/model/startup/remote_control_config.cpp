#include "model/startup/remote_control_config.h"

#include <cstdio>

#include "core/fs/config_dirs.h"
#include "core/hooks.h"
#include "core/text/string_util.h"
#include "model/startup/remote_control.h"

bool remoteControlEnabled = false;
bool remoteControlAutoStart = false;

namespace {
constexpr const char* kSection = "TessarayRemoteControlServer";

bool readValue(const char* path, const char* key, char* out, bool quiet) {
  return u_read_ini_value(path, kSection, key, quiet ? 1 : 0, out, 256);
}
}  // namespace

void readRemoteControlIni(const char* fileName) {
  remoteControlEnabled = remoteControlAutoStart = false;
  if (!fileName || !fileName[0]) fileName = "trc_server.ini";
  const char* found = nullptr;
  if (tb_find_config_file(fileName, &found) != 0 || !found) return;
  char path[260];
  std::snprintf(path, sizeof path, "%s", found);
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
        char address[256] = "", token[256] = "";
        readValue(path, "Address", address, true);
        readValue(path, "Token", token, true);
        trc_set_tcp_options(address, token);
        remoteControlEnabled = true;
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
