/*
 * Serves canned HTTP responses on the loopback interface and records what was asked. Each accepted
 * connection collects bytes until the blank line that ends the headers; the request is then
 * stored, passed to the handler, and answered. All of this happens in Qt signal callbacks, so
 * nothing moves unless an event loop runs in the server's thread.
 */
#include "tests/control/TestServer.h"

#include <memory>

QByteArray TestRequest::Header(const QByteArray& name) const {
  for (const QByteArray& line : headers.split('\n')) {
    const int colon = line.indexOf(':');
    if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower()) return line.mid(colon + 1).trimmed();
  }
  return {};
}

TestServer::TestServer(Handler handler) : handler_(std::move(handler)) {
  QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { Accept(); });
  // Port 0 lets the system pick a free one, which Port() then reports.
  server_.listen(QHostAddress::LocalHost, 0);
}

TestServer::~TestServer() { server_.close(); }

std::string TestServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(Port()) + path;
}

QByteArray TestServer::Ok(const QByteArray& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" +
         body;
}

QByteArray TestServer::Status(int code, const QByteArray& reason, const QByteArray& extraHeaders) {
  return "HTTP/1.1 " + QByteArray::number(code) + " " + reason + "\r\n" + extraHeaders +
         "Content-Length: 0\r\nConnection: close\r\n\r\n";
}

void TestServer::Accept() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    // A request may arrive in several pieces, so the buffer must outlive one callback; the
    // lambda's copy of the pointer keeps it.
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
      buffer->append(socket->readAll());
      const int end = buffer->indexOf("\r\n\r\n");
      if (end < 0) return;
      TestRequest request;
      const int eol = buffer->indexOf("\r\n");
      request.line = buffer->left(eol);
      request.headers = buffer->mid(eol + 2, end - eol - 2);
      buffer->remove(0, end + 4);
      requests_.push_back(request);
      const QByteArray response = handler_(request);
      if (response.isEmpty()) return;
      socket->write(response);
      // Closes only after the pending response bytes have been written.
      socket->disconnectFromHost();
    });
  }
}
