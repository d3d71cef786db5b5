#include "platform/net/HttpGet.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <cstdio>
#include <memory>

namespace net {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

QNetworkProxy MakeProxy(const Proxy& p) {
  if (p.host.empty()) return QNetworkProxy(QNetworkProxy::NoProxy);
  const quint16 port = p.port > 0 && p.port <= 65535 ? quint16(p.port) : quint16(8080);
  return QNetworkProxy(QNetworkProxy::HttpProxy, QString::fromUtf8(p.host), port, QString::fromUtf8(p.user),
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

  const std::string part = request.file + ".part";
  std::remove(part.c_str());
  FilePtr out(std::fopen(part.c_str(), "wb"));
  if (!out) return Fail("cannot create the file");

  QNetworkAccessManager manager;
  manager.setProxy(MakeProxy(request.proxy));
  QNetworkRequest req(url);
  req.setTransferTimeout(request.timeoutMs > 0 ? request.timeoutMs : 5000);
  std::unique_ptr<QNetworkReply> reply(manager.get(req));

  bool writeFailed = false;
  auto drain = [&] {
    const QByteArray chunk = reply->readAll();
    if (!chunk.isEmpty() && std::fwrite(chunk.constData(), 1, size_t(chunk.size()), out.get()) != size_t(chunk.size()))
      writeFailed = true;
  };
  QEventLoop loop;
  QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, drain);
  QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
    if (request.progress) request.progress(received, total > 0 ? total : 0);
  });
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  if (!reply->isFinished()) loop.exec();
  drain();

  GetResult result{true, {}};
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (reply->error() != QNetworkReply::NoError)
    // The code only: Qt's own text can carry the address with its user info.
    result = Fail("network error " + std::to_string(int(reply->error())));
  else if (status < 200 || status > 299)
    result = Fail("HTTP status " + std::to_string(status));
  else if (writeFailed || std::fflush(out.get()) != 0)
    result = Fail("cannot write the file");
  out.reset();
  if (result.ok && std::rename(part.c_str(), request.file.c_str()) != 0) result = Fail("cannot replace the file");
  if (!result.ok) std::remove(part.c_str());
  return result;
}

}  // namespace net
