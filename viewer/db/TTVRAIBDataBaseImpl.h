#pragma once
// The database object of scripts: its own connection, transaction and query
// (platform/db), no engine object. Binary BLOB fields go to the main
// window's blob store and come back as URLs.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/com/DispatchTable.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "viewer/auto/AutoObject.h"
#include "viewer/auto/VelmoraGuids.h"

namespace velmora {

struct ITVRAIBDataBase : com::IDispatch {
  static constexpr com::IID kIID = guids::IID_ITVRAIBDataBase;
  virtual com::HRESULT Connect(const com::Bstr& DBName, const std::string& Params, com::VariantBool* Result) = 0;
  virtual com::HRESULT Disconnect() = 0;
  virtual com::HRESULT SQL(const com::Bstr& Query, com::VariantBool* Result) = 0;
  virtual com::HRESULT get_RecordCount(int32_t* Value) = 0;
  virtual com::HRESULT get_RecNo(int32_t* Value) = 0;
  virtual com::HRESULT put_RecNo(int32_t Value) = 0;
  virtual com::HRESULT FieldByName(const com::Bstr& FieldName, int32_t Blob, com::Bstr* Result) = 0;
  virtual com::HRESULT GetHTMLRows(int32_t StartRow, int32_t EndRow, int32_t Mode, com::Bstr* Result) = 0;
  virtual com::HRESULT UseImages() = 0;
};

class TTVRAIBDataBaseImpl final : public AutoObject<TTVRAIBDataBaseImpl, ITVRAIBDataBase> {
 public:
  static constexpr com::CLSID kCLSID = guids::CLSID_TVRAIBDataBase;
  explicit TTVRAIBDataBaseImpl(com::IUnknown* outer = nullptr);
  ~TTVRAIBDataBaseImpl() override;
  static const com::DispatchTable<TTVRAIBDataBaseImpl>& table();

  com::HRESULT Connect(const com::Bstr& DBName, const std::string& Params, com::VariantBool* Result) override;
  com::HRESULT Disconnect() override;
  com::HRESULT SQL(const com::Bstr& Query, com::VariantBool* Result) override;
  com::HRESULT get_RecordCount(int32_t* Value) override;
  com::HRESULT get_RecNo(int32_t* Value) override;
  com::HRESULT put_RecNo(int32_t Value) override;
  com::HRESULT FieldByName(const com::Bstr& FieldName, int32_t Blob, com::Bstr* Result) override;
  com::HRESULT GetHTMLRows(int32_t StartRow, int32_t EndRow, int32_t Mode, com::Bstr* Result) override;
  com::HRESULT UseImages() override { return com::S_OK; }

  // Why the last Connect or SQL answered false ("" after a success); the
  // object shows no message box, the viewer writes it to its log.
  const std::string& LastError() const { return lastError_; }
  // Bound on the bytes of one BLOB field value.
  void SetBlobLimit(size_t bytes) {
    if (query_) query_->SetBlobLimit(bytes);
  }

 private:
  bool ready() const { return db_ && query_ && db_->Connected() && query_->IsOpen(); }
  void fail(const char* member, const std::exception& e);

  std::unique_ptr<db::Database> db_;
  std::unique_ptr<db::Query> query_;
  std::string lastError_;
};

// Markup characters of a value as entities, so a field cannot add elements
// to the form that shows it.
void AppendHtmlEscaped(std::u16string& out, const std::u16string& value);

com::HRESULT CreateIBDataBase(com::IUnknown* outer, const com::IID& iid, void** out);

}  // namespace velmora
