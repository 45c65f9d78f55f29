// The base of every window and item configuration: the saved part of the user's window
// arrangement. A configuration names its client cell by a path of idents from "APP", so a saved
// arrangement finds its cells again in a freshly built application; while engaged it holds the
// client and is one of its dependents. Configurations form a tree of one back configuration and an
// ordered list of front configurations (first backmost), with a packed origin and extent.
#pragma once
#include <cstdint>

#include "runtime/char_string.h"
#include "runtime/object.h"
#include "runtime/ord_cltn.h"

class Config : public rt::Object {
  TS_OBJECT(Config)
 public:
  static constexpr uint32_t kUnset = 0x7FFF7FFF;

  Config() = default;
  Config(const Config&) = default;

  // Class "createInterfaceFor:masterConfig:".
  static Config* createInterfaceFor(const rt::Class* cls, rt::Object* cell, Config* master);
  // What a kind sets in a configuration just made for its cell (client and master are set): the
  // late-bound part of creation, so every way of making one gives the kind's defaults.
  virtual Config* initInterface() { return this; }

  // ---- client
  Config* masterConfig(Config* master);
  Config* masterConfig() const { return masterConfig_; }
  Config* client(rt::Object* cell);
  rt::Object* client() const { return client_; }
  Config* clientPathNameSTR(const char* text);
  const char* clientPathNameSTR() const { return clientPathName_ ? clientPathName_->str() : nullptr; }
  rt::CharString* clientPathName() const { return clientPathName_; }
  int32_t lookupClients();
  virtual int32_t engageClients() { return lookupClients(); }
  virtual int32_t engageClientsAll();
  virtual Config* disengageClients();
  Config* disengageClientsAll();
  virtual Config* takeOwnershipOfClients() { return this; }
  Config* takeOwnershipOfClientsAll();
  virtual Config* activate();
  virtual Config* deactivate();
  virtual Config* activateAll();
  virtual Config* deactivateAll();
  int32_t active() const { return active_; }
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;

  // ---- views
  virtual const rt::Class* viewClass();
  rt::Object* view();
  Config* config() { return this; }

  // ---- tree and geometry
  virtual Config* backConfig(Config* back);
  Config* backConfig() const { return backConfig_; }
  rt::OrdCltn* frontConfigs() const { return frontConfigs_; }
  Config* addFrontConfig(Config* front);
  Config* attachTo(Config* back);
  Config* removeFrontConfig(Config* front);
  Config* removeFromBackConfig();
  Config* moveToFront();
  Config* moveToBack();
  Config* moveToBackLayerOffset(int32_t n);
  Config* origin(uint32_t pt);
  uint32_t origin() const { return origin_; }
  Config* extent(uint32_t pt);
  uint32_t extent() const { return extent_; }
  Config* moveBy(uint32_t delta);
  int32_t originCompare(Config* other) const;
  Config* addToCltnConfigsOfKind(rt::OrdCltn* list, const rt::Class* cls);
  Config* sharedWhenAttached(int32_t flag);

  // ---- maintenance and lifetime
  Config* patchConfigsAll();
  bool sharable() const override { return true; }
  rt::Object* fileOutFor(rt::AsciiFiler* filer) override;
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;
  void disownLinks() override;
  const char* checkArchived() override;
  rt::Object* copy() override;
  Config* deleteConfig();
  Config* freeFrontConfigs();
  void terminate() override;

 private:
  Config* masterConfig_ = nullptr;
  rt::Object* client_ = nullptr;
  rt::CharString* clientPathName_ = nullptr;
  Config* backConfig_ = nullptr;
  rt::OrdCltn* frontConfigs_ = nullptr;
  uint32_t origin_ = kUnset;
  uint32_t extent_ = kUnset;
  int32_t sharedWhenAttached_ = 0;
  int32_t active_ = 1;
  // A custom cell read with the configuration stands alone, outside any application's tree: the
  // configuration keeps the reader's share of it and lets it go in terminate.
  bool ownsClient_ = false;
};
