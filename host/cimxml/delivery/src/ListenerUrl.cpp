/*
 * Checks a listener's address with libcurl's URL parser and rebuilds it without its credentials
 * for the log. Both public functions go through parse(), and small owner types free the handle and
 * the strings read from it, on early returns too.
 */
#include "zarn/cimxml/delivery/ListenerUrl.h"

#include <curl/curl.h>

#include <cstring>
#include <memory>

namespace ZARN {
namespace CimXml {

namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

struct CurlText {
  char* text = nullptr;
  ~CurlText() { curl_free(text); }
};

std::unique_ptr<CURLU, UrlDeleter> parse(const std::string& url) {
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  // With flags 0 libcurl wants a scheme it supports, so a bare host name comes back as null here,
  // as does a handle that could not be allocated.
  if (parsed && curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) parsed.reset();
  return parsed;
}

}  // namespace

bool checkListenerUrl(const std::string& url, std::string* error) {
  std::unique_ptr<CURLU, UrlDeleter> parsed = parse(url);
  if (!parsed) {
    *error = "the listener's address is not a URL";
    return false;
  }
  CurlText scheme, host;
  curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme.text, 0);
  if (scheme.text == nullptr || (std::strcmp(scheme.text, "http") != 0 && std::strcmp(scheme.text, "https") != 0)) {
    *error = "the listener's address is not an http or https URL";
    return false;
  }
  if (curl_url_get(parsed.get(), CURLUPART_HOST, &host.text, 0) != CURLUE_OK || host.text == nullptr ||
      host.text[0] == '\0') {
    *error = "the listener's address names no host";
    return false;
  }
  return true;
}

std::string urlForLog(const std::string& url) {
  std::unique_ptr<CURLU, UrlDeleter> parsed = parse(url);
  if (!parsed) return "(not a URL)";
  // Setting a part to null removes it, so user:pw@host is rebuilt as host, while the path and
  // query stay in the text.
  curl_url_set(parsed.get(), CURLUPART_USER, nullptr, 0);
  curl_url_set(parsed.get(), CURLUPART_PASSWORD, nullptr, 0);
  curl_url_set(parsed.get(), CURLUPART_OPTIONS, nullptr, 0);
  CurlText full;
  if (curl_url_get(parsed.get(), CURLUPART_URL, &full.text, 0) != CURLUE_OK || full.text == nullptr)
    return "(not a URL)";
  return full.text;
}

}  // namespace CimXml
}  // namespace ZARN
