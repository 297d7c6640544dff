/*
 * Sends one blocking HTTP POST through libcurl and collects the answer in memory. endpointUrl()
 * checks and completes an address beforehand; httpPost() takes the result as its URL and does not
 * repeat those checks. While curl_easy_perform() runs, libcurl calls onHeader() and onBody(),
 * which write to the caller's HttpResponse through a shared Received. Small deleter types release
 * the libcurl objects on every return path. An HTTP error status still counts as an answer here,
 * and judging it is left to the caller.
 */
#include "cimclient/HttpTransport.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

namespace ZARN {
namespace CimClient {

// 16 MiB, or 16777216 bytes. A body of exactly that size is accepted; one byte more is refused.
const std::size_t kMaxResponseSize = 16 * 1024 * 1024;

namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
// Owns a string handed out by curl_url_get(), which must be released with curl_free(). A part that
// was not found leaves the pointer null, and curl_free() accepts that.
struct CurlText {
  char* text = nullptr;
  ~CurlText() { curl_free(text); }
};

// The context pointer of both callbacks. It borrows the response, which must outlive the transfer.
struct Received {
  HttpResponse* response;
};

std::string trimmed(const char* data, std::size_t size) {
  std::size_t start = 0, end = size;
  while (start < end && std::isspace(static_cast<unsigned char>(data[start]))) ++start;
  while (end > start && std::isspace(static_cast<unsigned char>(data[end - 1]))) --end;
  return std::string(data + start, end - start);
}

// May be called many times for one body, so the limit is tested against the sum so far, before
// anything is appended.
size_t onBody(char* data, size_t size, size_t count, void* context) {
  Received* received = static_cast<Received*>(context);
  size_t length = size * count;
  if (received->response->body.size() + length > kMaxResponseSize) {
    received->response->tooLarge = true;
    // A count other than `length` makes libcurl abort the transfer with a write error; tooLarge
    // lets httpPost() tell this from a lost connection.
    return 0;
  }
  received->response->body.append(data, length);
  return length;
}

// Called once per header line, the status line first; after an interim
// "100 Continue" a second status line starts the real response.
size_t onHeader(char* data, size_t size, size_t count, void* context) {
  Received* received = static_cast<Received*>(context);
  size_t length = size * count;
  std::string line = trimmed(data, length);
  // A status line drops the reason and CIMError of an earlier one, so an interim response leaves
  // nothing behind. "HTTP/1.1 401 Unauthorized" has its second blank at 12 and gives
  // "Unauthorized"; "HTTP/2 200" has no second blank and gives an empty reason.
  if (line.compare(0, 5, "HTTP/") == 0) {
    std::size_t code = line.find(' ');
    std::size_t reason = code == std::string::npos ? code : line.find(' ', code + 1);
    received->response->reason = reason == std::string::npos ? "" : line.substr(reason + 1);
    received->response->cimError.clear();
    return length;
  }
  std::size_t colon = line.find(':');
  // Header names ignore case. The length test is needed because comparing only `colon` characters
  // would also match a shorter name such as "CIM".
  if (colon != std::string::npos && strncasecmp(line.c_str(), "CIMError", colon) == 0 &&
      colon == std::strlen("CIMError"))
    received->response->cimError = trimmed(line.c_str() + colon + 1, line.size() - colon - 1);
  return length;
}

}  // namespace

bool endpointUrl(const std::string& url, std::string& endpoint, std::string& error) {
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  if (!parsed) {
    error = "out of memory";
    return false;
  }
  if (curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    error = "the broker address \"" + url + "\" is not a valid URL";
    return false;
  }
  CurlText scheme, user, password, path;
  curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme.text, 0);
  if (scheme.text == nullptr ||
      (std::strcmp(scheme.text, "http") != 0 && std::strcmp(scheme.text, "https") != 0)) {
    error = "the broker address must be an http or https URL";
    return false;
  }
  curl_url_get(parsed.get(), CURLUPART_USER, &user.text, 0);
  curl_url_get(parsed.get(), CURLUPART_PASSWORD, &password.text, 0);
  if (user.text != nullptr || password.text != nullptr) {
    // Not echoed: it may hold a password.
    error = "the broker address must not carry a user or password; use \"cim_user\" and "
            "\"cim_password_file\"";
    return false;
  }
  curl_url_get(parsed.get(), CURLUPART_PATH, &path.text, 0);
  if (path.text == nullptr || std::strcmp(path.text, "/") == 0 || path.text[0] == '\0')
    curl_url_set(parsed.get(), CURLUPART_PATH, "/cimom", 0);
  CurlText full;
  if (curl_url_get(parsed.get(), CURLUPART_URL, &full.text, 0) != CURLUE_OK ||
      full.text == nullptr) {
    error = "the broker address \"" + url + "\" is not a valid URL";
    return false;
  }
  endpoint = full.text;
  return true;
}

bool httpPost(const HttpRequest& request, HttpResponse& response, std::string& error) {
  response = HttpResponse();
  std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
  if (!curl) {
    error = "cannot initialise libcurl";
    return false;
  }
  std::unique_ptr<curl_slist, ListDeleter> headers;
  for (const std::string& header : request.headers) {
    // Appending returns the head of the list, which is the same pointer from the second header on.
    // The old pointer is therefore released before the reset, or the list just extended would be
    // freed. On failure the unique_ptr still owns the old list and frees it.
    curl_slist* extended = curl_slist_append(headers.get(), header.c_str());
    if (extended == nullptr) {
      error = "out of memory";
      return false;
    }
    headers.release();
    headers.reset(extended);
  }

  Received received{&response};
  char curlError[CURL_ERROR_SIZE] = "";
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, curlError);
  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect is not followed, so the credentials and the body go to the configured address only
  // and a 3xx status reaches the caller.
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for its time-outs, which would affect the whole process.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_POST, 1L);
  // libcurl does not copy this data, so request.body must stay unchanged until the transfer ends.
  // The explicit size spares it from looking for a terminating null.
  curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
  curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  long connectMilliseconds = request.connectTimeoutSeconds * 1000;
  long totalMilliseconds = request.timeoutSeconds * 1000;
  // The limit can only shorten the time-outs. With 10 and 300 seconds set, a limit of 60000 leaves
  // connecting at 10000 and cuts the total to 60000; a limit of 5000 lowers both to 5000. Zero or
  // less changes nothing.
  if (request.timeLimitMilliseconds > 0) {
    connectMilliseconds = std::min(connectMilliseconds, request.timeLimitMilliseconds);
    totalMilliseconds = std::min(totalMilliseconds, request.timeLimitMilliseconds);
  }
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, connectMilliseconds);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, totalMilliseconds);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, request.verifyPeer ? 1L : 0L);
  // 2 asks that the certificate match the host name; both checks are switched together.
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, request.verifyPeer ? 2L : 0L);
  if (!request.caFile.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, request.caFile.c_str());
  if (request.authenticate) {
    curl_easy_setopt(handle, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(handle, CURLOPT_USERNAME, request.user.c_str());
    curl_easy_setopt(handle, CURLOPT_PASSWORD, request.password.c_str());
  }
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &received);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &received);

  CURLcode result = curl_easy_perform(handle);
  // An abort caused by onBody() is reported as an answer with tooLarge set, not as a connection
  // failure.
  if (result != CURLE_OK && !response.tooLarge) {
    // The buffer holds the more detailed text but may be empty, so the general text for the code
    // stands in.
    error = curlError[0] != '\0' ? curlError : curl_easy_strerror(result);
    return false;
  }
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
  return true;
}

}  // namespace CimClient
}  // namespace ZARN
