// Sends export requests to listeners over HTTP or HTTPS. The server's
// certificate and host name are checked against the system's CAs, or the
// CA file given. One client sends one request at a time and keeps its
// connection to a listener open between requests.
#ifndef ZARN_CIMXML_DELIVERY_EXPORTCLIENT_H
#define ZARN_CIMXML_DELIVERY_EXPORTCLIENT_H

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

namespace ZARN {
namespace CimXml {

struct ExportClientOptions {
  // Until the connection (TLS included) stands, and for the whole request;
  // a listener that accepts and never answers is given up after `timeout`.
  std::chrono::milliseconds connectTimeout{std::chrono::seconds(10)};
  std::chrono::milliseconds timeout{std::chrono::seconds(30)};
  // PEM CA certificates to check listeners' certificates against; empty:
  // the system's.
  std::string caFile;
};

struct ExportResult {
  enum class Kind {
    // The listener took the indication.
    Delivered,
    // No HTTP answer: no connection, a failed TLS handshake, a time-out,
    // or cancel().
    Unreachable,
    // The listener answered and did not take it: an ERROR, an HTTP status
    // other than 200, or an answer that is not an export response.
    Refused,
  };
  Kind kind = Kind::Unreachable;
  // What went wrong, for the log.
  std::string error;
};

class ExportClient {
 public:
  explicit ExportClient(ExportClientOptions options);
  ~ExportClient();
  ExportClient(const ExportClient&) = delete;
  ExportClient& operator=(const ExportClient&) = delete;

  // Posts an ExportIndication body to `url` and reads the answer.
  ExportResult post(const std::string& url, const std::string& body);

  // Ends a post() in progress at once, from any thread, and makes every
  // later one fail without sending.
  void cancel();

 private:
  struct Handles;
  ExportClientOptions m_options;
  std::unique_ptr<Handles> m_handles;
  std::atomic<bool> m_cancelled{false};
};

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_DELIVERY_EXPORTCLIENT_H
