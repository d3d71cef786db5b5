/*
 * Runs one statement and keeps its result as raw copies of a single fetch buffer. Open prepares
 * the statement, lays out that buffer from the column descriptions and points the client library's
 * descriptors into it. Each fetch overwrites the buffer and appends a copy to the cache, and the
 * value readers find their bytes in the current copy by the offsets kept in the field list. Rows
 * are fetched only as far as a move or a count needs them. Database::Commit and Rollback close the
 * queries attached to the connection, which drops their cached rows too.
 */
#include "platform/db/Query.h"

#include <ibase.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/db/Charset.h"
#include "platform/db/Database.h"
#include "platform/db/Error.h"
#include "platform/db/Status.h"

namespace db {

bool Field::isBlob() const { return type == SQL_BLOB; }
bool Field::isBinaryBlob() const { return type == SQL_BLOB && subType != isc_blob_text; }

namespace {

// The memory comes from calloc, so it must go back through free and not delete.
struct FreeSqlda {
  void operator()(XSQLDA* p) const { std::free(p); }
};
using SqldaPtr = std::unique_ptr<XSQLDA, FreeSqlda>;

// An XSQLDA ends in an array of n column slots. sqln tells the library how many there are; it
// reports the number it needs in sqld.
SqldaPtr makeSqlda(int n) {
  if (n < 1) n = 1;
  auto* p = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n)));
  if (!p) throw std::bad_alloc();
  p->version = SQLDA_VERSION1;
  p->sqln = static_cast<ISC_SHORT>(n);
  return SqldaPtr(p);
}

// The reply is the item byte, a two-byte length and the value. An unexpected reply gives 0, which
// Open runs as a statement without rows.
int statementType(ISC_STATUS* st, isc_stmt_handle* stmt) {
  const char items[] = {isc_info_sql_stmt_type};
  char buf[16] = {};
  if (isc_dsql_sql_info(st, stmt, sizeof items, items, sizeof buf, buf)) Check(st, "Cannot describe the statement");
  if (buf[0] != isc_info_sql_stmt_type) return 0;
  short len = static_cast<short>(isc_vax_integer(buf + 1, 2));
  if (len < 1 || len > 4) return 0;
  return static_cast<int>(isc_vax_integer(buf + 3, len));
}

// Upper case of ASCII and Cyrillic letters, for field names.
char16_t fold(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if (c >= 0x0430 && c <= 0x044F) return static_cast<char16_t>(c - 0x20);
  // This block sits 0x50 above its capitals, not 0x20: U+0451 folds to U+0401.
  if (c >= 0x0450 && c <= 0x045F) return static_cast<char16_t>(c - 0x50);
  return c;
}

}  // namespace

struct Query::Impl {
  isc_stmt_handle stmt = 0;
  SqldaPtr out;
  std::string buffer;  // the fetch area every XSQLVAR points into
};

// Keeps a reference to the connection and registers with it, so the Database must outlive the
// query.
Query::Query(Database& db) : db_(db), impl_(std::make_unique<Impl>()) { db_.attach(this); }

Query::~Query() {
  Close();
  db_.detach(this);
}

// May be called repeatedly, and on a half-opened query, as Open does when it fails. The handle is
// zeroed whatever the drop returns, so it is not dropped twice.
void Query::Close() noexcept {
  if (impl_->stmt) {
    ISC_STATUS_ARRAY st{};
    isc_dsql_free_statement(st, &impl_->stmt, DSQL_drop);
    impl_->stmt = 0;
  }
  impl_->out.reset();
  impl_->buffer.clear();
  fields_.clear();
  rows_.clear();
  rows_.shrink_to_fit();
  open_ = false;
  cursor_ = false;
  current_ = 0;
}

