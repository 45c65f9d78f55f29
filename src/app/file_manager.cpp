#include "app/file_manager.h"

#include "model/runtime/char_string.h"
#include "model/runtime/class_def.h"

TS_CLASS(FileManager, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("setup", setup),
         TS_OP("confirmOverwrite:", confirmOverwrite), TS_OP("notify:", notify), TS_OP("verbose:", verbose),
         TS_OP("nextPath:", nextPath), TS_OP("save:for:using:dfltName:dirs:", saveForUsing),
         TS_OP("load:for:using:dfltName:dirs:", loadForUsing));

FileManager* FileManager::setup() {
  confirm_ = notify_ = verbose_ = 0;
  lastMessage_.clear();
  return this;
}
FileManager* FileManager::confirmOverwrite(int32_t flag) {
  confirm_ = flag;
  return this;
}
FileManager* FileManager::notify(int32_t flag) {
  notify_ = flag;
  return this;
}
FileManager* FileManager::verbose(int32_t flag) {
  verbose_ = flag;
  return this;
}
FileManager* FileManager::nextPath(const char* path) {
  next_ = path ? path : "";
  return this;
}

const char* FileManager::defaultName(int32_t type) {
  switch (type) {
    case 2: return "MyData.dat";
    case 15: return "MyData.asc";
    case 16: return "MyData.cvg";
    case 17: return "MyData.sdf";
    case 18: return "MyData.zxg";
    case 20: return "MyData.xyz";
    case 22: return "MyFile.txt";
    default: return "";
  }
}

FileManager* FileManager::run(int32_t type, rt::Object* target, rt::Sel op, rt::Object* dflt) {
  ++calls_;
  lastType_ = type;
  std::string path = next_;
  if (path.empty() && dflt && dflt->isKindOf(rt::CharString::staticClass()))
    path = static_cast<rt::CharString*>(dflt)->str();
  if (path.empty()) path = defaultName(type);
  lastPath_ = path;
  lastMessage_.clear();
  if (!target || !op) return this;
  rt::Value answer = target->perform(op, path.c_str());
  if (auto* m = answer.as<rt::CharString>()) {
    lastMessage_ = m->str();
    m->free();
  }
  return this;
}

FileManager* FileManager::saveForUsing(int32_t type, rt::Object* target, rt::Sel op, rt::Object* dflt, int32_t) {
  return run(type, target, op, dflt);
}

FileManager* FileManager::loadForUsing(int32_t type, rt::Object* target, rt::Sel op, rt::Object* dflt, int32_t) {
  return run(type, target, op, dflt);
}
