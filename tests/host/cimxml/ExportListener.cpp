#include "ExportListener.h"

#include <httplib.h>

#include <regex>

// Debian's cpp-httplib is not built for ThreadSanitizer: what its servers'
// threads share (function-local statics initialised under a guard whose
// fast path uninstrumented code hides) looks unsynchronised to the
// sanitizer once a second listener runs in the process. Races inside the
// library are not what the tests that use a listener look at; a program
// that defines this hook too (cimd_concurrency_test) does not use a
// listener.
extern "C" const char* __tsan_default_suppressions() { return "race:libcpp-httplib.so\n"; }

namespace cimd_test {

namespace {

const std::chrono::minutes kPatience(1);

std::string firstMatch(const std::string& text, const std::regex& pattern) {
  std::smatch m;
  return std::regex_search(text, m, pattern) ? m[1].str() : std::string();
}

std::string answer(const std::string& messageId, bool taken) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<CIM CIMVERSION=\"2.0\" DTDVERSION=\"2.0\"><MESSAGE ID=\"" +
      messageId + "\" PROTOCOLVERSION=\"1.0\"><SIMPLEEXPRSP><EXPMETHODRESPONSE NAME=\"ExportIndication\">";
  if (!taken) out += "<ERROR CODE=\"1\" DESCRIPTION=\"not taken\"/>";
  return out + "</EXPMETHODRESPONSE></SIMPLEEXPRSP></MESSAGE></CIM>";
}

}  // namespace

std::string indicationIdentifier(const std::string& body) {
  static const std::regex kPattern(
      "<PROPERTY NAME=\"IndicationIdentifier\" TYPE=\"string\"><VALUE>([^<]*)</VALUE>");
  return firstMatch(body, kPattern);
}

ExportListener::ExportListener(int port, X509* certificate, EVP_PKEY* key) : m_tls(certificate != nullptr) {
  if (m_tls)
    m_server.reset(new httplib::SSLServer(certificate, key));
  else
    m_server.reset(new httplib::Server);
  m_server->set_tcp_nodelay(true);
  m_server->Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
    ReceivedExport r;
    r.body = request.body;
    r.contentType = request.get_header_value("Content-Type");
    r.cimExport = request.get_header_value("CIMExport");
    r.cimExportMethod = request.get_header_value("CIMExportMethod");
    r.at = std::chrono::steady_clock::now();
    Judge judge;
    std::function<void(const ReceivedExport&)> onReceipt;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      judge = m_judge;
      onReceipt = m_onReceipt;
    }
    if (onReceipt) onReceipt(r);
    const bool taken = !judge || judge(r.body);
    static const std::regex kId("<MESSAGE ID=\"([^\"]*)\"");
    response.set_header("CIMExport", "MethodResponse");
    response.set_content(answer(firstMatch(r.body, kId), taken), "application/xml; charset=\"utf-8\"");
    std::lock_guard<std::mutex> lock(m_mutex);
    m_received.push_back(std::move(r));
    m_changed.notify_all();
  });
  if (port == 0) {
    m_port = m_server->bind_to_any_port("127.0.0.1");
  } else if (m_server->bind_to_port("127.0.0.1", port)) {
    m_port = port;
  }
  if (m_port <= 0) return;
  m_thread = std::thread([this] { m_server->listen_after_bind(); });
  // stop() does nothing to a server that is not running yet.
  while (!m_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ExportListener::~ExportListener() {
  m_server->stop();
  if (m_thread.joinable()) m_thread.join();
}

std::string ExportListener::url() const {
  return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + "/listener";
}

void ExportListener::setJudge(Judge judge) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_judge = std::move(judge);
}

void ExportListener::setOnReceipt(std::function<void(const ReceivedExport&)> onReceipt) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_onReceipt = std::move(onReceipt);
}

bool ExportListener::waitForCount(std::size_t count) {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_changed.wait_for(lock, kPatience, [&] { return m_received.size() >= count; });
}

bool ExportListener::waitForIdentifier(const std::string& identifier) {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_changed.wait_for(lock, kPatience, [&] {
    for (const ReceivedExport& r : m_received)
      if (indicationIdentifier(r.body) == identifier) return true;
    return false;
  });
}

std::vector<ReceivedExport> ExportListener::received() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_received;
}

}  // namespace cimd_test