void Query::Open(std::u16string_view sql) {
  Close();
  if (!db_.Connected()) throw Error("The database is not connected");
  std::string text = EncodeText(sql, db_.Charset());
  if (text.empty()) throw Error("Empty statement");
  // The length is passed to the prepare as an unsigned short.
  if (text.size() > 65535) throw Error("The statement is too long");
  db_.StartTransaction();
  try {
    ISC_STATUS_ARRAY st{};
    if (isc_dsql_allocate_statement(st, db_.handlePtr(), &impl_->stmt)) Check(st, "Cannot prepare the statement");
    impl_->out = makeSqlda(16);
    if (isc_dsql_prepare(st, db_.transactionPtr(), &impl_->stmt, static_cast<unsigned short>(text.size()), text.data(),
                         SQL_DIALECT_V6, impl_->out.get()))
      Check(st, "Cannot prepare the statement");
    // With 40 columns, sqld is 40 against 16 slots, so a larger area is made and described again.
    if (impl_->out->sqld > impl_->out->sqln) {
      impl_->out = makeSqlda(impl_->out->sqld);
      if (isc_dsql_describe(st, &impl_->stmt, SQL_DIALECT_V6, impl_->out.get())) Check(st, "Cannot describe the result");
    }
    // One slot is enough because only the count in sqld is read.
    SqldaPtr in = makeSqlda(1);
    if (isc_dsql_describe_bind(st, &impl_->stmt, SQL_DIALECT_V6, in.get())) Check(st, "Cannot describe the statement");
    if (in->sqld > 0) throw Error("The statement has parameters; put the values into its text");
    int type = statementType(st, &impl_->stmt);

    // One fetch area; a cached row is a copy of it.
    XSQLDA* out = impl_->out.get();
    size_t size = 0;
    auto align = [&](size_t a) { size = (size + a - 1) / a * a; };
    fields_.resize(static_cast<size_t>(out->sqld));
    const int nameCharset = db_.Charset() == kCsNone ? kCsUtf8 : db_.Charset();
    for (int i = 0; i < out->sqld; ++i) {
      XSQLVAR& v = out->sqlvar[i];
      Field& f = fields_[static_cast<size_t>(i)];
      // The lowest bit marks a nullable column; it is cleared so that the type compares equal to
      // the SQL_ constants.
      f.type = v.sqltype & ~1;
      f.name = DecodeText(std::string_view(v.aliasname, static_cast<size_t>(std::max<short>(0, v.aliasname_length))),
                          nameCharset);
      f.scale = v.sqlscale;
      if (f.type == SQL_BLOB) {
        f.subType = v.sqlsubtype;
        f.charset = v.sqlscale & 0xFF;  // a BLOB carries its character set here
        f.scale = 0;
      } else if (f.type == SQL_TEXT || f.type == SQL_VARYING) {
        // The low byte is the character set; the collation above it is masked off.
        f.charset = v.sqlsubtype & 0xFF;
      }
      // sqllen of a VARYING leaves out its two-byte length prefix.
      f.length = v.sqllen + (f.type == SQL_VARYING ? 2 : 0);
      // Values start on 8 bytes and null flags on 2. An INTEGER followed by a VARCHAR of 5 bytes
      // gives offset 0 and flag 4, then offset 8, length 7 and flag 16, for a size of 18.
      align(8);
      f.offset = size;
      size += static_cast<size_t>(f.length);
      align(2);
      f.nullAt = size;
      size += sizeof(short);
    }
    // Sized once, after the whole layout is known: the descriptors set below hold pointers into
    // this buffer, so it must not be resized while the statement is in use.
    impl_->buffer.assign(size, '\0');
    for (int i = 0; i < out->sqld; ++i) {
      XSQLVAR& v = out->sqlvar[i];
      const Field& f = fields_[static_cast<size_t>(i)];
      v.sqldata = impl_->buffer.data() + f.offset;
      v.sqlind = reinterpret_cast<short*>(impl_->buffer.data() + f.nullAt);
      v.sqltype = static_cast<short>(v.sqltype | 1);  // always ask for the null flag
    }

    if (type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd) {
      if (isc_dsql_execute(st, db_.transactionPtr(), &impl_->stmt, SQL_DIALECT_V6, nullptr))
        Check(st, "Cannot run the statement");
      cursor_ = true;
      open_ = true;
      fetchTo(1);
    } else if (type == isc_info_sql_stmt_exec_procedure && out->sqld > 0) {
      // The single result row is written straight into the buffer. No cursor is opened, so cursor_
      // stays false and nothing more is fetched.
      if (isc_dsql_execute2(st, db_.transactionPtr(), &impl_->stmt, SQL_DIALECT_V6, nullptr, out))
        Check(st, "Cannot run the statement");
      rows_.push_back(impl_->buffer);
      open_ = true;
    } else {
      // Updates, DDL, COMMIT and ROLLBACK run here; a COMMIT or ROLLBACK ends
      // the connection's transaction, and the next statement starts one.
      if (isc_dsql_execute(st, db_.transactionPtr(), &impl_->stmt, SQL_DIALECT_V6, nullptr))
        Check(st, "Cannot run the statement");
      fields_.clear();
      open_ = true;
    }
    current_ = rows_.empty() ? 0 : 1;
  } catch (...) {
    // Drops whatever was prepared so far; the transaction stays active.
    Close();
    throw;
  }
}

