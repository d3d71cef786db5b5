/*
 * Lets scripts connect to a database, run one query at a time and read its rows as text, HTML
 * table rows or blob URLs. Connect opens the connection, SQL opens the query on it, and the row
 * methods work on that query's current record. Database errors in Connect, SQL, FieldByName and
 * GetHTMLRows do not reach the script as failure codes: the method answers false or empty, and the
 * message goes to lastError_ and stderr.
 */
#include "viewer/db/TTVRAIBDataBaseImpl.h"

#include <algorithm>
#include <cstdio>

#include "platform/db/Error.h"
#include "viewer/blobs/ViewerStore.h"
#include "viewer/blobs/store/BlobStore.h"

namespace velmora {

const com::DispatchTable<TTVRAIBDataBaseImpl>& TTVRAIBDataBaseImpl::table() {
  using T = TTVRAIBDataBaseImpl;
  // Built on the first call and shared by all instances. The getter and setter of RecNo share
  // number 5, as they are one property.
  static const auto t = newTable()
                            .method(1, "Connect", &T::Connect, {"DBName", "Params", "Result"})
                            .method(2, "Disconnect", &T::Disconnect)
                            .method(3, "SQL", &T::SQL, {"Query", "Result"})
                            .get(4, "RecordCount", &T::get_RecordCount)
                            .get(5, "RecNo", &T::get_RecNo)
                            .put(5, "RecNo", &T::put_RecNo)
                            .method(6, "FieldByName", &T::FieldByName, {"FieldName", "Blob", "Result"})
                            .method(7, "GetHTMLRows", &T::GetHTMLRows, {"StartRow", "EndRow", "Mode", "Result"})
                            .method(8, "UseImages", &T::UseImages);
  return t;
}

TTVRAIBDataBaseImpl::TTVRAIBDataBaseImpl(com::IUnknown* outer) : AutoObject(outer) {
  // Both objects are built before either member is set, so db_ and query_ are both present or both
  // null; Connect and SQL test only db_ and rely on this. Moving the pointer does not move the
  // database, so the query's reference to it stays valid.
  try {
    auto d = std::make_unique<db::Database>();
    auto q = std::make_unique<db::Query>(*d);
    db_ = std::move(d);
    query_ = std::move(q);
  } catch (...) {
    // Every member takes its path for missing components.
    query_.reset();
    db_.reset();
  }
}

TTVRAIBDataBaseImpl::~TTVRAIBDataBaseImpl() {
  // Release commits what the scripts changed, as Disconnect does.
  if (query_) query_->Close();
  if (db_) db_->Disconnect();
  query_.reset();
}

// FieldByName and GetHTMLRows leave their errors here too; only a successful Connect or SQL clears
// the text.
void TTVRAIBDataBaseImpl::fail(const char* member, const std::exception& e) {
  lastError_ = e.what();
  std::fprintf(stderr, "velmora: database %s: %s\n", member, lastError_.c_str());
}

com::HRESULT TTVRAIBDataBaseImpl::Connect(const com::Bstr& DBName, const std::string& Params, com::VariantBool* Result) {
  if (!Result) return com::E_POINTER;
  *Result = com::VariantBool(false);
  if (!db_) return com::S_OK;
  try {
    // An open query belongs to the previous connection, so it is closed before connecting again,
    // even if the new attempt then fails.
    query_->Close();
    db_->Connect(DBName, Params);
    lastError_.clear();
    *Result = com::VariantBool(true);
  } catch (const std::exception& e) {
    fail("Connect", e);
  }
  return com::S_OK;
}

com::HRESULT TTVRAIBDataBaseImpl::Disconnect() {
  if (!db_ || !db_->Connected()) return com::S_OK;
  query_->Close();
  db_->Disconnect();
  return com::S_OK;
}

com::HRESULT TTVRAIBDataBaseImpl::SQL(const com::Bstr& Query, com::VariantBool* Result) {
  if (!Result) return com::E_POINTER;
  *Result = com::VariantBool(false);
  // Without a connection the answer is false and lastError_ keeps its earlier text.
  if (!db_ || !db_->Connected()) return com::S_OK;
  try {
    query_->Open(Query);
    lastError_.clear();
    *Result = com::VariantBool(true);
  } catch (const std::exception& e) {
    fail("SQL", e);
  }
  return com::S_OK;
}

com::HRESULT TTVRAIBDataBaseImpl::get_RecordCount(int32_t* Value) {
  if (!Value) return com::E_POINTER;
  *Value = 0;
  if (!query_) return com::S_OK;
  // Assigned only once the count is known, so a throw leaves the 0 set above.
  return guard([&] { *Value = query_->RecordCount(); });
}

com::HRESULT TTVRAIBDataBaseImpl::get_RecNo(int32_t* Value) {
  if (!Value) return com::E_POINTER;
  *Value = 0;
  if (!query_) return com::S_OK;
  return guard([&] { *Value = query_->RecNo(); });
}

com::HRESULT TTVRAIBDataBaseImpl::put_RecNo(int32_t Value) {
  if (!query_) return com::S_OK;
  return guard([&] { query_->SetRecNo(Value); });
}

com::HRESULT TTVRAIBDataBaseImpl::FieldByName(const com::Bstr& FieldName, int32_t Blob, com::Bstr* Result) {
  if (!Result) return com::E_POINTER;
  Result->clear();
  if (!ready()) return com::S_OK;
  try {
    int field = query_->FieldIndex(FieldName);
    // An unknown field name or the lack of a current record gives an empty string, not an error.
    if (field < 0 || query_->RecNo() == 0) return com::S_OK;
    if (!query_->FieldAt(field).isBinaryBlob()) {
      *Result = query_->Text(field);
      return com::S_OK;
    }
    TBlobStore* store = ViewerBlobStore();
    // Tested before the field is read, so an index that names no blob, such as -1, costs no BLOB
    // transfer and gives the placeholder.
    if (!store || Blob < 0 || Blob >= store->Count()) {
      *Result = u"[BLOB]";
      return com::S_OK;
    }
    // The bytes first: a failed read adds no empty item.
    std::string bytes = query_->BlobBytes(field);
    // The index is resolved again under the store's lock; an empty URL means no blob was found
    // there. The URL is plain ASCII, so widening it char by char is exact.
    std::string url = store->AddItemAt(Blob, bytes.data(), bytes.size());
    *Result = url.empty() ? std::u16string(u"[BLOB]") : std::u16string(url.begin(), url.end());
  } catch (const std::exception& e) {
    fail("FieldByName", e);
    Result->clear();
  }
  return com::S_OK;
}

// Each source character is handled once, so the ampersand of an inserted entity is not escaped
// again.
void AppendHtmlEscaped(std::u16string& out, const std::u16string& value) {
  for (char16_t c : value) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      case u'\'': out += u"&#39;"; break;
      default: out += c;
    }
  }
}

