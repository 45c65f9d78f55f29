// Special files made in a test's own directory: what a path may name besides a regular file.
#pragma once
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

enum class Special { kFifo, kDevice, kSocket, kDirectory, kDanglingLink };

// Makes the special file at path; false when this process may not (a device node needs the right
// to make one), and the caller skips that case.
inline bool make_special(Special kind, const std::string& path) {
  switch (kind) {
    case Special::kFifo:
      return mkfifo(path.c_str(), 0644) == 0;
    case Special::kDevice:  // a node reading as zeros without end, like the system's own
      return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
    case Special::kSocket: {
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      if (path.size() >= sizeof addr.sun_path) return false;
      std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
      int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      bool made = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
      if (fd >= 0) close(fd);
      return made;
    }
    case Special::kDirectory:
      return mkdir(path.c_str(), 0755) == 0;
    case Special::kDanglingLink:
      return symlink((path + ".missing").c_str(), path.c_str()) == 0;
  }
  return false;
}
