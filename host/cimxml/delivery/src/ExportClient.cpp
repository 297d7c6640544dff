/*
 * Posts one body at a time through a single libcurl easy handle, driven by a multi handle so that
 * another thread can interrupt the wait. The constructor sets the options that hold for every
 * request; post() adds the URL and body, runs the transfer and sorts its outcome into an
 * ExportResult. The answer and error buffers are shared between calls, so calls to post() must not
 * overlap.
 */
#include "zarn/cimxml/delivery/ExportClient.h"

#include <curl/curl.h>

#include <mutex>

#include "zarn/cimxml/delivery/ExportMessage.h"

namespace ZARN {
namespace CimXml {

namespace {

// An export answer is a few hundred bytes; a listener sending more than
// this is not answering an export.
const std::size_t kMaxAnswer = 1024 * 1024;

// How long one wait for the sockets lasts at most, so that a cancel() that
// the wake-up somehow missed is still seen soon.
const int kPollMilliseconds = 1000;

// Returning less than was offered makes libcurl end the transfer with CURLE_WRITE_ERROR, which
// post() reports as Refused.
size_t onBody(char* data, size_t size, size_t count, void* context) {
  std::string* body = static_cast<std::string*>(context);
  const size_t length = size * count;
  if (body->size() + length > kMaxAnswer) return 0;
  body->append(data, length);
  return length;
}

void initialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// The easy handle keeps pointers to `headers`, `body` and `error`, so they must stay at one
// address and outlive it; it is therefore cleaned up first.
struct ExportClient::Handles {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string body;
  char error[CURL_ERROR_SIZE] = "";

  ~Handles() {
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
    curl_slist_free_all(headers);
  }
};

ExportClient::ExportClient(ExportClientOptions options) : m_options(std::move(options)), m_handles(new Handles) {
  initialiseCurlOnce();
  Handles& h = *m_handles;
  h.multi = curl_multi_init();
  h.easy = curl_easy_init();
  for (const std::string& header : exportRequestHeaders()) {
    curl_slist* more = curl_slist_append(h.headers, header.c_str());
    if (more) h.headers = more;
  }
  // A constructor cannot return the failure; post() checks the handles and reports it.
  if (h.easy == nullptr) return;
  CURL* e = h.easy;
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, h.error);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect is not followed: its 3xx status reaches post() and counts as Refused.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_POST, 1L);
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, h.headers);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_options.connectTimeout.count()));
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(m_options.timeout.count()));
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!m_options.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, m_options.caFile.c_str());
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &h.body);
}

ExportClient::~ExportClient() = default;

void ExportClient::cancel() {
  // The flag goes first, so that post(), once woken, finds it set. curl_multi_wakeup() may be
  // called from another thread while the handle is in use.
  m_cancelled.store(true);
  if (m_handles->multi) curl_multi_wakeup(m_handles->multi);
}

ExportResult ExportClient::post(const std::string& url, const std::string& body) {
  using Kind = ExportResult::Kind;
  Handles& h = *m_handles;
  if (m_cancelled.load()) return {Kind::Unreachable, "cancelled"};
  if (h.multi == nullptr || h.easy == nullptr || h.headers == nullptr) return {Kind::Unreachable, "cannot set up libcurl"};
  h.body.clear();
  h.error[0] = '\0';
  curl_easy_setopt(h.easy, CURLOPT_URL, url.c_str());
  // libcurl does not copy these bytes: `body` must stay unchanged until the handle is removed
  // below.
  curl_easy_setopt(h.easy, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(h.easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  if (curl_multi_add_handle(h.multi, h.easy) != CURLM_OK) return {Kind::Unreachable, "cannot start the request"};

  CURLcode result = CURLE_OK;
  bool finished = false;
  while (!m_cancelled.load()) {
    int running = 0;
    if (curl_multi_perform(h.multi, &running) != CURLM_OK) break;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(h.multi, &left)) {
      if (message->msg == CURLMSG_DONE) {
        result = message->data.result;
        finished = true;
      }
    }
    if (finished) break;
    if (curl_multi_poll(h.multi, nullptr, 0, kPollMilliseconds, nullptr) != CURLM_OK) break;
  }
  // Needed on every way out of the loop, or the next post() could not add the handle again. The
  // multi handle keeps a reusable connection for that next request.
  curl_multi_remove_handle(h.multi, h.easy);

  // A transfer that finished is judged by its result, even if cancel() came just afterwards.
  if (!finished) return {Kind::Unreachable, m_cancelled.load() ? "cancelled" : "libcurl failed"};
  if (result != CURLE_OK) {
    if (result == CURLE_WRITE_ERROR) return {Kind::Refused, "the answer is too long"};
    return {Kind::Unreachable, h.error[0] != '\0' ? h.error : curl_easy_strerror(result)};
  }
  long status = 0;
  curl_easy_getinfo(h.easy, CURLINFO_RESPONSE_CODE, &status);
  if (status != 200) return {Kind::Refused, "HTTP status " + std::to_string(status)};
  std::string error;
  if (!readExportResponse(h.body, &error)) return {Kind::Refused, error};
  return {Kind::Delivered, std::string()};
}

}  // namespace CimXml
}  // namespace ZARN
