// Loading a document by "http:" address through the per-user cache.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTemporaryDir>

#include "control/TovVelmora.h"
#include "model/file/Document.h"
#include "model/pages/Pages.h"
#include "platform/ui/MessageService.h"
#include "tests/control/ControlFixtures.h"
#include "tests/control/TestServer.h"
#include "tests/support/MessageRecorder.h"

namespace {

// The tests compare this with the whole list of messages, so a second message fails them just as a
// missing one does.
const std::string kFailed = "Error loading map!";

// Takes the second word of the request line: "GET /city.vtd HTTP/1.1" gives "/city.vtd". A line
// without a second word gives an empty array.
QByteArray Path(const TestRequest& r) { return r.line.split(' ').value(1); }

TEST(MapViewDownload, CapitalPrefixIsRequestedInItsOwnCaseAndCachedInLowerCase) {
  ScopedAppData appData;
  const QByteArray doc = DocumentBytes({{0, 0, 10}, {100, 100, 10}});
  TestServer server([&](const TestRequest&) { return TestServer::Ok(doc); });
  TTovVelmora map;
  MessageRecorder messages;
  const std::string url = "HTTP://127.0.0.1:" + std::to_string(server.Port()) + "/Maps/City.vtd";
  // The assignment returns only when the download has ended and the document is loaded, so the
  // checks can follow without running an event loop.
  map.set_FileName(url);

  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(Path(server.Requests()[0]), "/Maps/City.vtd");
  // After a successful download the name is the path of the cached file, no longer the address.
  EXPECT_EQ(map.get_FileName(), appData.CachePath("city.vtd"));
  EXPECT_EQ(ReadFile(appData.CachePath("city.vtd")), doc);
  EXPECT_EQ(SquareCount(map.Document()), 2);
  EXPECT_EQ(map.DownloadProgress(), TTovVelmora::kIdle);
  EXPECT_TRUE(messages.Messages().empty());
}

TEST(MapViewDownload, BackslashesAreSentAsSlashes) {
  ScopedAppData appData;
  const QByteArray doc = DocumentBytes({{0, 0, 10}});
  TestServer server([&](const TestRequest&) { return TestServer::Ok(doc); });
  TTovVelmora map;
  map.set_FileName("http://127.0.0.1:" + std::to_string(server.Port()) + "\\maps\\Town.vtd");
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(Path(server.Requests()[0]), "/maps/Town.vtd");
  EXPECT_EQ(map.get_FileName(), appData.CachePath("town.vtd"));
}

TEST(MapViewDownload, CachingDecidesWhetherACachedCopyIsFetchedAgain) {
  // The number of squares tells which copy was opened. With caching 1 the existing file is used
  // and the server hears nothing; with 0 there is one request and the server's two squares appear.
  struct Case {
    uint8_t caching;
    size_t requests;
    int squares;  // the cached copy holds 1, the server's 2
  } cases[] = {{1, 0, 1}, {0, 1, 2}};
  for (const Case& c : cases) {
    ScopedAppData appData;
    const QByteArray fresh = DocumentBytes({{0, 0, 10}, {50, 50, 10}});
    TestServer server([&](const TestRequest&) { return TestServer::Ok(fresh); });
    // The folder must exist before the test can put its own cached copy there.
    QDir().mkpath(QString::fromStdString(appData.Root() + "/TovVelmora/Data"));
    WriteFile(appData.CachePath("city.vtd"), DocumentBytes({{0, 0, 10}}));

    TTovVelmora map;
    // Must be set first, because the assignment of the name below already does the whole download.
    map.HTTPCaching = c.caching;
    map.set_FileName(server.Url("/maps/city.vtd"));
    EXPECT_EQ(server.Requests().size(), c.requests) << int(c.caching);
    EXPECT_EQ(map.get_FileName(), appData.CachePath("city.vtd"));
    EXPECT_EQ(SquareCount(map.Document()), c.squares) << int(c.caching);
  }
}

TEST(MapViewDownload, FailureKeepsTheMapAfterOneMessage) {
  ScopedAppData appData;
  const std::string local = appData.Root() + "/old.vtd";
  WriteFile(local, DocumentBytes({{0, 0, 10}, {10, 10, 10}, {20, 20, 10}}));

  // The third response promises 1000 bytes, sends five and closes, so its good status line alone
  // must not make it a success.
  struct Case {
    const char* what;
    QByteArray response;
  } cases[] = {
      {"not found", TestServer::Status(404, "Not Found")},
      {"server error", TestServer::Status(500, "Internal Server Error")},
      {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\nshort"},
  };
  for (const Case& c : cases) {
    TestServer server([&](const TestRequest&) { return c.response; });
    TTovVelmora map;
    MessageRecorder messages;
    map.set_FileName(local);
    // The page is kept to compare its address later. The same pointer after the failure shows that
    // the old document stayed, rather than being loaded again.
    TMapPage* page = map.Document().Pages().GetCurrentPage();
    // A failed download leaves the view where it was, whereas a failed local load places it again.
    const int32_t ox = page->OffsetX(), oy = page->OffsetY();

    const std::string url = server.Url("/broken.vtd");
    map.set_FileName(url);
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{kFailed}) << c.what;
    EXPECT_EQ(SquareCount(map.Document()), 3) << c.what;
    EXPECT_EQ(map.Document().Pages().GetCurrentPage(), page);
    EXPECT_EQ(page->OffsetX(), ox);
    EXPECT_EQ(page->OffsetY(), oy);
    // After a failure the name remains the address as it was set; only success turns it into a
    // cache path.
    EXPECT_EQ(map.get_FileName(), url);
    EXPECT_EQ(map.DownloadProgress(), TTovVelmora::kIdle);
    // Nothing half-written is left to be taken for a cached copy.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(appData.CachePath("broken.vtd"))));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(appData.CachePath("broken.vtd.part"))));
  }
}

TEST(MapViewDownload, UnreachableServerFailsWithTheMessage) {
  ScopedAppData appData;
  quint16 port = 0;
  {
    // The server lives just long enough to be given a free port. Once it is gone nothing listens
    // there, and the connection fails.
    TestServer gone([](const TestRequest&) { return QByteArray(); });
    port = gone.Port();
  }
  TTovVelmora map;
  MessageRecorder messages;
  map.set_FileName("http://127.0.0.1:" + std::to_string(port) + "/city.vtd");
  EXPECT_EQ(messages.Messages(), std::vector<std::string>{kFailed});
  EXPECT_EQ(map.DownloadProgress(), TTovVelmora::kIdle);
  EXPECT_EQ(map.Document().Pages().GetCount(), 1);
}

TEST(MapViewDownload, NamesWithoutAUsableFilePartAreRefused) {
  ScopedAppData appData;
  // This server would answer any request, so its empty list at the end shows that the names were
  // refused before the network was used.
  TestServer server([](const TestRequest&) { return TestServer::Ok("x"); });
  const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
  // The last two names have no host at all. In "HTTP:.." the colon is the last separator, which
  // leaves ".." as the file part.
  for (const std::string& name : {base + "/maps/", base + "/maps/.", base + "/maps/..", base + "\\maps\\..",
                                  std::string("http:"), std::string("HTTP:..")}) {
    TTovVelmora map;
    MessageRecorder messages;
    map.set_FileName(name);
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{kFailed}) << name;
    EXPECT_EQ(map.get_FileName(), name);
    EXPECT_EQ(map.DownloadProgress(), TTovVelmora::kIdle);
  }
  // The root folder is checked next and must be quite empty, so a refused name does not even
  // create the cache folder.
  EXPECT_TRUE(server.Requests().empty());
  // Nothing was written anywhere.
  EXPECT_TRUE(QDir(QString::fromStdString(appData.Root())).isEmpty());
}

