#include "core/fs/file_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/errors.h"
#include "core/fs/replacing_file.h"
#include "core/hooks.h"

namespace {

// Copies what remains of in to out; answers 0 or the errno of the failure.
int copy_rest(int in, FILE* out) {
  char buf[65536];
  for (;;) {
    ssize_t r = read(in, buf, sizeof buf);
    if (r < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (r == 0) return 0;
    if (std::fwrite(buf, 1, size_t(r), out) != size_t(r)) return errno ? errno : EIO;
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
  ReplacingFile out;
  if (out.open(destination) != 0) {
    close(in);
    return out.error();
  }
  int e = copy_rest(in, out.file());
  close(in);
  if (e == 0 && !out.set_mode(st.st_mode & 07777)) e = out.error();
  if (e != 0) return e;
  return out.commit(true) == 0 ? 0 : out.error();
}

int log_open_failed(FILE* f, const char* path) {
  if (f) std::fclose(f);
  tb_printf("u_log_to_file: error accessing file '%s'\n", path);
  return ERR_FILE_IO;
}

// Skips whole lines from the start of f until at least drop bytes are behind; false when the
// file ends first.
bool skip_lines(FILE* f, long drop) {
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
  return !std::ferror(in);
}

}  // namespace

int u_copy_file(const char* source, const char* destination) {
  int e = copy_file(source, destination);
  if (e == 0) return 0;
  tb_printf("u_copy_file failed: win_err = %d\n", e);
  return ERR_CANT_WRITE_FILE;
}

int u_log_to_file(const char* path, const char* text, int32_t limit, int32_t keep) {
  if (!path) return log_open_failed(nullptr, "(null)");
  FILE* log = std::fopen(path, "a+");
  if (!log) {
    unlink(path);  // never a directory that happens to carry the name
    log = std::fopen(path, "a+");
    if (!log) return log_open_failed(nullptr, path);
  }

  struct stat st{};
  bool trim = false;
  if (limit > 0) {
    if (fstat(fileno(log), &st) != 0) return log_open_failed(log, path);
    trim = st.st_size >= limit && keep > 0 && keep < st.st_size;
  }

  if (!trim) {
    bool ok = !text || std::fputs(text, log) >= 0;
    if (std::fclose(log) != 0) ok = false;
    if (ok) return 0;
    tb_printf("u_log_to_file: error writing file '%s'\n", path);
    return ERR_FILE_IO;
  }

  // The rest of the log from a line start, then the text, replace the log as a whole.
  if (std::fseek(log, 0, SEEK_SET) != 0 || !skip_lines(log, long(st.st_size - keep)))
    return log_open_failed(log, path);
  ReplacingFile out;
  if (out.open(path) != 0) {
    std::fclose(log);
    // Told of the log itself: what stops its replacement (its protection, what stands in its
    // place) is about the log, not about the temporary file beside it.
    if (out.error() == ENAMETOOLONG)
      tb_printf("u_log_to_file: cannot obtain temp file name\n");
    else
      tb_printf("u_log_to_file: cannot replace '%s': %s\n", path, out.why().c_str());
    return ERR_CANT_CREATE_FILE;
  }
  bool ok = copy_stream(log, out.file());
  std::fclose(log);
  ok = ok && (!text || std::fputs(text, out.file()) >= 0);
  ok = ok && std::fflush(out.file()) == 0 && !std::ferror(out.file());
  if (!ok) {
    tb_printf("u_log_to_file: error writing file '%s'\n", path);
    return ERR_FILE_IO;
  }
  if (out.commit() != 0) {
    tb_printf("u_log_to_file: cannot replace '%s': %s\n", path, out.why().c_str());
    return ERR_CANT_WRITE_FILE;
  }
  return 0;
}
