// The remote-access server mode of an application: the configuration "traserver.cfg", the
// server's titles in the served window, and the mode's run on the GUI thread with the server's
// loop on the background thread. The protocol and its transport are platform/ras.
#pragma once
#include <cstdio>
#include <string>

#include "platform/ras/ras_server.h"

class App;
namespace rt {
class Object;
}

// Reads the configuration from an open file into config and the record's fields; each value
// taken is logged. The key's value follows it after blanks and at most one "=" ("READ TIMEOUT
// 60", "READ TIMEOUT=60" and "READ TIMEOUT = 60" are all 60); numbers are strict decimals, and a
// value that is not one leaves the setting as it was.
void tra_parse_config(std::FILE* file, ras_config* config);
// Finds and reads "traserver.cfg" (the current directory, then the configuration directory): 1
// when found and read, else 0 with the error text.
int tra_read_config(ras_config* config, std::string* error);

// The state's title text as the served window shows it, marked while the instrument sleeps.
std::string tra_title_text(int state, const char* machine, bool asleep);
// Stores the state and, with a window, shows its text there.
void remoteAccessSetTitle(int state, rt::Object* window);

// The window no longer shows the remote-access texts (its title is the application's again).
void tra_clear_client_display(rt::Object* window);
// The client's message mode 1..4: modes 2 and 4 clear the window's remote-access texts and keep
// informational messages from the local user (noticesOff); modes 1 and 3 show the texts, with the
// server's state again when they were cleared.
void tra_message_mode(int mode, rt::Object* window);

// How the local user may resume a suspended server: the client's permission (0 none, 1 when the
// user confirms, 2 without asking) counts only while the client is connected; without one the
// user is asked.
enum class TraResume { Ask, Resume, Deny };
TraResume tra_resume_decision(int permission, bool clientConnected);

// On resume: the application the client window shows when it is another than app (which then
// has its position reports and joystick back), else app.
App* tra_select_client_app(App* app);
// Sends the connected client a status report (2 when a white-light analysis starts): 0, or 2 with
// "Invalid Handle" when no client is connected, 4 when the link failed; errorText (512 bytes, or
// null) receives the refusal's text.
int tra_send_status_report(int number, char* errorText);
// Deletes the server's work files (the single-command script, the outputs) where they live.
void tra_delete_work_files();
// The program's remote-access services: the status report, the server's end at the program's
// exit and the work files' deletion. Start-up installs them.
void install_remote_access_services();

// The mode on the GUI thread: 0 (suspended or the last result), 1136, 1137 or 1038.
int tra_run_server_mode(App* app);
bool tra_server_serving();
bool tra_client_connected();
bool tra_suspended();