TEST(MapViewDownload, ProgressReportsStayBelowOneHundred) {
  TTovVelmora map;
  map.resize(400, 300);
  // The steps share one control and their order matters. A total of 0 means the length is unknown
  // and keeps the 25 of the step before. 19999 of 20000 is 99.995 and is cut to 99, the complete
  // 20000 is held at 99 too, and the last step shows that progress may fall back to 0.
  struct Step {
    int64_t received, total;
    int progress;
  } steps[] = {{5000, 20000, 25}, {100, 0, 25}, {19999, 20000, 99}, {20000, 20000, 99}, {0, 20000, 0}};
  for (const Step& s : steps) {
    map.HTTPPacketRecvd(s.received, s.total);
    EXPECT_EQ(map.DownloadProgress(), s.progress) << s.received << "/" << s.total;
  }
}

TEST(MapViewDownload, TheLoadingBoxShowsWhileTheRequestIsServed) {
  ScopedAppData appData;
  const QByteArray doc = DocumentBytes({{0, 0, 10}});
  TTovVelmora map;
  map.resize(400, 300);
  map.show();
  // Starts at a value the check does not accept, so the 0 expected below can only come from the
  // handler.
  int seen = -1;
  bool painted = false;
  TestServer server([&](const TestRequest&) {
    seen = map.DownloadProgress();
    // The handler runs while set_FileName is still waiting, so the box must be drawn now, before
    // the answer ends the download. The pixel read next is x = (400 - 104) / 2 + 1 = 149 and y =
    // (300 - 20) / 2 + 10 = 150.
    map.repaint();
    // The red bar's first pixel, inside its outline.
    painted = (map.BackBuffer().pixel((400 - 104) / 2 + 1, (300 - 20) / 2 + 10) & 0xFFFFFF) == 0xAFAFAF;
    return TestServer::Ok(doc);
  });
  map.set_FileName(server.Url("/city.vtd"));
  EXPECT_EQ(seen, 0);
  EXPECT_TRUE(painted);
  EXPECT_EQ(map.DownloadProgress(), TTovVelmora::kIdle);
}