com::HRESULT TTVRAIBDataBaseImpl::GetHTMLRows(int32_t StartRow, int32_t EndRow, int32_t Mode, com::Bstr* Result) {
  if (!Result) return com::E_POINTER;
  Result->clear();
  if (!ready() || Mode != 0) return com::S_OK;
  // The loop moves the query's current record, which scripts see as RecNo, so the position is
  // saved here and restored afterwards. Zero means there was no current record to return to.
  const int keep = query_->RecNo();
  try {
    // Existing rows only: a range past the end repeats no row.
    const int64_t first = std::max<int64_t>(StartRow, 1);
    // With 4 records, a request for rows -2 to 10 becomes 1 to 4, and one for 6 to 10 becomes 6 to
    // 4, which runs no loop and gives an empty string.
    const int64_t last = std::min<int64_t>(EndRow, query_->RecordCount());
    std::u16string html;
    const int fields = query_->FieldCount();
    for (int64_t n = first; n <= last; ++n) {
      query_->SetRecNo(static_cast<int>(n));
      html += u"<tr>";
      for (int f = 0; f < fields; ++f) {
        html += u"<td>";
        AppendHtmlEscaped(html, query_->Text(f));
        html += u"</td>";
      }
      html += u"</tr>";
    }
    if (keep > 0) query_->SetRecNo(keep);
    *Result = std::move(html);
  } catch (const std::exception& e) {
    fail("GetHTMLRows", e);
    Result->clear();
    // Moving back can throw as well; that is swallowed so the script still gets an empty result.
    try {
      if (keep > 0 && query_->IsOpen()) query_->SetRecNo(keep);
    } catch (...) {
    }
  }
  return com::S_OK;
}

com::HRESULT CreateIBDataBase(com::IUnknown* outer, const com::IID& iid, void** out) {
  try {
    return com::createObject<TTVRAIBDataBaseImpl>(outer, iid, out);
  } catch (...) {
    // Any exception during creation becomes this code, so none crosses the COM boundary.
    return com::E_OUTOFMEMORY;
  }
}

}  // namespace velmora
