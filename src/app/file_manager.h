// The program's file manager, as far as the cells use it yet: the options of the next load or
// save, then a path chosen for a file type and handed to an operation of the object that saves or
// loads. Without dialogs the path is the one set with nextPath: (the default name of the type when
// none is set).
#pragma once
#include <cstdint>
#include <string>

#include "model/runtime/object.h"

class FileManager : public rt::Object {
  TS_OBJECT(FileManager)
 public:
  FileManager() = default;
  FileManager(const FileManager&) = delete;

  FileManager* setup();
  FileManager* confirmOverwrite(int32_t flag);
  FileManager* notify(int32_t flag);
  FileManager* verbose(int32_t flag);
  // The path of the next save or load.
  FileManager* nextPath(const char* path);
  // "save:for:using:dfltName:dirs:" and "load:for:using:dfltName:dirs:": sends the operation to the
  // object with the chosen path; the operation answers nil or a message text, kept as lastMessage.
  FileManager* saveForUsing(int32_t type, rt::Object* target, rt::Sel op, rt::Object* defaultName, int32_t dirs);
  FileManager* loadForUsing(int32_t type, rt::Object* target, rt::Sel op, rt::Object* defaultName, int32_t dirs);

  // The default file name of a file type ("" for an unknown type).
  static const char* defaultName(int32_t type);

  const std::string& lastMessage() const { return lastMessage_; }
  const std::string& lastPath() const { return lastPath_; }
  int32_t lastType() const { return lastType_; }
  int32_t calls() const { return calls_; }

 private:
  FileManager* run(int32_t type, rt::Object* target, rt::Sel op, rt::Object* defaultName);
  std::string next_;
  std::string lastMessage_;
  std::string lastPath_;
  int32_t lastType_ = 0;
  int32_t calls_ = 0;
  int32_t confirm_ = 0, notify_ = 0, verbose_ = 0;
};