TEST(MapViewDownload, ANameSetDuringADownloadIsNeverOpenedAsALocalFile) {
  ScopedAppData appData;
  QTemporaryDir cwd;
  const QString before = QDir::currentPath();
  // Relative names are looked up from the current folder, so the decoy file can be found only
  // after this change.
  QDir::setCurrent(cwd.path());
  // What the address would name as a relative path: ./http:/127.0.0.1:1/inner.vtd
  QDir().mkpath("http:/127.0.0.1:1");
  WriteFile(cwd.filePath("http:/127.0.0.1:1/inner.vtd").toStdString(),
            DocumentBytes({{0, 0, 10}, {5, 5, 10}, {9, 9, 10}, {20, 20, 10}, {30, 30, 10}}));
  const QByteArray doc = DocumentBytes({{0, 0, 10}, {5, 5, 10}});
  TTovVelmora map;
  MessageRecorder messages;
  // No count of squares is negative, so this shows whether the inner assignment was reached.
  int squaresAfterInner = -2;
  TestServer server([&](const TestRequest& r) {
    if (Path(r) == "/outer.vtd") {
      // Called from the handler, while the outer set_FileName has not yet returned. The control
      // has one download under way and must refuse a second.
      map.set_FileName("http://127.0.0.1:1/inner.vtd");
      // The three documents differ in size: none in the first page, two squares in the outer file
      // and five in the decoy. The count therefore tells which one is open at this moment.
      squaresAfterInner = SquareCount(map.Document());
    }
    return TestServer::Ok(doc);
  });
  map.set_FileName(server.Url("/outer.vtd"));
  // Done before the checks, so the temporary folder is no longer the current one when it is
  // deleted.
  QDir::setCurrent(before);
  // One request only; the inner name was refused as a download and the local
  // file of the same name was never read.
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(squaresAfterInner, 0) << "still the empty first page";
  EXPECT_EQ(messages.Messages(), std::vector<std::string>{kFailed});
  // The outer download goes on undisturbed, and its cache path replaces the name that the inner
  // call had set.
  EXPECT_EQ(map.get_FileName(), appData.CachePath("outer.vtd"));
  EXPECT_EQ(SquareCount(map.Document()), 2);
}

