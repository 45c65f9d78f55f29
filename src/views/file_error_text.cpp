#include "views/file_error_text.h"

#include <cstring>

#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/owners.h"

// Asked by name: the file manager lives above the views, and a program without it still says why.
std::string file_error_text(int err) {
  if (const rt::Class* files = rt::class_named("FileManager"); files && files->respondsTo(rt::sel<"sysErrorMsg:">)) {
    rt::Owned<rt::Object> said(files->perform(rt::sel<"sysErrorMsg:">, err).obj());
    if (said && said->isKindOf(rt::CharString::staticClass()))
      if (const char* t = static_cast<rt::CharString*>(said.get())->str(); t && *t) return t;
  }
  return std::strerror(err);
}
