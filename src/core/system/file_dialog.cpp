/*
 * Turns a caller's title, file name and filter text into one bounded request and hands it to
 * whichever presenter is installed. u_file_dialog_build can be used alone; u_file_dialog builds,
 * presents and copies the answer back only when the presenter returns non-zero. The default
 * presenter returns 0, so until another is installed a dialog counts as cancelled.
 */
#include "core/system/file_dialog.h"

#include <cstdio>
#include <cstring>

namespace {

int headless_dialog(const u_file_dialog_request*, char*, size_t) { return 0; }

void copy_bounded(char* out, size_t size, const char* text) {
  std::snprintf(out, size, "%s", text ? text : "");
}

// Stores the pair (description, pattern) into the filter buffer; false when it does not fit.
bool put_pair(char* filter, const char* description, const char* pattern) {
  // The 3 counts both terminators and the empty text that ends the list: "File Type" and "*.*"
  // take 9 + 3 + 3 = 15 bytes.
  size_t a = std::strlen(description), b = std::strlen(pattern);
  if (a + b + 3 > kFileDialogFilter) return false;
  std::memcpy(filter, description, a + 1);
  std::memcpy(filter + a + 1, pattern, b + 1);
  filter[a + b + 2] = 0;
  return true;
}

void build_filter(const char* text, u_file_dialog_request* r) {
  std::memset(r->filter, 0, sizeof r->filter);
  if (!text || !*text) {
    put_pair(r->filter, "Text Files (*.TXT)", "*.TXT");
  } else if (text[0] == '$' || text[0] == '!') {
    char sep = text[0];
    size_t n = std::strlen(text + 1);
    // Keeps the last two bytes zero from the memset, so the last string is terminated and the list
    // still ends with an empty text.
    if (n > kFileDialogFilter - 2) n = kFileDialogFilter - 2;
    std::memcpy(r->filter, text + 1, n);
    for (size_t i = 0; i < n; ++i)
      if (r->filter[i] == sep) r->filter[i] = 0;
  } else {
    char description[kFileDialogFilter];
    std::snprintf(description, sizeof description, "File Type (%s)", text);
    if (!put_pair(r->filter, description, text)) put_pair(r->filter, "File Type", "*.*");
  }
  // The first pattern is the second string of the list.
  const char* pattern = r->filter + std::strlen(r->filter) + 1;
  // At most three characters are taken, so "*.html" gives "htm"; a pattern without a dot gives an
  // empty extension.
  const char* dot = std::strchr(pattern, '.');
  size_t n = 0;
  if (dot)
    for (const char* p = dot + 1; *p && *p != ')' && n < 3; ++p) r->default_ext[n++] = *p;
  r->default_ext[n] = 0;
}

void build_file_name(const char* name, u_file_dialog_request* r) {
  copy_bounded(r->file_name, sizeof r->file_name, name);
  char* f = r->file_name;
  if (f[0] && f[1] == ':') {
    f[0] = 0;
    return;
  }
  char* p = f;
  for (;;) {
    if (p[0] == '.' && (p[1] == '/' || p[1] == '\\'))
      p += 2;
    else if (p[0] == '.' && p[1] == '.' && (p[2] == '/' || p[2] == '\\'))
      p += 3;
    else
      break;
  }
  // p has passed the leading steps, so their dots are not counted, yet they stay in the name:
  // "../map.v1.txt" becomes "../map.v1".
  int dots = 0;
  for (; *p; ++p)
    if (*p == '.' && ++dots == 2) {
      *p = 0;
      break;
    }
}

}  // namespace

u_file_dialog_fn u_file_dialog_presenter = headless_dialog;

void u_file_dialog_build(void* owner, const char* title, const char* file_name, const char* filter,
                         u_file_dialog_request* request) {
  u_file_dialog_request& r = *request;
  r.owner = owner;
  copy_bounded(r.title, sizeof r.title, title);
  r.open = r.title[0] == 'O' || r.title[0] == 'o';
  build_file_name(file_name, &r);
  build_filter(filter, &r);
}

int u_file_dialog(void* owner, const char* title, char* file_name, size_t size,
                  const char* filter) {
  static u_file_dialog_request request;  // large; dialogs run on the main thread only
  u_file_dialog_build(owner, title, file_name, filter, &request);
  // A separate buffer keeps file_name unchanged when the dialog is cancelled.
  char chosen[kFileDialogPath] = {0};
  u_file_dialog_fn present = u_file_dialog_presenter ? u_file_dialog_presenter : headless_dialog;
  if (!present(&request, chosen, sizeof chosen)) return 0;
  if (file_name && size) copy_bounded(file_name, size, chosen);
  return 1;
}
