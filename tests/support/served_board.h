// The simulated instrument board of a scenario served on a pseudo terminal by the board program,
// for as long as the object lives; port() is the terminal's path.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "test_data.h"

class ServedBoard {
 public:
  explicit ServedBoard(const std::string& settings) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]), close(out[0]);
      execl(TS_SIM_BOARD, TS_SIM_BOARD, settings.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]), close(out[1]);
    stdin_ = in[1];
    // One line: the port name the configuration uses, then the terminal's path.
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    if (size_t blank = line.find(' '); blank != std::string::npos) port_ = line.substr(blank + 1);
  }
  ~ServedBoard() {
    if (stdin_ >= 0) close(stdin_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  std::string port_;
};

