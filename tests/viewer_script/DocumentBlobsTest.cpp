// A document's scripts put a file into a blob through window.Blobs and read a
// database through window.IBDataBase; the endpoint serves what they stored.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/db/DbTestKit.h"
#include "tests/viewer/ViewerTestKit.h"
#include "tests/viewer_script/HostKit.h"

using namespace hostkit;

namespace {

struct DocumentBlobsTest : HostTest {
  // The port is known only once the server has started, so SetPort follows Start; the store is
  // registered last, when it can already form addresses.
  void SetUp() override {
    store.Create();
    ASSERT_TRUE(server.Start(0));
    store.SetPort(server.Port());
    velmora::SetViewerBlobStore(&store);
  }
  // Undoes SetUp backwards: scripts lose the store first, and the server stops before the store it
  // serves is destroyed.
  void TearDown() override {
    velmora::SetViewerBlobStore(nullptr);
    server.Stop();
    store.Destroy();
  }
  std::string url(const std::string& target) const { return "http://127.0.0.1:" + std::to_string(server.Port()) + target; }
  // Reads the global that Main assigns. Text comes back as Windows-1251, so expected values are
  // written in those bytes.
  std::string result() {
    Variant v = host.Engine()->Eval("result");
    return v.vt() == com::VT_BSTR ? text::Utf16ToCp1251(v.bstrVal()) : std::string("(not text)");
  }

  TBlobStore store;
  TBlobServer server{store};
  dbfx::TempFolder folder;
};

TEST_F(DocumentBlobsTest, MainPutsAFileIntoABlob) {
  // The literal is split because a hex escape takes every hex digit after it: unsplit, \xFE would
  // swallow 789. The length keeps the NUL at index 4.
  const std::string ten("0123\0\x01\xFE" "789", 10);
  const std::string file = folder.file("ten.bin");
  std::ofstream(file, std::ios::binary) << ten;
  // Left over from an earlier run: the start empties the store.
  store.AddBlob();
  // With this blob still present, Add would return 1 and the count would end at 2, so the expected
  // 0 and 1 show that the store was emptied.
  store.AddItemAt(0, "old", 3);
  Start(files.Write("blobs.vtd", {{"Main", "",
                                   "var b = window.Blobs;\r\n"
                                   "var i = b.Add();\r\n"
                                   "result = '' + i + ' ' + b.Items(i).AddFromFile('" + file + "');"}}));
  EXPECT_EQ(result(), "0 " + url("/blob?0&0"));
  EXPECT_EQ(viewertest::HttpBody(server.Port(), "/blob?0&0"), ten);
  EXPECT_EQ(store.Count(), 1);
}

TEST_F(DocumentBlobsTest, MainReadsADatabase) {
  const std::string db = folder.file("town.fdb");
  dbfx::CreateDatabase(db, {"CREATE TABLE HOUSES (ID INTEGER, NAME VARCHAR(30))",
                            "INSERT INTO HOUSES VALUES (1, '\xC4\xEE\xEC')", "INSERT INTO HOUSES VALUES (2, 'Shop')"});
  // The range 1 to 9 reaches past the two records, and only the existing rows come back. The
  // doubled backslashes leave \r\n for the script to turn into a line break. result is set only if
  // both Connect and SQL succeed.
  Start(files.Write("db.vtd", {{"Main", "",
                                "var d = window.IBDataBase;\r\n"
                                "if (d.Connect('" + db + "', 'user_name=SYSDBA\\r\\nlc_ctype=WIN1251') &&\r\n"
                                "    d.SQL('SELECT ID, NAME FROM HOUSES ORDER BY ID'))\r\n"
                                "  result = d.RecordCount + ' ' + d.GetHTMLRows(1, 9, 0);\r\n"
                                "d.Disconnect();"}}));
  EXPECT_EQ(result(), "2 <tr><td>1</td><td>\xC4\xEE\xEC</td></tr><tr><td>2</td><td>Shop</td></tr>");
  EXPECT_TRUE(Shown().empty());
}

}  // namespace
