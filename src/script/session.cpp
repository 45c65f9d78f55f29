// A script session: a fresh interpreter state for the length of one call, its channels and
// capture file, the script run, and the console interrupt of interactive sessions.
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "script/interp.h"

namespace bi {
namespace {

constexpr int kCapturedLines = 10;
constexpr int kCapturedLineMax = 511;
constexpr int kCapturedColumns = 80;
// Only the first lines of the captured output are ever read back; what a script prints beyond
// this is dropped, so that a script printing without end cannot fill the disk.
constexpr int64_t kCaptureKept = 64 * 1024;

// Counts the sessions begun and not yet ended on this thread. It rises only when SessionBegin
// succeeds, so SessionEnd must be called only after a successful begin.
thread_local int g_session_depth = 0;
struct sigaction g_previous_sigint;

void ConsoleInterruptHandler(int) { HostRequestAbort(); }

void InstallConsoleInterrupt() {
  struct sigaction action = {};
  action.sa_handler = ConsoleInterruptHandler;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGINT, &action, &g_previous_sigint) == 0) BIC->console_interrupt_installed = 1;
}

// SessionEnd calls this for sessions of either kind, so the flag keeps one that never installed
// the handler from changing the SIGINT action. It reads BIC, which must still be the ending
// session.
void RemoveConsoleInterrupt() {
  if (!BIC->console_interrupt_installed) return;
  sigaction(SIGINT, &g_previous_sigint, nullptr);
  BIC->console_interrupt_installed = 0;
}

// Changes the signal mask of the calling thread only. Calls do not nest: one SIG_UNBLOCK undoes
// several earlier SIG_BLOCKs.
void MaskConsoleInterrupt(int how) {
  if (!BIC || !BIC->interactive || !BIC->console_interrupt_installed) return;
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  pthread_sigmask(how, &set, nullptr);
}

bi_channel Channel(FILE* stream) { return bi_channel{stream, -1, 0, 0, 0}; }

// The capture file as a stream that keeps its first bytes and notes a failed write in the state.
struct CaptureSink {
  int fd;
  int64_t kept;
  bi_state* state;
};

// Claims all n bytes even when it stores fewer, so that stdio sees no error once the limit is
// reached. With 65000 bytes kept and n = 1000, take is 536 and the answer is still 1000.
ssize_t CaptureWrite(void* cookie, const char* bytes, size_t n) {
  auto* sink = static_cast<CaptureSink*>(cookie);
  size_t take = sink->kept < kCaptureKept ? std::min<size_t>(n, size_t(kCaptureKept - sink->kept)) : 0;
  for (size_t done = 0; done < take;) {
    ssize_t w = write(sink->fd, bytes + done, take - done);
    if (w < 0 && errno == EINTR) continue;
    // A write of zero bytes sets no errno and would repeat without progress, so it is recorded as
    // EIO.
    if (w <= 0) {
      sink->state->capture_error = w < 0 ? errno : EIO;
      return -1;
    }
    done += size_t(w);
    sink->kept += w;
  }
  return ssize_t(n);
}

ssize_t CaptureRead(void* cookie, char* bytes, size_t n) { return read(static_cast<CaptureSink*>(cookie)->fd, bytes, n); }

int CaptureSeek(void* cookie, off64_t* offset, int whence) {
  off_t at = lseek(static_cast<CaptureSink*>(cookie)->fd, *offset, whence);
  if (at < 0) return -1;
  *offset = at;
  return 0;
}

int CaptureClose(void* cookie) { return close(static_cast<CaptureSink*>(cookie)->fd); }

// The stream keeps the address of the sink, which must therefore outlive it. Once this succeeds,
// fclose also closes the descriptor; on failure the caller still has to close it.
FILE* OpenCapture(CaptureSink* sink) {
  cookie_io_functions_t io = {CaptureRead, CaptureWrite, CaptureSeek, CaptureClose};
  return fopencookie(sink, "w+", io);
}

