// Small text and path helpers shared by the file manager's source files.
#pragma once

#include <string>
#include <vector>

#include "toolkit/choosers/file_dialog.h"

namespace rt {
class Object;
class OrdCltn;
}  // namespace rt

namespace fmgr {

using fdlg::dirPart;
using fdlg::exists;
using fdlg::isDirectory;
using fdlg::joinPath;
using fdlg::namePart;

// The path with links and dots resolved; empty when it names nothing.
std::string canonical(const std::string& path);

// The text of a string object; empty for anything else.
std::string textOf(rt::Object* o);

// A new collection of string objects, one for each text; freeTexts frees it and them.
rt::OrdCltn* texts(const std::vector<std::string>& v);
void freeTexts(rt::OrdCltn* c);

// A name typed or picked in a chooser names a file of the chooser's directory, never another place.
bool plainName(const std::string& name);

// What could not be done to which file where, and why: the verb, the type's name, the file's name,
// "to", "from" or "in", the directory and the reason.
inline constexpr const char* kUnableFormat = " Unable to %s %s file \n     %s \n %s directory \n     %s \n%s";

}  // namespace fmgr
