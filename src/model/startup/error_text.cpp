/*
 * Turns a library error number into user text by two table lookups, error to message number and
 * message number to text, and logs the error's own name when the message is one of the two general
 * ones. System errors take a separate path through the file manager's class. The editor path and
 * the version record are process-wide state; openInTextEditor can prefer a configured editor only
 * after initTextEditorPath has run.
 */
#include "model/startup/error_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/fs/dir_util.h"
#include "core/hooks.h"
#include "core/plot_errors.h"
#include "core/system/spawn.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/owners.h"

#ifndef TS_VERSION_MAJOR
// Only the major number is tested, so a build defines all three numbers or none.
#define TS_VERSION_MAJOR 0
#define TS_VERSION_MINOR 0
#define TS_VERSION_BUG 0
#endif
#ifndef TS_VERSION_BRANCH
#define TS_VERSION_BRANCH ""
#endif

namespace {

struct MessageRow {
  int number;
  const char* text;
};
const MessageRow kMessages[] = {
#define TS_MSG(n, text) {n, text},
#include "model/startup/message_table.inc"
#undef TS_MSG
};

struct ErrorMessagePair {
  int err;
  int message;
};
const ErrorMessagePair kErrorMessages[] = {
#define TS_ERRMSG(err, message) {err, message},
#include "model/startup/error_message_table.inc"
#undef TS_ERRMSG
};

bool isLibraryError(int err) { return err >= 1 && err <= 462; }

}  // namespace

char textEditorPath[260] = "";
programVersionT programVersion = {0, 0, 0, nullptr};

// A number that no row carries gives " " rather than null.
const char* messageText(int number) {
  if (number > kMessageCount) number = kMessageCount;
  for (const MessageRow& r : kMessages)
    if (r.number == number) return r.text;
  return " ";
}

// The first row for the error wins; an error without a row keeps 614 and is logged too.
int errorNumToMessage(int err) {
  int message = kMsgInternalError;
  for (const ErrorMessagePair& p : kErrorMessages)
    if (p.err == err) {
      message = p.message;
      break;
    }
  if (message == kMsgInternalError || message == kMsgHardwareProblem) {
    tb_printf("%s\n", messageText(message));
    if (isLibraryError(err)) tb_printf("Tidebase: %s\n", tb_err_name(err));
    else if (is_plot_error(err)) tb_printf("Tidegraph: %s\n", plot_error_name(err));
    else tb_printf("Invalid Tidebase or Tidegraph error number: %d\n", err);
  }
  return message;
}

// The lookup logs 614 and 570, but only 614 puts the error's name into the text. The next call on
// the same thread overwrites the buffer, and text beyond 1007 characters is cut.
const char* errorNumToText(int err) {
  thread_local char buffer[1008];
  int message = errorNumToMessage(err);
  const char* text = messageText(message);
  if (message != kMsgInternalError) std::snprintf(buffer, sizeof buffer, "%s", text);
  else if (isLibraryError(err)) std::snprintf(buffer, sizeof buffer, "%s\n Tidebase: %s ", text, tb_err_name(err));
  else if (is_plot_error(err)) std::snprintf(buffer, sizeof buffer, "%s\n Tidegraph: %s ", text, plot_error_name(err));
  else std::snprintf(buffer, sizeof buffer, "%s\n Invalid Tidebase or Tidegraph error number: %d ", text, err);
  return buffer;
}

std::string file_error_text(int err) {
  if (const rt::Class* files = rt::class_named("FileManager"); files && files->respondsTo(rt::sel<"sysErrorMsg:">)) {
    // The owner releases the returned object when this block ends; the text is copied into the
    // std::string before that.
    rt::Owned<rt::Object> said(files->perform(rt::sel<"sysErrorMsg:">, err).obj());
    if (said && said->isKindOf(rt::CharString::staticClass()))
      if (const char* t = static_cast<rt::CharString*>(said.get())->str(); t && *t) return t;
  }
  return std::strerror(err);
}

void initTextEditorPath() {
  // Cleared first, so that each early return below leaves no configured editor and
  // openInTextEditor goes on to the environment.
  textEditorPath[0] = 0;
  int found = 0;
  char ini[kIniPathBytes];
  if (tb_get_tessaray_ini_file_path(&found, 0, ini) != 0 || !found) return;
  char value[260];
  if (!u_read_ini_value(ini, "TextEditor", "Path", 1, value, sizeof value)) return;
  if (!u_file_status(value)) {
    tb_printf("Invalid text editor path: %s\n", value);
    return;
  }
  std::snprintf(textEditorPath, sizeof textEditorPath, "%s", value);
  tb_printf("Text editor path: %s\n", textEditorPath);
}

// The first choice that is set decides: its failure is logged and returned, and no later one is
// tried. With $VISUAL empty and $EDITOR "vi", argv is {"vi", path} and xdg-open is not reached.
int openInTextEditor(const char* path) {
  if (!path) return ERR_INVALID_PARAM;
  // A program that ends at once with a failure (a missing editor, a launcher that knows no viewer
  // for the file) did not open it; one that runs on is taken to show it.
  constexpr int kWatchMs = 1500;
  if (textEditorPath[0]) {
    const char* argv[] = {textEditorPath, path, nullptr};
    int err = u_spawn_watched(argv, kWatchMs);
    if (err) tb_printf("Cannot start the text editor %s: %d\n", textEditorPath, err);
    return err;
  }
  // Then the user's editor of the environment, a program name started with the file as its one
  // argument (never through a shell).
  for (const char* var : {"VISUAL", "EDITOR"}) {
    const char* editor = std::getenv(var);
    if (!editor || !*editor) continue;
    const char* argv[] = {editor, path, nullptr};
    int err = u_spawn_watched(argv, kWatchMs);
    if (err) tb_printf("Cannot start the text editor %s of $%s: %d\n", editor, var, err);
    return err;
  }
  // Else the file opens in the desktop's application for its type.
  const char* argv[] = {"xdg-open", path, nullptr};
  int err = u_spawn_watched(argv, kWatchMs);
  if (err) tb_printf("Cannot start xdg-open for %s: %d\n", path, err);
  return err;
}

bool readProgramVersion() {
  programVersion.major = TS_VERSION_MAJOR;
  programVersion.minor = TS_VERSION_MINOR;
  programVersion.bug = TS_VERSION_BUG;
  // A repeated call frees the earlier copy, so a branch pointer kept from before is no longer
  // valid.
  std::free(programVersion.branch);
  programVersion.branch = strdup(TS_VERSION_BRANCH);
  return programVersion.branch != nullptr;
}
