// The database object as scripts call it: late-bound, with a fixture database
// made by the client library and the blob store behind its endpoint.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/com/ErrorInfo.h"
#include "platform/db/Charset.h"
#include "tests/activex/ObjectModelTestKit.h"
#include "tests/db/DbTestKit.h"
#include "tests/viewer/ViewerTestKit.h"
#include "viewer/db/TTVRAIBDataBaseImpl.h"

using namespace omtest;
using com::Variant;

namespace {

// Drives the database object through IDispatch by member name, the way a script does. SetUp builds
// a fresh four-record database for each test, make() creates an object, and then connect(), sql()
// and field() or rows() have to run in that order, because each needs what the one before it
// opened. Most refusals come back as false or an empty string while the call itself succeeds.
// Binary blobs take a longer path: the object puts the bytes in the shared store and returns a
// URL, and the test fetches that over HTTP.
std::u16string u(const std::string& s) { return db::Utf8ToUtf16(s); }
Variant W(const std::string& utf8) { return Variant::bstr(u(utf8)); }

class DatabaseObjectTest : public viewertest::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    path_ = folder_.file("town.fdb");
    dbfx::CreateDatabase(path_, {
        "CREATE TABLE T (ID INTEGER, NAME VARCHAR(30), PHOTO BLOB SUB_TYPE 0, NOTE BLOB SUB_TYPE 1)",
        "INSERT INTO T (ID, NAME, NOTE) VALUES (1, 'One', 'a text note')",
        "INSERT INTO T (ID, NAME) VALUES (2, 'Two')",
        "INSERT INTO T (ID, NAME) VALUES (3, '<b>x</b> & \"y\"')",
    });
    // Record 4 gets only ID and PHOTO. Its NAME stays null, which is why the HTML test expects an
    // empty second cell for it.
    dbfx::InsertBlob(path_, "T", "ID", 4, "PHOTO", dbtest::BinaryBytes());
  }
  com::ComPtr<com::IDispatch> make() {
    com::ComPtr<com::IDispatch> d;
    // EXPECT is needed here because the ASSERT macros return void and cannot be used in a function
    // that returns a value.
    EXPECT_EQ(velmora::CreateIBDataBase(nullptr, com::IID_IDispatch, d.putVoid()), com::S_OK);
    return d;
  }
  // Parameters are name=value pairs separated by newlines. A COM true is -1, so the result is
  // compared with 0 and not with 1.
  bool connect(com::IDispatch* d, const char* params = "user_name=SYSDBA") {
    return run(d, u"Connect", {W(path_), W(params)}).boolVal().value != 0;
  }
  bool sql(com::IDispatch* d, const std::string& q) { return run(d, u"SQL", {W(q)}).boolVal().value != 0; }
  // The blob argument is the index of the store blob that receives a binary value. Text and number
  // columns are read here with the default 0.
  std::u16string field(com::IDispatch* d, const char* name, int blob = 0) {
    return run(d, u"FieldByName", {W(name), I(blob)}).bstrVal();
  }
  // a and b are the first and last record numbers, counted from 1 and both included.
  std::u16string rows(com::IDispatch* d, int a, int b, int mode = 0) {
    return run(d, u"GetHTMLRows", {I(a), I(b), I(mode)}).bstrVal();
  }

  dbfx::TempFolder folder_;
  std::string path_;
};

TEST_F(DatabaseObjectTest, NothingWorksBeforeConnect) {
  auto d = make();
  EXPECT_FALSE(sql(d.get(), "SELECT ID FROM T"));
  EXPECT_EQ(field(d.get(), "ID"), u"");
  EXPECT_EQ(rows(d.get(), 1, 2), u"");
  EXPECT_EQ(i4(get(d.get(), u"RecordCount")), 0);
  EXPECT_EQ(i4(get(d.get(), u"RecNo")), 0);
  // Reading RecNo without a query gives 0, but setting it raises an exception. It is the one call
  // in this test that fails at the COM level.
  EXPECT_EQ(call(d.get(), u"RecNo", com::DISPATCH_PROPERTYPUT, {I(1)}), com::DISP_E_EXCEPTION);
  EXPECT_EQ(call(d.get(), u"UseImages", com::DISPATCH_METHOD, {}), com::S_OK);
  EXPECT_EQ(call(d.get(), u"Disconnect", com::DISPATCH_METHOD, {}), com::S_OK);
}