// The first lines of the captured output, each expanded into at most 80 columns.
void CapturedText(FILE* f, char* out) {
  // Room includes the terminator, so a line of col characters needs col + 1 bytes. From 512 bytes,
  // six full lines of 81 characters leave 26, and a seventh full line is left out whole rather
  // than cut.
  size_t room = kOutputTextSize;
  size_t used = 0;
  out[0] = '\0';
  rewind(f);
  char raw[kCapturedLineMax + 2];
  for (int n = 0; n < kCapturedLines; ++n) {
    if (!fgets(raw, sizeof raw - 1, f)) break;
    size_t len = strlen(raw);
    // A line longer than 511 characters arrives without its newline. The rest is skipped, or it
    // would count as the next of the ten lines.
    if (len > 0 && raw[len - 1] != '\n' && !feof(f)) {
      int c;
      while ((c = fgetc(f)) != EOF && c != '\n') {
      }
    }
    raw[strcspn(raw, "\r\n")] = '\0';
    char line[kCapturedColumns + 2];
    int col = 0;
    for (const char* p = raw; *p && col < kCapturedColumns; ++p) {
      unsigned char c = static_cast<unsigned char>(*p);
      if (c == '\t') {
        // The next multiple of 8: a tab at column 3 fills up to 8, one at column 8 up to 16.
        int stop = (col / 8 + 1) * 8;
        while (col < stop && col < kCapturedColumns) line[col++] = ' ';
      } else {
        line[col++] = isprint(c) ? static_cast<char>(c) : ' ';
      }
    }
    line[col++] = '\n';
    line[col] = '\0';
    if (static_cast<size_t>(col) >= room) break;
    memcpy(out + used, line, static_cast<size_t>(col) + 1);
    used += static_cast<size_t>(col);
    room -= static_cast<size_t>(col);
  }
}

void SetMessage(char* output_text, const char* text) {
  if (output_text) CopyCut(output_text, kOutputTextSize, text);
}

}  // namespace

void HoldConsoleInterrupt() { MaskConsoleInterrupt(SIG_BLOCK); }

void RestoreConsoleInterrupt() { MaskConsoleInterrupt(SIG_UNBLOCK); }

// Leaves BIC alone, so the policy below comes from the enclosing session, if there is one. The
// caller must point BIC at the new state before running anything in it. Null means either that
// nesting is too deep or that memory ran out.
bi_state* SessionBegin(void* owner, int capture, const uint8_t* initial_options) {
  if (g_session_depth >= kMaxSessionDepth) return nullptr;
  bi_state* s = static_cast<bi_state*>(AllocZero(sizeof(bi_state)));
  if (!s) return nullptr;
  s->capture = static_cast<uint8_t>(capture != 0);
  if (initial_options) memcpy(s->options, initial_options, 8);
  s->console_in = s->console_out = Channel(nullptr);
  s->printer_channel = s->logfile_channel = Channel(nullptr);
  s->sp = -1;
  s->owner = owner;
  s->line_capacity = 128;
  s->cursor = s->line;
  s->line_echoed = 1;  // no line has been read that a message could show
  TakeSessionPolicy(s, BIC);
  g_session_depth++;
  return s;
}

// Helpers such as FreeVariables work on BIC, so s must still be the current session. Interned
// texts go after the pending tree because they are freed whatever their counts. The state itself
// and its capture file are left to the caller.
void SessionEnd(bi_state* s) {
  RemoveConsoleInterrupt();
  ClearWorkspace();
  FreeVariables();
  FreeTree(s->pending);
  s->pending = nullptr;
  FreeFastTab();
  FreeInternedStrings();
  FreeLoadsubFiles();
  ResetTemps();
  Free(s->int_format);
  Free(s->real_format);
  // A text still here was not handed over: the run functions clear stop_value after copying it to
  // their result, or it would be freed twice.
  if (s->stop_value.type == T_STRING) Free(s->stop_value.value.s);
  s->stop_value = bi_value{};
  g_session_depth--;
}

}  // namespace bi

