// Scripts using the database and blob objects through the JScript engine, with
// a window object that hands them out as the application object does.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/com/ComObject.h"
#include "platform/db/Charset.h"
#include "platform/script/ScriptEngine.h"
#include "tests/db/DbTestKit.h"
#include "tests/viewer/ViewerTestKit.h"
#include "viewer/auto/AutoObject.h"
#include "viewer/blobs/TTVRABlobsImpl.h"
#include "viewer/db/TTVRAIBDataBaseImpl.h"

namespace {

struct IWindow : com::IDispatch {
  static constexpr com::IID kIID = com::Guid::fromString("5A0D8E51-3C1B-4C47-9E0B-6F0E3A2B7C11");
};

// Stands in for the application object in scripts. Each read of IBDataBase or Blobs creates a new
// object, so a script must keep the database object in a variable to stay connected, while
// separate Blobs objects still meet in the one registered store.
class Window final : public velmora::AutoObject<Window, IWindow> {
 public:
  static constexpr const char* kProgId = "Test.Window";
  using AutoObject::AutoObject;
  static const com::DispatchTable<Window>& table() {
    static const auto t = com::DispatchTable<Window>("IWindow", IWindow::kIID)
                              .get(14, "IBDataBase", &Window::get_IBDataBase)
                              .get(17, "Blobs", &Window::get_Blobs);
    return t;
  }
  com::HRESULT get_IBDataBase(com::ComPtr<com::IDispatch>* v) {
    return velmora::CreateIBDataBase(nullptr, com::IID_IDispatch, v->putVoid());
  }
  com::HRESULT get_Blobs(com::ComPtr<com::IDispatch>* v) {
    com::HRESULT r = velmora::CreateBlobs(nullptr, com::IID_IDispatch, v->putVoid());
    // The cast relies on CreateBlobs making a TTVRABlobsImpl, and runs only on success because v
    // holds no object otherwise. The store number is looked up at each read, so the store must be
    // registered by then, which StoreTest::SetUp does.
    if (com::SUCCEEDED(r)) static_cast<velmora::TTVRABlobsImpl*>(v->get())->_initialize_(velmora::ViewerBlobStoreNumber());
    return r;
  }
};

class ScriptDatabaseTest : public viewertest::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    com::createObject<Window>(nullptr, com::IID_IDispatch, window_.putVoid());
    engine_.SetLanguage("JScript");
    ASSERT_TRUE(engine_.AddObject("window", window_.get()));
  }
  // Source goes in as Windows-1251 and text comes back as UTF-8. Only a string result is returned,
  // which is why many scripts start with '' + to turn a boolean or number into text. Globals such
  // as db live on in engine_ from one call to the next.
  std::string eval(const std::string& utf8) {
    com::Variant v = engine_.Eval(text::Utf8ToCp1251(utf8));
    EXPECT_EQ(engine_.LastError().description, "") << utf8;
    return v.vt() == com::VT_BSTR ? db::Utf16ToUtf8(v.bstrVal()) : std::string("(not text)");
  }
  // Nothing is escaped, so s must hold no apostrophe or backslash.
  std::string quoted(const std::string& s) { return "'" + s + "'"; }

  dbfx::TempFolder folder_;
  com::ComPtr<com::IDispatch> window_;
  script::ScriptEngine engine_;
};

TEST_F(ScriptDatabaseTest, AFileIntoABlobAndBackOverHttp) {
  // The length is given because the third byte is NUL, where a plain literal would end after "ab".
  const std::string ten("ab\0cd\xFF\x01xyz", 10);
  std::string f = folder_.file("ten.bin");
  std::ofstream(f, std::ios::binary) << ten;
  EXPECT_EQ(eval("var b = window.Blobs; var i = b.Add(); b.Items(i).AddFromFile(" + quoted(f) + ")"),
            prefix() + "/blob?0&0");
  EXPECT_EQ(viewertest::HttpBody(server_.Port(), "/blob?0&0"), ten);
  EXPECT_EQ(eval("'' + (window.Blobs.Items(5) === null)"), "true");
}

TEST_F(ScriptDatabaseTest, RowsAndBlobFieldsFromAScript) {
  std::string path = folder_.file("town.fdb");
  // The bytes CC E8 F0 are "Мир" in Windows-1251, matching lc_ctype in the connection; eval turns
  // them into the UTF-8 expected below.
  dbfx::CreateDatabase(path, {"CREATE TABLE T (ID INTEGER, NAME VARCHAR(30), PHOTO BLOB SUB_TYPE 0)",
                              "INSERT INTO T (ID, NAME) VALUES (1, '\xCC\xE8\xF0')"});
  // Row 2 gets an ID and a PHOTO but no NAME, hence the empty second cell in the HTML.
  dbfx::InsertBlob(path, "T", "ID", 2, "PHOTO", dbtest::BinaryBytes());
  EXPECT_EQ(eval("var db = window.IBDataBase; var ok = db.Connect(" + quoted(path) +
                 ", 'user_name=SYSDBA\\r\\nlc_ctype=WIN1251'); '' + ok + db.SQL('SELECT ID, NAME FROM T ORDER BY ID') + db.RecordCount"),
            "truetrue2");
  EXPECT_EQ(eval("db.GetHTMLRows(1, 2, 0)"), "<tr><td>1</td><td>Мир</td></tr><tr><td>2</td><td></td></tr>");
  // The leading '' makes + join text: record 2 and ID 2 give "22", not 4.
  EXPECT_EQ(eval("db.RecNo = 2; '' + db.RecNo + db.FieldByName('ID', 0)"), "22");
  // The second argument picks the blob that receives the field: 0 is the one just added. With 7,
  // which was not added, the field reads as "[BLOB]" below.
  EXPECT_EQ(eval("window.Blobs.Add(); db.SQL('SELECT PHOTO FROM T WHERE ID = 2'); db.FieldByName('PHOTO', 0)"),
            prefix() + "/blob?0&0");
  EXPECT_EQ(viewertest::HttpBody(server_.Port(), "/blob?0&0"), dbtest::BinaryBytes());
  EXPECT_EQ(eval("db.FieldByName('PHOTO', 7)"), "[BLOB]");
  // A record member on a closed query is a script error with the message.
  EXPECT_EQ(eval("db.Disconnect(); var m; try { db.RecNo = 1; } catch (e) { m = e.description; } m"),
            "The query is not open");
  // This read of IBDataBase gives a fresh, unconnected object, whose SQL returns false instead of
  // raising an error.
  EXPECT_EQ(eval("'' + window.IBDataBase.SQL('SELECT 1 FROM RDB$DATABASE')"), "false");
}

}  // namespace

namespace {

// At namespace scope so that the lock functions below can use it without capturing anything.
int g_locks = 0;

TEST(AutoObjectLocks, EachObjectHoldsOneModuleLockForItsLife) {
  velmora::SetAutoObjectLocks({[] { ++g_locks; }, [] { --g_locks; }});
  {
    com::ComPtr<com::IDispatch> d, b;
    velmora::CreateIBDataBase(nullptr, com::IID_IDispatch, d.putVoid());
    velmora::CreateBlobs(nullptr, com::IID_IDispatch, b.putVoid());
    // Counted while both pointers are alive; the end of the block releases them, which must bring
    // the count back to 0.
    EXPECT_EQ(g_locks, 2);
  }
  EXPECT_EQ(g_locks, 0);
  // Takes the counting functions out again so that objects of later tests do not reach them.
  velmora::SetAutoObjectLocks({});
}

}  // namespace
