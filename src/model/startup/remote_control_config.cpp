#include "model/startup/remote_control_config.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "core/fs/config_dirs.h"
#include "core/fs/dir_util.h"
#include "core/fs/user_dirs.h"
#include "core/hooks.h"
#include "core/text/string_util.h"
#include "model/startup/remote_control.h"

bool remoteControlEnabled = false;
bool remoteControlAutoStart = false;
bool remoteScriptUnrestricted = false;
std::string remoteScriptDataDirs;

namespace {
constexpr const char* kSection = "TessarayRemoteControlServer";
constexpr const char* kFileName = "trc_server.ini";

// Longest shared token taken; a longer one is refused rather than cut, since a cut token would
// silently refuse every client that holds the real one.
constexpr size_t kMaxTokenChars = 4094;

bool readValue(const char* path, const char* key, char* out, bool quiet, size_t size = 256) {
  return u_read_ini_value(path, kSection, key, quiet ? 1 : 0, out, size);
}
}  // namespace

std::string userRemoteControlIni() {
  std::string dir;
  if (!u_user_dir(UserDir::Config, &dir, true)) return "";
  const std::string mine = dir + "/" + kFileName;
  if (u_file_status(mine.c_str())) return mine;
  const char* bundled = nullptr;
  if (tb_find_config_file(kFileName, &bundled) != 0 || !bundled) return "";
  std::ifstream in(bundled, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Made whole or not at all, readable by the user alone (the file may hold a token).
  const std::string part = mine + ".part";
  int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return "";
  const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
  if (close(fd) != 0 || !written || !in || rename(part.c_str(), mine.c_str()) != 0) {
    unlink(part.c_str());
    return "";
  }
  tb_printf("Remote control: Copied %s to %s\n", bundled, mine.c_str());
  return mine;
}

void readRemoteControlIni(const char* fileName) {
  remoteControlEnabled = remoteControlAutoStart = false;
  remoteScriptUnrestricted = false;
  remoteScriptDataDirs.clear();
  std::string kept = fileName && fileName[0] ? fileName : userRemoteControlIni();
  const char* found = nullptr;
  if (kept.empty()) kept = kFileName;  // no directory of the user's: the bundled file
  if (tb_find_config_file(kept.c_str(), &found) != 0 || !found) return;
  kept = found;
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