bool Query::fetchOne() {
  if (!cursor_) return false;
  ISC_STATUS_ARRAY st{};
  ISC_STATUS r = isc_dsql_fetch(st, &impl_->stmt, SQL_DIALECT_V6, impl_->out.get());
  // 100 is the library's code for the end of the rows. Clearing cursor_ prevents a fetch past it.
  if (r == 100) {
    cursor_ = false;
    return false;
  }
  if (r != 0) {
    // Cleared before the error is reported, so later calls do not fetch again; rows already cached
    // stay readable.
    cursor_ = false;
    Check(st, "Cannot fetch a row");
    return false;
  }
  rows_.push_back(impl_->buffer);
  return true;
}

void Query::fetchTo(size_t n) {
  while (rows_.size() < n && fetchOne()) {
  }
}

int Query::RecordCount() {
  if (!open_) return 0;
  while (fetchOne()) {
  }
  return static_cast<int>(rows_.size());
}

// With three rows, a request for 10 fetches to the end and lands on row 3.
void Query::SetRecNo(int n) {
  if (!open_) throw Error("The query is not open");
  if (n < 1) n = 1;
  fetchTo(static_cast<size_t>(n));
  if (rows_.empty()) {
    current_ = 0;
    return;
  }
  current_ = std::min<int>(n, static_cast<int>(rows_.size()));
}

// The first of several fields with the same name wins. Comparing lengths first is sound because
// fold maps one unit to one unit.
int Query::FieldIndex(std::u16string_view name) const {
  for (size_t i = 0; i < fields_.size(); ++i) {
    const std::u16string& f = fields_[i].name;
    if (f.size() != name.size()) continue;
    bool same = true;
    for (size_t k = 0; k < f.size() && same; ++k) same = fold(f[k]) == fold(name[k]);
    if (same) return static_cast<int>(i);
  }
  return -1;
}

// Null when there is no current row. The pointer leads into rows_, so it is good only until
// another row is fetched or the query closes.
const std::string* Query::row() const {
  if (!open_ || current_ < 1 || static_cast<size_t>(current_) > rows_.size()) return nullptr;
  return &rows_[static_cast<size_t>(current_ - 1)];
}

// A missing row or an index out of range also counts as null, so Text and BlobBytes need no other
// check before they use the field.
bool Query::IsNull(int field) const {
  const std::string* r = row();
  if (!r || field < 0 || field >= FieldCount()) return true;
  short ind = 0;
  std::memcpy(&ind, r->data() + fields_[static_cast<size_t>(field)].nullAt, sizeof ind);
  return ind < 0;
}

std::u16string Query::Text(int field) {
  if (IsNull(field)) return {};
  const Field& f = fields_[static_cast<size_t>(field)];
  if (f.isBlob()) {
    std::string bytes = BlobBytes(field);
    // Bytes of a binary BLOB carry no character set, so they are decoded as NONE.
    return f.subType == isc_blob_text ? DecodeText(bytes, f.charset) : DecodeText(bytes, kCsNone);
  }
  return FormatValue(f, row()->data() + f.offset);
}

std::string Query::BlobBytes(int field) {
  if (IsNull(field)) return {};
  const Field& f = fields_[static_cast<size_t>(field)];
  if (!f.isBlob()) throw Error("The field is not a BLOB");
  ISC_QUAD id;
  // The row holds only the BLOB's id; its contents are read from the database on each call.
  std::memcpy(&id, row()->data() + f.offset, sizeof id);
  // A COMMIT run as a statement may have ended the transaction since the row was fetched, and
  // opening a BLOB needs one.
  db_.StartTransaction();
  ISC_STATUS_ARRAY st{};
  isc_blob_handle blob = 0;
  if (isc_open_blob2(st, db_.handlePtr(), db_.transactionPtr(), &blob, &id, 0, nullptr)) Check(st, "Cannot read the BLOB");
  std::string out;
  char chunk[32768];
  for (;;) {
    unsigned short got = 0;
    ISC_STATUS r = isc_get_segment(st, &blob, &got, sizeof chunk, chunk);
    // isc_segment is no failure: the segment is longer than the chunk, and the next call continues
    // it.
    if (r != 0 && r != isc_segment) {
      if (r == isc_segstr_eof) break;
      // A second status array keeps the read error in st intact for Check.
      ISC_STATUS_ARRAY st2{};
      isc_close_blob(st2, &blob);
      Check(st, "Cannot read the BLOB");
      break;
    }
    // Tested before appending, so out never grows past the limit; a BLOB of exactly that size
    // still passes.
    if (out.size() + got > blobLimit_) {
      ISC_STATUS_ARRAY st2{};
      isc_close_blob(st2, &blob);
      throw Error("The BLOB is too large");
    }
    out.append(chunk, got);
  }
  isc_close_blob(st, &blob);
  return out;
}

}  // namespace db