TEST(MapViewDownload, TheCachedCopyStaysUntilAWholeDocumentReplacesIt) {
  const QByteArray cached = DocumentBytes({{0, 0, 10}});
  // Each kind of failure needs its own check. The cut response begins with a genuine header, so
  // only the missing length gives it away. The login page arrives whole with status 200, so only
  // its content shows that it is no document.
  struct Case {
    const char* what;
    QByteArray response;
    bool hadCopy;
  } cases[] = {
      {"server error", TestServer::Status(500, "Internal Server Error"), true},
      {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n" + cached.left(20), true},
      {"login page", TestServer::Ok("<html><form>login</form></html>"), true},
      {"login page, no copy", TestServer::Ok("<html><form>login</form></html>"), false},
      {"empty body", TestServer::Ok(""), false},
  };
  for (const Case& c : cases) {
    ScopedAppData appData;
    QDir().mkpath(QString::fromStdString(appData.Root() + "/TovVelmora/Data"));
    if (c.hadCopy) WriteFile(appData.CachePath("city.vtd"), cached);
    TestServer server([&](const TestRequest&) { return c.response; });
    TTovVelmora map;
    // With caching on, the existing copy would be opened and the bad response never fetched.
    map.HTTPCaching = 0;
    MessageRecorder messages;
    map.set_FileName(server.Url("/city.vtd"));
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{kFailed}) << c.what;
    const QString path = QString::fromStdString(appData.CachePath("city.vtd"));
    if (c.hadCopy)
      EXPECT_EQ(ReadFile(appData.CachePath("city.vtd")), cached) << c.what;
    else
      EXPECT_FALSE(QFile::exists(path)) << c.what;
    EXPECT_FALSE(QFile::exists(path + ".part")) << c.what;
  }
}

TEST(MapViewDownload, ADocumentLongerThanTheLimitFails) {
  ScopedAppData appData;
  const QByteArray doc = DocumentBytes({{0, 0, 10}, {5, 5, 10}});
  TestServer server([&](const TestRequest&) { return TestServer::Ok(doc); });
  TTovVelmora map;
  EXPECT_EQ(map.MaxDownloadSize, int64_t(1) << 30);
  MessageRecorder messages;
  // One byte below the document's size fails and the exact size succeeds further down, so the
  // limit itself is still allowed.
  map.MaxDownloadSize = doc.size() - 1;
  map.set_FileName(server.Url("/city.vtd"));
  EXPECT_EQ(messages.Messages(), std::vector<std::string>{kFailed});
  EXPECT_FALSE(QFile::exists(QString::fromStdString(appData.CachePath("city.vtd"))));
  map.MaxDownloadSize = doc.size();
  // This fetches again although caching is on by default, because the failed attempt left no file
  // behind.
  map.set_FileName(server.Url("/city.vtd"));
  // Still the one message from the first attempt, so the second raised none.
  EXPECT_EQ(messages.Messages().size(), 1u);
  EXPECT_EQ(SquareCount(map.Document()), 2);
}

TEST(MapViewDownload, AProxyWithoutPortIsAnErrorTheUserSees) {
  ScopedAppData appData;
  // Whatever listens where a guessed port would lead must not be asked.
  QTcpServer guessed;
  // If another program holds the port, listen fails and no connection can be noticed. The result
  // is therefore printed with the check and not required.
  const bool listening = guessed.listen(QHostAddress::LocalHost, 8080);
  bool asked = false;
  QObject::connect(&guessed, &QTcpServer::newConnection, [&] { asked = true; });
  TTovVelmora map;
  MessageRecorder messages;
  map.Proxy = "127.0.0.1";
  map.ProxyPort = 0;
  map.set_FileName("http://maps.example/city.vtd");
  // A connection would be reported only when events run, so they must run before the flag is read.
  QCoreApplication::processEvents();
  EXPECT_EQ(messages.Messages(), std::vector<std::string>{kFailed});
  EXPECT_FALSE(asked) << listening;
  EXPECT_EQ(map.DownloadProgress(), TTovVelmora::kIdle);
}