TEST_F(DatabaseObjectTest, WindowsPathsAndUnknownParametersFailClearly) {
  auto d = make();
  // LastError is read from the C++ class, not through IDispatch, so the test casts down to the
  // implementation that make() created.
  auto* impl = static_cast<velmora::TTVRAIBDataBaseImpl*>(d.get());
  std::filesystem::path before = std::filesystem::current_path();
  // A backslash is an ordinary file name character outside Windows, so such a path could end up
  // creating a file in the working directory. Moving into the temporary folder makes a stray file
  // countable below.
  std::filesystem::current_path(folder_.path());
  EXPECT_FALSE(run(d.get(), u"Connect", {W("C:\\Data\\town.gdb"), W("user_name=SYSDBA")}).boolVal().value);
  EXPECT_NE(impl->LastError().find("Windows paths"), std::string::npos);
  EXPECT_FALSE(run(d.get(), u"Connect", {W("Data\\town.gdb"), W("")}).boolVal().value);
  std::filesystem::current_path(before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), {}), 1);  // town.fdb alone
  // One unknown name refuses the whole connection, even though user_name beside it is valid.
  EXPECT_FALSE(connect(d.get(), "user_name=SYSDBA\nrole=ADMIN"));
  EXPECT_NE(impl->LastError().find("Unknown connection parameter: role"), std::string::npos);
  EXPECT_TRUE(connect(d.get()));
  // A successful Connect clears the message left by the failed one.
  EXPECT_EQ(impl->LastError(), "");
}

TEST_F(DatabaseObjectTest, RecordsAndFields) {
  auto d = make();
  ASSERT_TRUE(connect(d.get()));
  // Ordering by ID makes record numbers equal to IDs, so the checks below can use either.
  ASSERT_TRUE(sql(d.get(), "SELECT ID, NAME, NOTE FROM T ORDER BY ID"));
  EXPECT_EQ(i4(get(d.get(), u"RecNo")), 1);
  EXPECT_EQ(i4(get(d.get(), u"RecordCount")), 4);
  // Column names are matched without regard to case.
  EXPECT_EQ(field(d.get(), "name"), u"One");
  // A text blob comes back as its text and needs no store blob, unlike PHOTO.
  EXPECT_EQ(field(d.get(), "NOTE"), u"a text note");
  EXPECT_EQ(field(d.get(), "MISSING"), u"");
  // A number past the end is not an error: 9 is clamped to the last record, 4.
  EXPECT_EQ(put(d.get(), u"RecNo", {I(9)}), com::S_OK);
  EXPECT_EQ(i4(get(d.get(), u"RecNo")), 4);
  EXPECT_FALSE(sql(d.get(), "SELECT NOPE FROM T"));
  EXPECT_EQ(i4(get(d.get(), u"RecordCount")), 0);  // the failed statement left the query closed
  EXPECT_EQ(field(d.get(), "ID"), u"");
}

TEST_F(DatabaseObjectTest, BinaryBlobsGoToTheStore) {
  auto d = make();
  ASSERT_TRUE(connect(d.get()));
  ASSERT_TRUE(sql(d.get(), "SELECT PHOTO FROM T WHERE ID = 4"));
  EXPECT_EQ(field(d.get(), "PHOTO", 0), u"[BLOB]");  // no blob yet
  for (int i = 0; i < 3; ++i) store_.AddBlob();
  // Blob 2 is the last of three and already holds items 0 to 2, so the photo becomes item 3. That
  // is where 2&3 in the URL comes from.
  for (int i = 0; i < 3; ++i) store_.AddItemAt(2, "x", 1);
  std::string url = prefix() + "/blob?2&3";
  EXPECT_EQ(field(d.get(), "PHOTO", 2), std::u16string(url.begin(), url.end()));
  EXPECT_EQ(viewertest::HttpBody(server_.Port(), "/blob?2&3"), dbtest::BinaryBytes());
  // Valid indexes are 0 to 2. Both 3 and -1 fall outside and give the placeholder, with no
  // exception.
  EXPECT_EQ(field(d.get(), "PHOTO", 3), u"[BLOB]");
  EXPECT_EQ(field(d.get(), "PHOTO", -1), u"[BLOB]");
}

