/*
 * Declares the root automation object, from which a client opens a file and walks to pages,
 * libraries and parameters. Property and method calls go to the wrapped TMapDocument through the
 * inherited helpers. Beside that, the class carries a connection point container, which queryExtra
 * offers to clients that ask for event support.
 */
#pragma once
// The document object: the top of the object model on a TMapDocument.
#include "ActiveX/objects/TVRCommonImpl.h"
#include "ActiveX/server/Guids.h"
#include "model/file/Document.h"
#include "platform/com/ConnectionPoint.h"

namespace tvrx {

// Declaration order is the vtable order, so members must keep their positions. File names are
// passed by value, which leaves the callee with its own copy.
struct ITVRDocument : com::IDispatch {
  static constexpr com::IID kIID = guids::IID_ITVRDocument;
  virtual com::HRESULT _initialize_(int32_t MapDocument) = 0;
  virtual com::HRESULT put_Compas(com::VariantBool Value) = 0;
  virtual com::HRESULT put_ContrastObjects(com::VariantBool Value) = 0;
  virtual com::HRESULT Open(std::string FileName) = 0;
  virtual com::HRESULT Save(std::string FileName) = 0;
  virtual com::HRESULT get_Params(com::ComPtr<com::IDispatch>* Value) = 0;
  virtual com::HRESULT get_CommMarks(com::ComPtr<com::IDispatch>* Value) = 0;
  virtual com::HRESULT get_MapMarks(com::ComPtr<com::IDispatch>* Value) = 0;
  virtual com::HRESULT get_CommCollections(com::ComPtr<com::IDispatch>* Value) = 0;
  virtual com::HRESULT get_Pages(com::ComPtr<com::IDispatch>* Value) = 0;
  // The live handle of the document's script data (resolve with
  // live::resolve<TMapScriptData>); 0 when the document is gone.
  virtual com::HRESULT get_ScriptData(int32_t* Value) = 0;
};

class TTVRDocumentImpl final : public ModelWrapper<TTVRDocumentImpl, ITVRDocument, TMapDocument> {
 public:
  static constexpr com::CLSID kCLSID = guids::CLSID_TVRDocument;
  // points_ is given the object's identity, which is usable here because the ModelWrapper base is
  // constructed before any member.
  explicit TTVRDocumentImpl(com::IUnknown* outer = nullptr) : ModelWrapper(outer), points_(this->identity()) {
    points_.add(guids::DIID_ITVRDocumentEvents);  // has no members, never fired
  }
  static const com::DispatchTable<TTVRDocumentImpl>& table();
  void* queryExtra(const com::IID& iid) {
    // The cast to the exact interface must come before the conversion to void*, since the receiver
    // gets no type with which to adjust the pointer later.
    if (iid == com::IConnectionPointContainer::kIID) return static_cast<com::IConnectionPointContainer*>(&points_);
    // Null means that this class adds no such interface.
    return nullptr;
  }

  com::HRESULT put_Compas(com::VariantBool v) override;
  com::HRESULT put_ContrastObjects(com::VariantBool v) override;
  com::HRESULT Open(std::string FileName) override;
  com::HRESULT Save(std::string FileName) override;
  com::HRESULT get_Params(com::ComPtr<com::IDispatch>* v) override;
  com::HRESULT get_CommMarks(com::ComPtr<com::IDispatch>* v) override;
  com::HRESULT get_MapMarks(com::ComPtr<com::IDispatch>* v) override;
  com::HRESULT get_CommCollections(com::ComPtr<com::IDispatch>* v) override;
  com::HRESULT get_Pages(com::ComPtr<com::IDispatch>* v) override;
  com::HRESULT get_ScriptData(int32_t* v) override;

 private:
  // Held by value, so it lives exactly as long as the document object; pointers from queryExtra
  // point inside this object.
  com::ConnectionPointContainer points_;
};

}  // namespace tvrx
