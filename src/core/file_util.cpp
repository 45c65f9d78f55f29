/*
 * Copies files and appends to a log that can be cut down to its newest lines. A copy, and a log
 * that needs trimming, is written to a temporary file beside the target and then renamed over it,
 * so a reader of the target name sees the old file or the complete new one. A log below its limit
 * is appended to in place. The static helpers report by errno or bool, and the two public
 * functions turn that into a printed message and a library error.
 */
#include "core/file_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/hooks.h"

namespace {

// "<directory of path>/<prefix>XXXXXX" for mkstemp; false when it does not fit.
bool temp_template(const char* path, const char* prefix, char (&out)[PATH_MAX]) {
  // The temporary file has to share the target's directory because rename cannot cross file
  // systems. For "/a.txt" the directory part is empty and the result is "/.copyXXXXXX".
  const char* slash = std::strrchr(path, '/');
  int n = slash ? std::snprintf(out, sizeof out, "%.*s/%sXXXXXX", int(slash - path), path, prefix)
                : std::snprintf(out, sizeof out, "%sXXXXXX", prefix);
  return n > 0 && size_t(n) < sizeof out;
}

// write may accept fewer bytes than asked, so the loop advances by what was taken. On false, errno
// still holds the cause, which copy_fd returns.
bool write_all(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    n -= size_t(w);
  }
  return true;
}

// Copies what remains of in to out; answers 0 or the errno of the failure.
int copy_fd(int in, int out) {
  char buf[65536];
  for (;;) {
    ssize_t r = read(in, buf, sizeof buf);
    if (r < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (r == 0) return 0;
    if (!write_all(out, buf, size_t(r))) return errno;
  }
}

int copy_file(const char* source, const char* destination) {
  if (!source || !destination) return EINVAL;
  int in = open(source, O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  struct stat st;
  if (fstat(in, &st) != 0) {
    int e = errno;
    close(in);
    return e;
  }
  char tmp[PATH_MAX];
  if (!temp_template(destination, ".copy", tmp)) {
    close(in);
    return ENAMETOOLONG;
  }
  int out = mkstemp(tmp);
  if (out < 0) {
    int e = errno;
    close(in);
    return e;
  }
  // From here e keeps the first failure: later steps are skipped once it is set, except that both
  // descriptors are closed and the temporary file is removed.
  int e = copy_fd(in, out);
  close(in);
  // mkstemp creates the file readable and writable by its owner only, so the source's permission
  // bits must be set explicitly.
  if (e == 0 && fchmod(out, st.st_mode & 07777) != 0) e = errno;
  // The data is forced to disk before the rename, so that a crash cannot leave the destination
  // name on a file whose contents were never stored.
  if (e == 0 && fsync(out) != 0) e = errno;
  if (close(out) != 0 && e == 0) e = errno;
  if (e == 0 && rename(tmp, destination) != 0) e = errno;
  if (e != 0) unlink(tmp);
  return e;
}

int log_open_failed(FILE* f, const char* path) {
  if (f) std::fclose(f);
  tb_printf("u_log_to_file: error accessing file '%s'\n", path);
  return ERR_FILE_IO;
}

// Skips whole lines from the start of f until at least drop bytes are behind; false when the
// file ends first.
bool skip_lines(FILE* f, long drop) {
  // With drop = 5 and lines of 4 and 5 bytes, the first line leaves dropped at 4, so the second
  // goes too and reading resumes at byte 9. What is left is therefore at most the wanted size and
  // starts on a line boundary.
  long dropped = 0;
  while (dropped < drop) {
    int c = std::getc(f);
    if (c == EOF) return false;
    ++dropped;
    while (c != '\n' && (c = std::getc(f)) != EOF) ++dropped;
  }
  return true;
}

bool copy_stream(FILE* in, FILE* out) {
  char buf[8192];
  size_t r;
  while ((r = std::fread(buf, 1, sizeof buf, in)) > 0)
    if (std::fwrite(buf, 1, r, out) != r) return false;
  // fread returns 0 both at the end of the file and on an error; ferror tells them apart.
  return !std::ferror(in);
}

}  // namespace

// The errno appears only in the message; the caller gets the same code for a source that cannot be
// read as for a failed write.
int u_copy_file(const char* source, const char* destination) {
  int e = copy_file(source, destination);
  if (e == 0) return 0;
  tb_printf("u_copy_file failed: win_err = %d\n", e);
  return ERR_CANT_WRITE_FILE;
}

// A limit of 0 or less turns trimming off. A null text writes nothing but still creates or trims
// the file.
int u_log_to_file(const char* path, const char* text, int32_t limit, int32_t keep) {
  if (!path) return log_open_failed(nullptr, "(null)");
  FILE* log = std::fopen(path, "a+");
  if (!log) {
    // A log that cannot be opened is deleted and started afresh, which gives up its old contents.
    unlink(path);  // never a directory that happens to carry the name
    log = std::fopen(path, "a+");
    if (!log) return log_open_failed(nullptr, path);
  }

  struct stat st{};
  bool trim = false;
  if (limit > 0) {
    if (fstat(fileno(log), &st) != 0) return log_open_failed(log, path);
    // With limit 1000 and keep 400, a log of 1200 bytes is trimmed by dropping at least 800.
    // Requiring keep below the size makes the amount to drop positive.
    trim = st.st_size >= limit && keep > 0 && keep < st.st_size;
  }

  FILE* out = log;
  const char* out_name = path;
  char tmp[PATH_MAX];
  if (trim) {
    if (std::fseek(log, 0, SEEK_SET) != 0 || !skip_lines(log, long(st.st_size - keep)))
      return log_open_failed(log, path);
    if (!temp_template(path, "_log", tmp)) {
      std::fclose(log);
      tb_printf("u_log_to_file: cannot obtain temp file name\n");
      return ERR_CANT_CREATE_FILE;
    }
    int fd = mkstemp(tmp);
    FILE* t = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (!t) {
      if (fd >= 0) {
        close(fd);
        unlink(tmp);
      }
      std::fclose(log);
      tb_printf("u_log_to_file: cannot create temp file '%s'\n", tmp);
      return ERR_CANT_CREATE_FILE;
    }
    bool ok = copy_stream(log, t);
    std::fclose(log);
    if (ok) fchmod(fileno(t), st.st_mode & 07777);
    out = t;
    out_name = tmp;
    if (!ok) {
      std::fclose(t);
      unlink(tmp);
      tb_printf("u_log_to_file: error writing file '%s'\n", tmp);
      return ERR_FILE_IO;
    }
  }

  // Appends to the log itself, or to the temporary file that already holds the kept lines.
  bool ok = !text || std::fputs(text, out) >= 0;
  // Buffered text may only reach the file in fclose, so its result counts as part of the write.
  if (std::fclose(out) != 0) ok = false;
  if (!ok) {
    if (trim) unlink(tmp);
    tb_printf("u_log_to_file: error writing file '%s'\n", out_name);
    return ERR_FILE_IO;
  }

  if (trim && rename(tmp, path) != 0) {
    tb_printf("u_log_to_file: cannot copy temp file '%s' to '%s'\n", tmp, path);
    return ERR_CANT_WRITE_FILE;
  }
  return 0;
}
