/*
 * Exercises the database layer from parameter text and character sets up to live connections and
 * queries. The plain tests need no database, while the fixture tests each get a freshly built one,
 * so rows changed by one are not seen by the next. A Database owns the connection and its
 * transaction, and a Query opened on it supplies the rows, read as text by field index. Queries
 * are declared after their database and so end before it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/db/Charset.h"
#include "platform/db/Error.h"
#include "platform/db/Params.h"
#include "platform/text/Numbers.h"
#include "tests/db/DbTestKit.h"

namespace {

using dbtest::DbTest;

std::u16string u(const char* s) { return db::Utf8ToUtf16(s); }

// Lines may end in "\r\n" or "\n", blank lines are skipped, and names ignore case, surrounding
// spaces and an "isc_dpb_" prefix. Numbers must be complete and in range: "5s", an empty value and
// 99999999999 all fail.
TEST(DbParams, KnownNamesBuildTheBlockAndUnknownOnesFail) {
  struct Case {
    const char* lines;
    bool ok;
    int charset;
  };
  const Case cases[] = {
      {"", true, 0},
      {"user_name=SYSDBA\r\npassword=masterkey\r\n", true, 0},
      {"  USER_NAME = a \n\nlc_ctype=WIN1251", true, db::kCsWin1251},
      {"isc_dpb_lc_ctype=utf8", true, db::kCsUtf8},
      {"sql_role_name=R\nconnect_timeout=5\nnum_buffers=100", true, 0},
      {"user=SYSDBA", false, 0},
      {"page_size=8192", false, 0},
      {"connect_timeout=5s", false, 0},
      {"connect_timeout=", false, 0},
      {"connect_timeout=99999999999", false, 0},
      {"lc_ctype=KOI8R", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    if (c.ok) {
      db::ConnectParams p = db::BuildParams(c.lines);
      EXPECT_EQ(p.charset, c.charset);
    } else {
      EXPECT_THROW(db::BuildParams(c.lines), db::Error);
    }
  }
  db::ConnectParams p = db::BuildParams("user_name=AB\nconnect_timeout=7");
  // After the leading byte, each entry is a tag, a length and the value: 2 bytes for "AB", then 4
  // bytes for 7, lowest byte first. The explicit length 11 keeps the trailing zero bytes, and the
  // split literal stops "AB" from being read as part of the hex escape.
  EXPECT_EQ(p.block, std::string("\x01\x1c\x02" "AB\x39\x04\x07\x00\x00\x00", 11));
  EXPECT_TRUE(p.hasTimeout);
}

// A drive letter or a backslash is refused in a local name. After a host prefix the path belongs
// to the server, so "server:C:\db\town.gdb" passes.
TEST(DbNames, WindowsPathsAreRefusedAndServerPathsPass) {
  struct Case {
    const char* name;
    bool refused;
  };
  const Case cases[] = {
      {"C:\\data\\town.gdb", true}, {"c:/data/town.gdb", true},  {"data\\town.gdb", true},
      {"\\\\server\\share\\t.gdb", true}, {"/home/u/town.fdb", false}, {"town.fdb", false},
      {"server:/srv/town.fdb", false},    {"server:C:\\db\\town.gdb", false}, {"10.0.0.5/3051:town", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(!db::RefusedName(c.name).empty(), c.refused);
  }
}

TEST(DbCharset, TextDecodesByCharacterSet) {
  EXPECT_EQ(db::DecodeText("\xC4\xEE\xEC", db::kCsWin1251), u("Дом"));
  // Text without a declared character set is read as Windows-1251.
  EXPECT_EQ(db::DecodeText("\xC4\xEE\xEC", db::kCsNone), u("Дом"));
  EXPECT_EQ(db::DecodeText("Дом", db::kCsUtf8), u("Дом"));
  // A byte that is not valid UTF-8 becomes U+FFFD and its neighbours survive. The literal is split
  // because 'b' would otherwise count as a hex digit of the escape.
  EXPECT_EQ(db::DecodeText("a\xFF" "b", db::kCsUtf8), u"a\uFFFDb");
  EXPECT_EQ(db::EncodeText(u("Дом"), db::kCsWin1251), "\xC4\xEE\xEC");
  EXPECT_EQ(db::EncodeText(u("Дом 😀"), db::kCsUtf8), "Дом 😀");
  // The emoji lies outside the basic plane, so it takes a surrogate pair in UTF-16 and has to come
  // back as one character.
  EXPECT_EQ(db::Utf8ToUtf16(db::Utf16ToUtf8(u("x😀y"))), u("x😀y"));
}

TEST_F(DbTest, RefusedConnectsSayWhyAndCreateNothing) {
  db::Database d;
  try {
    d.Connect(u"C:\\town.gdb", "");
    FAIL() << "connected";
  } catch (const db::Error& e) {
    EXPECT_NE(std::string(e.what()).find("Windows paths"), std::string::npos);
  }
  EXPECT_THROW(d.Connect(name(), "user=SYSDBA"), db::Error);
  EXPECT_THROW(d.Connect(db::Utf8ToUtf16(folder_.file("missing.fdb")), ""), db::Error);
  EXPECT_THROW(d.Connect(u"", ""), db::Error);
  // The file exists but holds no database, which must fail as an error just like a missing file.
  std::ofstream(folder_.file("junk.fdb"), std::ios::binary) << std::string(4096, '\x5A');
  EXPECT_THROW(d.Connect(db::Utf8ToUtf16(folder_.file("junk.fdb")), "user_name=SYSDBA"), db::Error);
  EXPECT_FALSE(d.Connected());
  // A failed connect must not leave a new, empty database behind.
  EXPECT_FALSE(std::filesystem::exists(folder_.file("missing.fdb")));
}

TEST_F(DbTest, RowsAreCountedAndVisitedWithClamping) {
  db::Database d;
  d.Connect(name(), "user_name=SYSDBA");
  ASSERT_TRUE(d.Connected());
  ASSERT_TRUE(d.InTransaction());
  db::Query q(d);
  // A query that was never opened counts no rows, and moving within it is an error instead of
  // being clamped.
  EXPECT_EQ(q.RecordCount(), 0);
  EXPECT_THROW(q.SetRecNo(1), db::Error);
  q.Open(u"SELECT ID, NAME FROM HOUSES ORDER BY ID");
  EXPECT_EQ(q.RecNo(), 1);
  EXPECT_EQ(q.FieldCount(), 2);
  // Field names match without regard to case, but only as a whole: "NAMES" does not find NAME.
  EXPECT_EQ(q.FieldIndex(u"name"), 1);
  EXPECT_EQ(q.FieldIndex(u"NAMES"), -1);
  EXPECT_EQ(q.RecordCount(), 4);
  // Counting has to reach the last of the 4 rows, yet the current row must still be the first
  // afterwards.
  EXPECT_EQ(q.RecNo(), 1);
  // Rows count from 1. Targets below that land on 1 and those past the end on the last row, so -7
  // gives 1 and 99 gives 4.
  const std::pair<int, int> moves[] = {{3, 3}, {0, 1}, {-7, 1}, {99, 4}, {2, 2}};
  for (auto [to, at] : moves) {
    q.SetRecNo(to);
    EXPECT_EQ(q.RecNo(), at) << to;
  }
  EXPECT_EQ(q.Text(0), u"2");
  q.Close();
  EXPECT_EQ(q.RecordCount(), 0);
  EXPECT_EQ(q.RecNo(), 0);
}

TEST_F(DbTest, ValuesReadAsText) {
  // The separator is global to the process, so the test sets it before reading numbers and puts
  // the point back after trying the comma.
  text::SetDecimalSeparator('.');
  db::Database d;
  d.Connect(name(), "user_name=SYSDBA");
  db::Query q(d);
  q.Open(u"SELECT * FROM HOUSES ORDER BY ID");
  struct Case {
    const char* field;
    const char* text;
  };
  // Several values have a trap: 12.50 loses its trailing zero, CHAR(6) loses its padding, the
  // single-precision 1.1 must not show the digits a widening to double adds, and BIG is the
  // smallest 64-bit integer, whose negation overflows.
  const Case first[] = {
      {"ID", "1"},         {"NAME", "Дом"},       {"STREET", "Main"},           {"CODE", "AB"},
      {"AREA", "12.5"},    {"RATIO", "0.25"},     {"SMALL", "1.1"},             {"BUILT", "05.03.2024"},
      {"SEEN", "05.03.2024 14:07:09"}, {"OPENS", "08:30:00"}, {"ACTIVE", "True"},
      {"BIG", "-9223372036854775808"}, {"NOTE", "first note"}, {"PHOTO", ""},
  };
  for (const Case& c : first) {
    int i = q.FieldIndex(u(c.field));
    ASSERT_GE(i, 0) << c.field;
    EXPECT_EQ(q.Text(i), u(c.text)) << c.field;
  }
  EXPECT_TRUE(q.FieldAt(q.FieldIndex(u"PHOTO")).isBinaryBlob());
  EXPECT_TRUE(q.FieldAt(q.FieldIndex(u"NOTE")).isBlob());
  EXPECT_FALSE(q.FieldAt(q.FieldIndex(u"NOTE")).isBinaryBlob());
  q.SetRecNo(2);
  // The value is stored as -5 with two decimals. Its whole part is 0, which has no sign, so the
  // minus must be written separately.
  EXPECT_EQ(q.Text(q.FieldIndex(u"AREA")), u"-0.05");
  EXPECT_TRUE(q.IsNull(q.FieldIndex(u"RATIO")));
  text::SetDecimalSeparator(',');
  EXPECT_EQ(q.Text(q.FieldIndex(u"AREA")), u"-0,05");
  text::SetDecimalSeparator('.');
  q.SetRecNo(3);
  // A timestamp at midnight shows the date alone.
  EXPECT_EQ(q.Text(q.FieldIndex(u"SEEN")), u"01.01.2024");
  q.SetRecNo(4);
  // The bytes contain zeros, so the whole value comes back only if it is read by length.
  EXPECT_EQ(q.BlobBytes(q.FieldIndex(u"PHOTO")), dbtest::BinaryBytes());
}

TEST_F(DbTest, CyrillicRoundTripsOnBothConnectionSets) {
  for (const char* params : {"user_name=SYSDBA", "user_name=SYSDBA\nlc_ctype=WIN1251", "user_name=SYSDBA\nlc_ctype=UTF8"}) {
    SCOPED_TRACE(params);
    db::Database d;
    d.Connect(name(), params);
    db::Query q(d);
    q.Open(u("UPDATE HOUSES SET NAME = 'Улица Мира' WHERE ID = 2"));
    // A statement that returns no rows also goes through Open and leaves the query without fields
    // or records.
    EXPECT_EQ(q.FieldCount(), 0);
    EXPECT_EQ(q.RecordCount(), 0);
    q.Open(u"SELECT NAME FROM HOUSES WHERE ID = 2");
    EXPECT_EQ(q.Text(0), u("Улица Мира"));
  }
  db::Database d;
  // The emoji has no place in Windows-1251, so this needs both the UTF8 column STREET and a UTF8
  // connection.
  d.Connect(name(), "user_name=SYSDBA\nlc_ctype=UTF8");
  db::Query q(d);
  q.Open(u("UPDATE HOUSES SET STREET = 'Ёлки 😀' WHERE ID = 2"));
  q.Open(u"SELECT STREET FROM HOUSES WHERE ID = 2");
  EXPECT_EQ(q.Text(0), u("Ёлки 😀"));
}

TEST_F(DbTest, DisconnectCommitsAndCommitStatementEndsTheTransaction) {
  {
    db::Database d;
    d.Connect(name(), "user_name=SYSDBA");
    db::Query q(d);
    q.Open(u"INSERT INTO HOUSES (ID, NAME) VALUES (10, 'Kept')");
    // Disconnecting commits the pending insert and also closes the query, which can be opened
    // again once the database reconnects.
    d.Disconnect();
    EXPECT_FALSE(d.Connected());
    EXPECT_FALSE(q.IsOpen());
    d.Connect(name(), "user_name=SYSDBA");
    q.Open(u"INSERT INTO HOUSES (ID, NAME) VALUES (11, 'Also kept')");
    q.Open(u"COMMIT");
    EXPECT_FALSE(d.InTransaction());
    // COMMIT left no transaction, so this statement starts a new one. It is never committed
    // explicitly; the end of the scope does that.
    q.Open(u"INSERT INTO HOUSES (ID, NAME) VALUES (12, 'Kept at the end')");
    EXPECT_TRUE(d.InTransaction());
  }  // released: committed
  db::Database d;
  d.Connect(name(), "user_name=SYSDBA");
  db::Query q(d);
  q.Open(u"SELECT COUNT(*) FROM HOUSES WHERE ID >= 10");
  // Rows 10, 11 and 12, one for each way of committing.
  EXPECT_EQ(q.Text(0), u"3");
}

TEST_F(DbTest, FailedStatementsLeaveTheQueryClosed) {
  db::Database d;
  d.Connect(name(), "user_name=SYSDBA");
  db::Query q(d);
  q.Open(u"SELECT ID FROM HOUSES");
  // The earlier result is given up even though the new statement fails, so stale rows can't be
  // read as its answer.
  EXPECT_THROW(q.Open(u"SELEC ID FROM HOUSES"), db::Error);
  EXPECT_FALSE(q.IsOpen());
  // Statements with parameter markers are refused, as no values are supplied for them.
  EXPECT_THROW(q.Open(u"SELECT ID FROM HOUSES WHERE ID = ?"), db::Error);
  EXPECT_THROW(q.Open(u""), db::Error);
  q.Open(u"SELECT ID FROM HOUSES WHERE ID = 1");
  EXPECT_EQ(q.Text(0), u"1");
  // Created while connected but opened after the disconnect, so the connection must be checked in
  // Open.
  db::Query other(d);
  d.Disconnect();
  EXPECT_THROW(other.Open(u"SELECT ID FROM HOUSES"), db::Error);
}

}  // namespace