TEST_F(DatabaseObjectTest, AFailedBlobReadAddsNoItem) {
  auto d = make();
  // The limit has to be smaller than the fixture photo, otherwise the read succeeds and the test
  // shows nothing.
  static_cast<velmora::TTVRAIBDataBaseImpl*>(d.get())->SetBlobLimit(3);
  ASSERT_TRUE(connect(d.get()));
  ASSERT_TRUE(sql(d.get(), "SELECT PHOTO FROM T WHERE ID = 4"));
  store_.AddBlob();
  // An empty string means the read failed, while [BLOB] means there was no store blob to write to.
  EXPECT_EQ(field(d.get(), "PHOTO", 0), u"");
  EXPECT_FALSE(store_.CopyItem(0, 0).has_value());
}

TEST_F(DatabaseObjectTest, HtmlRowsOfExistingRecordsKeepTheCurrentOne) {
  auto d = make();
  ASSERT_TRUE(connect(d.get()));
  ASSERT_TRUE(sql(d.get(), "SELECT ID, NAME FROM T ORDER BY ID"));
  // Starting on record 3, outside the range 1 to 2 read next, shows that rendering rows leaves the
  // current record in place.
  put(d.get(), u"RecNo", {I(3)});
  EXPECT_EQ(rows(d.get(), 1, 2), u"<tr><td>1</td><td>One</td></tr><tr><td>2</td><td>Two</td></tr>");
  EXPECT_EQ(i4(get(d.get(), u"RecNo")), 3);
  EXPECT_EQ(rows(d.get(), 3, 2), u"");
  EXPECT_EQ(rows(d.get(), 1, 5, 1), u"");
  // Past the end and before the start: no repeated rows.
  EXPECT_EQ(rows(d.get(), 4, 9), u"<tr><td>4</td><td></td></tr>");
  // The range is cut to existing records, so -3 to 1 becomes 1 to 1.
  EXPECT_EQ(rows(d.get(), -3, 1), u"<tr><td>1</td><td>One</td></tr>");
  // Values cannot add markup.
  EXPECT_EQ(rows(d.get(), 3, 3), u"<tr><td>3</td><td>&lt;b&gt;x&lt;/b&gt; &amp; &quot;y&quot;</td></tr>");
  EXPECT_EQ(i4(get(d.get(), u"RecNo")), 3);
}

TEST_F(DatabaseObjectTest, TwoObjectsAreIndependentAndReleaseCommits) {
  auto a = make();
  auto b = make();
  ASSERT_TRUE(connect(a.get()));
  // Embedded: one process, any number of connections.
  ASSERT_TRUE(connect(b.get()));
  // This opens a query on the first connection before the second one inserts, so both are in use
  // at once.
  ASSERT_TRUE(sql(a.get(), "SELECT COUNT(*) FROM T"));
  ASSERT_TRUE(sql(b.get(), "INSERT INTO T (ID, NAME) VALUES (5, 'Five')"));
  run(a.get(), u"Disconnect");
  EXPECT_FALSE(sql(a.get(), "SELECT ID FROM T"));
  // The inserting object sees its own row before any commit: four fixture records plus one make 5.
  EXPECT_TRUE(sql(b.get(), "SELECT COUNT(*) FROM T"));
  EXPECT_EQ(field(b.get(), "COUNT"), u"5");
  // Dropping the last reference is what commits. The first object must connect again afterwards,
  // since it was disconnected above.
  b.reset();  // released: committed
  ASSERT_TRUE(connect(a.get()));
  ASSERT_TRUE(sql(a.get(), "SELECT NAME FROM T WHERE ID = 5"));
  EXPECT_EQ(field(a.get(), "NAME"), u"Five");
}

TEST_F(DatabaseObjectTest, CyrillicRoundTripsAndReconnectTakesTheNewParameters) {
  auto d = make();
  // The text is written over a WIN1251 connection and read back over a UTF8 one, so a conversion
  // mistake on either side would change the name.
  ASSERT_TRUE(connect(d.get(), "user_name=SYSDBA\nlc_ctype=WIN1251"));
  ASSERT_TRUE(sql(d.get(), "UPDATE T SET NAME = 'Проспект Мира' WHERE ID = 2"));
  ASSERT_TRUE(connect(d.get(), "user_name=SYSDBA\nlc_ctype=UTF8"));  // reconnects; the update was committed
  ASSERT_TRUE(sql(d.get(), "SELECT NAME FROM T WHERE ID = 2"));
  EXPECT_EQ(field(d.get(), "NAME"), u("Проспект Мира"));
  // Row 1 is a position in the result, not an ID: the query returns only the record with ID 2.
  EXPECT_EQ(rows(d.get(), 1, 1), u("<tr><td>Проспект Мира</td></tr>"));
}

}  // namespace
