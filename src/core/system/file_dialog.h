// The system's open and save file dialog, shown through a replaceable presenter (the toolkit's
// dialog in the program, a scripted one in tests; headless it is always cancelled).
#pragma once
#include <cstddef>

constexpr size_t kFileDialogTitle = 64;
constexpr size_t kFileDialogFilter = 512;
constexpr size_t kFileDialogPath = 4096;

// What the dialog is asked to show: filter strings as (description, pattern) pairs of
// zero-terminated texts, ended by an empty text.
struct u_file_dialog_request {
  void* owner;                        // null: the active window
  bool open;                          // open dialog, else save dialog
  char title[kFileDialogTitle];
  char file_name[kFileDialogPath];    // the initial file name
  char filter[kFileDialogFilter];
  char default_ext[4];                // without the dot; empty for none
};

// Shows the dialog; 1 and the chosen path in chosen (size bytes), or 0 when cancelled.
using u_file_dialog_fn = int (*)(const u_file_dialog_request* request, char* chosen, size_t size);
extern u_file_dialog_fn u_file_dialog_presenter;

// Builds the request from the caller's arguments and shows it. The title (at most 63 characters)
// names the kind: beginning with "O" or "o" the open dialog, else the save dialog. The initial
// name is file_name, emptied when its second character is a colon, else cut at its second dot
// after any leading "./" or "../". A filter beginning with "$" or "!" holds its strings separated
// by that character; any other filter text becomes the pair "File Type (%s)" and the text; no
// filter gives the pair "Text Files (*.TXT)" and "*.TXT". The default extension is up to three
// characters after the first dot of the first pattern, stopping at ")". On success the chosen
// path is copied into file_name (at most size - 1 characters) and the answer is 1, else 0.
int u_file_dialog(void* owner, const char* title, char* file_name, size_t size,
                  const char* filter);

// The request u_file_dialog would show, for callers that present it themselves.
void u_file_dialog_build(void* owner, const char* title, const char* file_name, const char* filter,
                         u_file_dialog_request* request);
