// One HTTP(S) POST to the broker, through libcurl.
#ifndef ZARN_TOOLS_CIMCLIENT_HTTPTRANSPORT_H
#define ZARN_TOOLS_CIMCLIENT_HTTPTRANSPORT_H

#include <string>
#include <vector>

namespace ZARN {
namespace CimClient {

// The largest response body accepted.
extern const std::size_t kMaxResponseSize;

struct HttpRequest {
  std::string url;                   // from endpointUrl()
  std::vector<std::string> headers;  // "Name: value", without line breaks
  std::string body;
  bool authenticate = false;         // Basic authentication with user and password
  std::string user;
  std::string password;
  std::string caFile;                // empty: the system's CA store
  bool verifyPeer = true;            // false: any certificate and host name do
  long connectTimeoutSeconds = 10;
  long timeoutSeconds = 300;
  // More than zero: the whole call, connecting included, ends within this
  // many milliseconds even when the time-outs above allow longer.
  long timeLimitMilliseconds = 0;
};

struct HttpResponse {
  long status = 0;        // 200, 401, ...
  std::string reason;     // the status line's reason phrase
  std::string cimError;   // the CIMError header, when sent
  std::string body;
  bool tooLarge = false;  // the body passed kMaxResponseSize and was cut off
};

// The URL to post CIM-XML requests to for the broker address `url`: an
// address without a path (or with "/" alone) gets the standard "/cimom".
// False with `error` when `url` is not an http or https URL, or carries a
// user or password (those come from their own settings).
bool endpointUrl(const std::string& url, std::string& endpoint, std::string& error);

// Sends the request and waits for the whole response, within the time-outs.
// The server certificate and host name are verified for https. False with
// `error` (libcurl's description) when no response came: the broker cannot be
// reached, the TLS handshake fails or a time-out passes. Any HTTP status
// counts as a response, and so does one whose body grew past
// kMaxResponseSize (flagged `tooLarge`; the rest is not read).
bool httpPost(const HttpRequest& request, HttpResponse& response, std::string& error);

}  // namespace CimClient
}  // namespace ZARN

#endif
