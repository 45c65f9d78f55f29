#include "app/remote/remote_access_record.h"

// Zero, as the program starts: no handle yet reads as closed once the server opens one.
traServerRecord traServerInfo{};
char traLastScriptError[512] = "";
const char* traClientDataDirs = nullptr;
int32_t traClientScriptIsOurs = 0;
