// A CIM-XML listener for tests: an HTTP or HTTPS server on 127.0.0.1 that
// takes ExportIndication requests, records them and answers each as it is
// told (success, or an ERROR).
#ifndef ZARN_TESTS_HOST_CIMXML_EXPORTLISTENER_H
#define ZARN_TESTS_HOST_CIMXML_EXPORTLISTENER_H

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace httplib {
class Server;
}

namespace cimd_test {

struct ReceivedExport {
  std::string body;
  std::string contentType;
  std::string cimExport;
  std::string cimExportMethod;
  std::chrono::steady_clock::time_point at;
};

// The IndicationIdentifier of the indication in an export body, or empty.
std::string indicationIdentifier(const std::string& body);

class ExportListener {
 public:
  // Whether to take the export in `body`; false answers CIM_ERR_FAILED.
  using Judge = std::function<bool(const std::string& body)>;

  // On `port` (0: any free one); with a certificate and key, HTTPS.
  explicit ExportListener(int port = 0, X509* certificate = nullptr, EVP_PKEY* key = nullptr);
  ~ExportListener();
  ExportListener(const ExportListener&) = delete;
  ExportListener& operator=(const ExportListener&) = delete;

  bool ok() const { return m_port > 0; }
  int port() const { return m_port; }
  // "http://127.0.0.1:PORT/listener" (https for HTTPS).
  std::string url() const;

  void setJudge(Judge judge);
  // Called for each export as it arrives, on a server thread.
  void setOnReceipt(std::function<void(const ReceivedExport&)> onReceipt);

  // Wait at most a minute, against a test hanging for ever.
  bool waitForCount(std::size_t count);
  bool waitForIdentifier(const std::string& identifier);

  std::vector<ReceivedExport> received();

 private:
  bool m_tls;
  std::unique_ptr<httplib::Server> m_server;
  int m_port = 0;
  std::thread m_thread;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<ReceivedExport> m_received;
  Judge m_judge;
  std::function<void(const ReceivedExport&)> m_onReceipt;
};

}  // namespace cimd_test

#endif
