#pragma once
// A one-thread HTTP server for download tests. It answers each request with
// what the handler returns and closes the connection; it runs inside whatever
// event loop the client under test keeps going.
#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <string>
#include <vector>

struct TestRequest {
  QByteArray line;     // "GET /Maps/City.vtd HTTP/1.1"
  QByteArray headers;  // everything after the request line, lower-cased names kept as sent
  QByteArray Header(const QByteArray& name) const;
};

class TestServer {
 public:
  // The handler's return value is written as the whole response; an empty one
  // leaves the connection open without answer.
  using Handler = std::function<QByteArray(const TestRequest&)>;

  explicit TestServer(Handler handler);
  ~TestServer();

  quint16 Port() const { return server_.serverPort(); }
  std::string Url(const std::string& path) const;
  const std::vector<TestRequest>& Requests() const { return requests_; }

  static QByteArray Ok(const QByteArray& body);
  static QByteArray Status(int code, const QByteArray& reason, const QByteArray& extraHeaders = {});

 private:
  void Accept();

  QTcpServer server_;
  Handler handler_;
  std::vector<TestRequest> requests_;
};
