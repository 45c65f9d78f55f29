// A bordered layer that can hand its pointer-button events to another object (its client), and
// that keeps the area enclosing it and its front layers, telling its dependents when that area
// changes (scroll lists, scroll bars and drop items build on it).
#pragma once
#include "toolkit/layers/border_layer.h"

class OpaqueLayer : public BorderLayer {
  TS_OBJECT(OpaqueLayer)
 public:
  OpaqueLayer();
  explicit OpaqueLayer(rt::ArchiveInit a) : BorderLayer(a) {}
  void terminate() override;
  void disownLinks() override;

  rt::Object* getClient() const { return client_; }
  // The client is neither nil nor the layer itself (a caller's contract).
  OpaqueLayer* setClient(rt::Object* client);
  OpaqueLayer* doEventTransfers(int flag);

  // Forwarded to the client as the same name with "From:" and the layer; always handled.
  int leftButtonDown() override;
  int leftButtonUp() override;
  int middleButtonDown() override;
  int middleButtonUp() override;
  int rightButtonDown() override;
  int rightButtonUp() override;
  // The forwarded forms: nothing here, so that one opaque layer can be another's client.
  int leftButtonDownFrom(Layer*) { return 0; }
  int leftButtonUpFrom(Layer*) { return 0; }
  int middleButtonDownFrom(Layer*) { return 0; }
  int middleButtonUpFrom(Layer*) { return 0; }
  int rightButtonDownFrom(Layer*) { return 0; }
  int rightButtonUpFrom(Layer*) { return 0; }

  Quad* contentsArea() const { return contentsArea_; }
  OpaqueLayer* checkContentsArea();
  int contentsAreaChanged() { return 0; }
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;

 protected:
  int32_t contentsNotifyOff_ = 0;

 private:
  int forward(rt::Sel op);

  Quad* contentsArea_ = nullptr;
  rt::Object* client_ = nullptr;
  int32_t doEventTransfers_ = 1;
};