int32_t bi_run_session(void* owner, const char* script_path, int interactive, int capture,
                       const uint8_t* initial_options, char* output_text, bi_value* result) {
  using namespace bi;
  if (output_text) output_text[0] = '\0';
  if (result) *result = bi_value{};
  bi_state* previous = BIC;
  void* previous_app = g_current_app;
  bi_state* s = SessionBegin(owner, capture, initial_options);
  if (!s) {
    SetMessage(output_text, g_session_depth >= kMaxSessionDepth ? "Script sessions nested too deeply"
                                                                 : "Out of memory");
    return 1;
  }
  BIC = s;
  g_current_app = owner;
  int32_t status = 0;
  char capture_name[4200] = "";
  CaptureSink sink{};

  // Interactive wins over capture: with both set, no capture file is made and the console streams
  // are used.
  if (interactive) {
    s->interactive = 1;
    s->console_in = Channel(stdin);
    s->console_out = Channel(stdout);
  } else if (capture) {
    const char* dir = getenv("TMPDIR");
    snprintf(capture_name, sizeof capture_name, "%s/TQS_XXXXXX", dir && *dir ? dir : "/tmp");
    // Replaces the X's in capture_name with the name really used, which the unlink calls need.
    int fd = mkstemp(capture_name);
    sink = CaptureSink{fd, 0, s};
    s->capture_file = fd >= 0 ? OpenCapture(&sink) : nullptr;
    if (!s->capture_file) {
      if (fd >= 0) {
        close(fd);
        unlink(capture_name);
      }
      if (output_text) {
        char message[sizeof capture_name + 40];
        snprintf(message, sizeof message, "Cannot create temporary file %s", capture_name);
        CopyCut(output_text, kOutputTextSize, message);
      }
      status = 1;
    }
    // A restricted session's `input` never waits on the program's own standard input.
    s->console_in = Channel(s->restricted ? nullptr : stdin);
    s->console_out = Channel(s->capture_file);
  } else {
    s->interactive = static_cast<uint8_t>(isatty(fileno(stdin)) != 0);
    s->console_in = Channel(stdin);
    s->console_out = Channel(stdout);
  }

  if (status == 0) {
    // An error that unwinds as bi_stmt_exit ends here, so the teardown below still runs and the
    // enclosing session is put back.
    try {
      if (AllocFastTab() != 0) {
        SetMessage(output_text, "Out of memory");
        status = 1;
      } else {
        PrepareRun(0);
        if (s->interactive) {
          fputs("Welcome to TessaScript\nType 'help' if you need it.\n", s->console_out.stream);
          fflush(s->console_out.stream);
          InstallConsoleInterrupt();
        }
        if (script_path && *script_path) {
          // Loading alone does not run the script; only a capturing, non-interactive session goes
          // on to RunProgram. A failed load sets status 1, which the read loop below does not
          // reset.
          if (!LoadFile(script_path, 0, s->interactive, capture && !s->interactive)) {
            status = 1;
          } else if (capture && !s->interactive) {
            status = RunProgram() != 0 || s->ended_by_error ? 1 : 0;
          }
        }
        if (!capture || s->interactive) {
          ReadEvalLoop(s->console_in.stream, -1, s->interactive || Option('p'));
        }
      }
    } catch (const bi_stmt_exit&) {
      status = 1;
    }
    if (result) {
      *result = s->stop_value;
      s->stop_value = bi_value{};
    }
    if (s->capture_file) {
      // Pushes buffered output through CaptureWrite first; a failed write would otherwise not yet
      // show in capture_error.
      fflush(s->capture_file);
      if (s->capture_error) {
        // The output the caller would read is incomplete: the run counts as failed, and says why.
        status = 1;
        if (output_text) {
          snprintf(output_text, kOutputTextSize, "Cannot write the script's output: %s", strerror(s->capture_error));
        }
      } else if (output_text) {
        CapturedText(s->capture_file, output_text);
      }
    }
  }

  SessionEnd(s);
  // Closed only after SessionEnd, since console_out uses this stream and freeing variables can
  // still report errors.
  if (s->capture_file) {
    fclose(s->capture_file);
    unlink(capture_name);
  }
  // Freed after the stream is closed, because the sink points to this state and CaptureWrite may
  // store an error in it.
  Free(s);
  BIC = previous;
  g_current_app = previous_app;
  return status;
}

int32_t bi_run_file(void* owner, const char* script_path, FILE* in, FILE* out, bi_value* result) {
  using namespace bi;
  if (result) *result = bi_value{};
  bi_state* previous = BIC;
  void* previous_app = g_current_app;
  bi_state* s = SessionBegin(owner, 0, nullptr);
  if (!s) return 1;
  BIC = s;
  g_current_app = owner;
  s->console_in = Channel(in);
  s->console_out = Channel(out);
  // Starts as failed, so a failed table allocation or load needs no branch of its own.
  int32_t status = 1;
  try {
    if (AllocFastTab() == 0) {
      PrepareRun(0);
      if (LoadFile(script_path, 0, 0, true)) status = RunProgram() != 0 || s->ended_by_error ? 1 : 0;
    }
  } catch (const bi_stmt_exit&) {
    status = 1;
  }
  // Comes before the flush, so that anything it writes is flushed too.
  EndLine(&s->console_out);
  if (out) fflush(out);
  if (result) {
    *result = s->stop_value;
    s->stop_value = bi_value{};
  }
  SessionEnd(s);
  Free(s);
  BIC = previous;
  g_current_app = previous_app;
  return status;
}
