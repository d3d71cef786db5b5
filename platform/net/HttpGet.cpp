/*
 * Fetches one http or https URL into a sibling .part file and renames it over the target once the
 * checks have passed. The calling thread waits in a nested event loop while the reply's signals
 * drive the work: readyRead drains the body to disk, metaDataChanged checks the announced length,
 * and a repeating timer watches the pace. These handlers share the byte count, the body's opening
 * bytes and one failure text, which ends the transfer when first set.
 */
#include "platform/net/HttpGet.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace net {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Bytes Qt may hold for us before it stops reading the socket: the body
// waits in the network, not in memory.
constexpr qint64 kReadBuffer = 256 * 1024;
constexpr qint64 kChunk = 64 * 1024;

QNetworkProxy MakeProxy(const Proxy& p) {
  if (p.host.empty()) return QNetworkProxy(QNetworkProxy::NoProxy);
  return QNetworkProxy(QNetworkProxy::HttpProxy, QString::fromUtf8(p.host), quint16(p.port), QString::fromUtf8(p.user),
                       QString::fromUtf8(p.password));
}

GetResult Fail(std::string why) { return GetResult{false, std::move(why)}; }

}  // namespace

GetResult HttpGetToFile(const GetRequest& request) {
  if (!QCoreApplication::instance()) return Fail("no event loop");
  const QUrl url(QString::fromUtf8(request.url), QUrl::TolerantMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https"))
    return Fail("not an http address");
  // A proxy without a port is a setting left out, not a guess at one.
  if (!request.proxy.host.empty() && (request.proxy.port < 1 || request.proxy.port > 65535))
    return Fail("no proxy port");

  const std::string part = request.file + ".part";
  std::remove(part.c_str());
  FilePtr out(std::fopen(part.c_str(), "wb"));
  if (!out) return Fail("cannot create the file");

  QNetworkAccessManager manager;
  manager.setProxy(MakeProxy(request.proxy));
  QNetworkRequest req(url);
  // Declared after the manager so that it is destroyed first; the manager would otherwise delete
  // its child reply as well.
  std::unique_ptr<QNetworkReply> reply(manager.get(req));
  reply->setReadBufferSize(kReadBuffer);

  std::string failure;
  // Keeps the first reason only. The abort makes the reply finish with an error of its own, which
  // ends the loop, so the result below has to look at this text before it asks the reply.
  auto fail = [&](std::string why) {
    if (!failure.empty()) return;
    failure = std::move(why);
    reply->abort();
  };
  int64_t received = 0;
  std::string head;
  bool judged = false;
  auto judge = [&] {
    judged = true;
    if (request.accept && !request.accept(head)) fail("not an accepted body");
  };
  // Reading here is also what makes room in the bounded read buffer; without it a large body would
  // stall.
  auto drain = [&] {
    while (failure.empty() && reply->bytesAvailable() > 0) {
      const QByteArray chunk = reply->read(kChunk);
      if (chunk.isEmpty()) break;
      const int64_t size = chunk.size();
      // Checked before the write, so the file stays within the limit: with maxBytes 100 and 90
      // received, a chunk of 11 fails and none of it is written.
      if (size > request.maxBytes - received) {
        fail("body too large");
        return;
      }
      received += size;
      if (std::fwrite(chunk.constData(), 1, size_t(size), out.get()) != size_t(size)) {
        fail("cannot write the file");
        return;
      }
      if (!judged && head.size() < request.acceptBytes) {
        head.append(chunk.constData(), std::min(size_t(size), request.acceptBytes - head.size()));
        if (head.size() >= request.acceptBytes) judge();
      }
    }
  };
  QEventLoop loop;
  QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
    bool known = false;
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && announced > request.maxBytes) fail("body too large");
  });
  QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, drain);
  QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop, [&](qint64 got, qint64 total) {
    // Qt reports an unknown total as -1, which is passed on as 0.
    if (request.progress && failure.empty()) request.progress(got, total > 0 ? total : 0);
  });
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QTimer period;
  int64_t mark = 0;
  // Counts the bytes drained since the last tick, not the total: at the defaults, 1000 bytes in
  // five seconds end the transfer even if megabytes came before.
  QObject::connect(&period, &QTimer::timeout, &loop, [&] {
    if (received - mark < request.minBytesPerTimeout) fail("time-out");
    mark = received;
  });
  period.start(request.timeoutMs > 0 ? request.timeoutMs : 5000);
  if (!reply->isFinished()) loop.exec();
  period.stop();
  // Picks up what was still buffered when the reply finished. A body shorter than acceptBytes
  // never reached the limit in drain, so it is judged just after this.
  drain();
  if (failure.empty() && !judged) judge();

  GetResult result{true, {}};
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (!failure.empty())
    result = Fail(failure);
  else if (reply->error() != QNetworkReply::NoError)
    // The code only: Qt's own text can carry the address with its user info.
    result = Fail("network error " + std::to_string(int(reply->error())));
  else if (status < 200 || status > 299)
    result = Fail("HTTP status " + std::to_string(status));
  else if (std::fflush(out.get()) != 0)
    result = Fail("cannot write the file");
  out.reset();
  if (result.ok && std::rename(part.c_str(), request.file.c_str()) != 0) result = Fail("cannot replace the file");
  if (!result.ok) std::remove(part.c_str());
  return result;
}

}  // namespace net