TEST(MapViewDownload, TheLoadersMessageMayDeleteTheControl) {
  // A message service whose box lets the user close the host meanwhile.
  struct Closing final : ui::MessageService {
    QPointer<TTovVelmora> map;
    int shown = 0;
    void ShowMessage(const std::string&) override {
      ++shown;
      // Deletes the control in the middle of its own set_FileName, which must not touch its
      // members once the message returns. The QPointer then becomes null, so a second message
      // would delete nothing.
      delete map.data();
    }
  };
  auto closing = std::make_unique<Closing>();
  // Ownership moves to the message service in the next step. This plain pointer stays usable only
  // until the previous service is put back, so the count is read before that.
  Closing* service = closing.get();
  auto previous = ui::SetMessageService(std::move(closing));
  service->map = new TTovVelmora;
  QPointer<TTovVelmora> watch(service->map);
  // A local name, so the message comes from the document loader with no download involved.
  watch->set_FileName("no/such/folder/city.vtd");
  EXPECT_EQ(service->shown, 1);
  EXPECT_TRUE(watch.isNull());
  ui::SetMessageService(std::move(previous));
}

TEST(MapViewDownload, TheControlMayGoAwayWhileItDownloads) {
  ScopedAppData appData;
  auto* map = new TTovVelmora;
  QPointer<TTovVelmora> watch(map);
  TestServer server([&](const TestRequest&) {
    // The deletion is posted while set_FileName is waiting for the answer. It may run during that
    // wait or after it, and the control has to cope with both.
    map->deleteLater();
    return TestServer::Ok(DocumentBytes({{0, 0, 10}}));
  });
  map->set_FileName(server.Url("/city.vtd"));
  // No event loop runs in the test itself, so a deletion still pending must be delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watch.isNull());
  // Does nothing when the control is gone, and frees it when the check above has failed.
  delete watch.data();
}

TEST(MapViewDownload, ProxyCredentialsGoToTheProxyOnly) {
  ScopedAppData appData;
  const QByteArray doc = DocumentBytes({{0, 0, 10}});
  // Basic authentication sends the user, a colon and the password encoded as Base64.
  const QByteArray expected = "Basic " + QByteArray("mapuser:s3cret").toBase64();
  // A proxy that asks for credentials first.
  TestServer proxy([&](const TestRequest& r) {
    // A request without the right header gets the challenge, and the client is expected to repeat
    // it with credentials. More than one request may arrive, so the test looks at the last one for
    // the final form.
    if (r.Header("Proxy-Authorization") != expected)
      return TestServer::Status(407, "Proxy Authentication Required", "Proxy-Authenticate: Basic realm=\"maps\"\r\n");
    return TestServer::Ok(doc);
  });
  TTovVelmora map;
  MessageRecorder messages;
  map.Proxy = "127.0.0.1";
  map.ProxyPort = proxy.Port();
  map.ProxyUser = "mapuser";
  map.ProxyPassword = "s3cret";
  map.set_FileName("http://maps.example/Town/City.vtd");

  EXPECT_TRUE(messages.Messages().empty());
  EXPECT_EQ(SquareCount(map.Document()), 1);
  ASSERT_FALSE(proxy.Requests().empty());
  const TestRequest& last = proxy.Requests().back();
  // A proxy is asked with the full address, not just the path, so the host name never has to be
  // looked up by the control.
  EXPECT_EQ(last.line, "GET http://maps.example/Town/City.vtd HTTP/1.1");
  EXPECT_EQ(last.Header("Proxy-Authorization"), expected);
  for (const TestRequest& r : proxy.Requests()) EXPECT_TRUE(r.Header("Authorization").isEmpty()) << r.headers.data();
}

TEST(MapViewDownload, WithoutProxyTheOriginNeverSeesTheCredentials) {
  ScopedAppData appData;
  const QByteArray doc = DocumentBytes({{0, 0, 10}});
  TestServer origin([&](const TestRequest&) { return TestServer::Ok(doc); });
  TTovVelmora map;
  // The credentials are set but no proxy is, so there is nobody they may be sent to.
  map.ProxyUser = "mapuser";
  map.ProxyPassword = "s3cret";
  map.set_FileName(origin.Url("/city.vtd"));
  ASSERT_EQ(origin.Requests().size(), 1u);
  const QByteArray& headers = origin.Requests()[0].headers;
  // In lower case one search finds both "Authorization" and "Proxy-Authorization".
  EXPECT_FALSE(headers.toLower().contains("authorization")) << headers.data();
  // Base64 depends on case, so this searches the headers as they came. It would also find the
  // credentials under a header of another name.
  EXPECT_FALSE(headers.contains(QByteArray("mapuser:s3cret").toBase64()));
}

}  // namespace
