/*
 * Builds the daemon's settings in layers: defaults first, then named values applied one at a time
 * as text. The settings file is only a source of such pairs, so its values pass the same checks as
 * pairs applied directly. Relative paths are resolved against the root held in the settings, which
 * therefore has to be set before a path is applied. A failure stops at the first bad value and
 * leaves the earlier ones applied.
 */
#include "zarn/cimxml/settings/CimdSettings.h"

#include <tinyxml.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "zarn/cimxml/common/CimName.h"
#include "zarn/cimxml/common/Utf8Text.h"

namespace ZARN {
namespace CimXml {

const char* const kSettingsFile = "etc/zarn/zarn-cimd.xml";

namespace {

// An empty path stays empty, so a setting that means "not used" when empty does not turn into the
// root directory. With root "/opt/z", "etc/a" becomes "/opt/z/etc/a" and "/etc/a" stays as it is.
std::string below(const std::string& root, const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  return root + "/" + path;
}

// The whole text has to be one decimal number within the limits, both included; out is written
// only on success. "80x" fails because the conversion stops at the x.
bool readNumber(const std::string& text, long long min, long long max, long long* out) {
  // strtoll would turn empty text into 0 with end on the terminator, which the test below would
  // accept.
  if (text.empty()) return false;
  // strtoll sets errno on overflow but does not clear it, so an old error would otherwise count
  // against this number.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || end == nullptr || *end != '\0' || v < min || v > max) return false;
  *out = v;
  return true;
}

std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> out;
  std::string item;
  // The added blank closes the last item. "a.mof, b.mof" gives a.mof at the comma, nothing at the
  // blank after it, and b.mof at the added blank.
  for (char c : text + " ") {
    if (c == ' ' || c == ',' || c == '\t' || c == '\n') {
      if (!item.empty()) out.push_back(item);
      item.clear();
    } else {
      item += c;
    }
  }
  return out;
}

}  // namespace

CimdSettings defaultSettings(const std::string& root) {
  CimdSettings s;
  s.root = root;
  s.passwordFile = below(root, "etc/zarn/zarn-cimd.passwd");
  // The directory comes from the build; when it is absolute, below() keeps it and the root has no
  // effect on it.
  s.moduleDirectory = below(root, std::string(ZARN_CIMD_LIBDIR) + "/cmpi");
  const std::string schema = std::string(ZARN_CIMD_DATADIR) + "/zarn/schema/";
  s.registrationFile = below(root, schema + "ZARN_Internal_Module.reg");
  s.classFiles = {below(root, schema + "ZARN_Internal_Module-qualifiers.mof"),
                  below(root, schema + "ZARN_Internal_Module-base.mof"),
                  below(root, schema + "ZARN_Internal_Module.mof"),
                  below(root, schema + "ZARN_Internal_Module-interop.mof")};
  s.subscriptionDirectory = below(root, "var/lib/zarn/cimd/subscriptions");
  return s;
}

// Gives back the words that applySetting accepts for authentication. PasswordFile shares the final
// return with values outside the enum.
const char* authModeName(AuthMode mode) {
  switch (mode) {
    case AuthMode::None: return "none";
    case AuthMode::Pam: return "pam";
    case AuthMode::PasswordFile: break;
  }
  return "password_file";
}

bool applySetting(CimdSettings* s, const std::string& name, const std::string& value, std::string* error) {
  long long n = 0;
  // On success the number is in n and within the limits, so the casts in the branches lose
  // nothing. For threads, "300" fails with a message that names the range 1 to 256.
  auto number = [&](long long min, long long max) {
    if (readNumber(value, min, max, &n)) return true;
    *error = "setting " + name + ": '" + value + "' is not a whole number from " + std::to_string(min) +
             " to " + std::to_string(max);
    return false;
  };
  if (name == "address") {
    if (value.empty()) {
      *error = "setting address is empty";
      return false;
    }
    s->address = value;
  } else if (name == "port") {
    // 0 is allowed because the server then asks for any free port.
    if (!number(0, 65535)) return false;
    s->port = static_cast<int>(n);
  } else if (name == "threads") {
    if (!number(1, 256)) return false;
    s->threads = static_cast<int>(n);
  } else if (name == "max_request_size") {
    // The upper limit is 1 GiB, 1073741824 bytes.
    if (!number(1024, 1024LL * 1024 * 1024)) return false;
    s->maxRequestSize = static_cast<std::size_t>(n);
  } else if (name == "keep_alive_requests") {
    if (!number(1, 1000000)) return false;
    s->keepAliveRequests = static_cast<int>(n);
  } else if (name == "keep_alive_timeout") {
    if (!number(1, 3600)) return false;
    s->keepAliveTimeout = static_cast<int>(n);
  } else if (name == "request_timeout") {
    if (!number(1, 3600)) return false;
    s->requestTimeout = static_cast<int>(n);
  } else if (name == "header_timeout") {
    if (!number(1, 3600)) return false;
    s->headerTimeout = static_cast<int>(n);
  } else if (name == "max_connections") {
    if (!number(1, 1000000)) return false;
    s->maxConnections = static_cast<int>(n);
  } else if (name == "max_connections_per_address") {
    if (!number(1, 1000000)) return false;
    s->maxConnectionsPerAddress = static_cast<int>(n);
  } else if (name == "tls_certificate") {
    // An empty value clears the setting, since below() leaves it empty.
    s->tlsCertificate = below(s->root, value);
  } else if (name == "tls_private_key") {
    s->tlsPrivateKey = below(s->root, value);
  } else if (name == "indication_ca_file") {
    s->indicationCaFile = below(s->root, value);
  } else if (name == "https_address") {
    if (value.empty()) {
      *error = "setting https_address is empty";
      return false;
    }
    s->httpsAddress = value;
  } else if (name == "https_port") {
    if (!number(0, 65535)) return false;
    s->httpsPort = static_cast<int>(n);
  } else if (name == "allow_plain_http_credentials") {
    // Only these exact lower-case words count; "True" or "1" is an error, not a silent false.
    if (value == "true") {
      s->allowPlainHttpCredentials = true;
    } else if (value == "false") {
      s->allowPlainHttpCredentials = false;
    } else {
      *error = "setting allow_plain_http_credentials: '" + value + "' is not true or false";
      return false;
    }
  } else if (name == "accept_session_tokens") {
    if (value == "true") {
      s->acceptSessionTokens = true;
    } else if (value == "false") {
      s->acceptSessionTokens = false;
    } else {
      *error = "setting accept_session_tokens: '" + value + "' is not true or false";
      return false;
    }
  } else if (name == "authentication") {
    if (value == "password_file") {
      s->authentication = AuthMode::PasswordFile;
    } else if (value == "pam") {
      s->authentication = AuthMode::Pam;
    } else if (value == "none") {
      s->authentication = AuthMode::None;
    } else {
      *error = "setting authentication: '" + value + "' is not password_file, pam or none";
      return false;
    }
  } else if (name == "password_file") {
    s->passwordFile = below(s->root, value);
  } else if (name == "pam_service") {
    // PAM uses the service name as a file name in its configuration directory, so a slash would
    // turn it into a path.
    if (value.empty() || value.find('/') != std::string::npos) {
      *error = "setting pam_service: '" + value + "' is not a service name";
      return false;
    }
    s->pamService = value;
  } else if (name == "pam_config_dir") {
    s->pamConfigDirectory = below(s->root, value);
  } else if (name == "realm") {
    // The realm is sent between quotes in the Basic challenge, where a quote would end it early
    // and a backslash would start an escape.
    if (value.find('"') != std::string::npos || value.find('\\') != std::string::npos) {
      *error = "setting realm may not hold quotes or backslashes";
      return false;
    }
    s->realm = value;
  } else if (name == "auth_cache_seconds") {
    if (!number(0, 3600)) return false;
    s->authCacheSeconds = static_cast<int>(n);
  } else if (name == "indication_queue_limit") {
    if (!number(1, 1000000)) return false;
    s->indicationQueueLimit = static_cast<std::size_t>(n);
  } else if (name == "module_directory") {
    s->moduleDirectory = below(s->root, value);
  } else if (name == "registration_file") {
    s->registrationFile = below(s->root, value);
  } else if (name == "class_files") {
    // The given list replaces the earlier one as a whole, so files to be kept from the defaults
    // have to be named again.
    s->classFiles.clear();
    for (const std::string& f : splitList(value)) s->classFiles.push_back(below(s->root, f));
    if (s->classFiles.empty()) {
      *error = "setting class_files names no file";
      return false;
    }
  } else if (name == "log_level") {
    if (!parseLogLevel(value, &s->logLevel)) {
      *error = "setting log_level: '" + value + "' is not off, error, warn, info or debug";
      return false;
    }
  } else {
    *error = "unknown setting '" + name + "'";
    return false;
  }
  return true;
}

bool loadSettingsFile(const std::string& path, CimdSettings* settings, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": cannot be read";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  // This has to come before parsing, because TinyXML steps through UTF-8 by the length each lead
  // byte announces, and a sequence cut short would mislead it.
  if (!wholeUtf8Sequences(text.str())) {
    *error = path + ": not an XML settings file (not whole UTF-8 sequences)";
    return false;
  }
  TiXmlDocument doc;
  doc.Parse(text.str().c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (doc.Error() || doc.RootElement() == nullptr) {
    *error = path + ": not an XML settings file (" + (doc.Error() ? doc.ErrorDesc() : "empty") + ")";
    return false;
  }
  const TiXmlElement* properties = doc.RootElement()->FirstChildElement("properties");
  // A file without a properties element is valid and changes nothing.
  if (properties == nullptr) return true;
  // Properties apply in file order, so of two with the same name the later one wins: port 5988 and
  // then 6000 leaves 6000.
  for (const TiXmlElement* p = properties->FirstChildElement("property"); p;
       p = p->NextSiblingElement("property")) {
    const char* name = p->Attribute("name");
    const char* value = p->Attribute("value");
    if (name == nullptr || value == nullptr) {
      *error = path + ": line " + std::to_string(p->Row()) + ": a property needs a name and a value";
      return false;
    }
    // The message from applySetting names only the setting, so the path is put in front of it
    // here.
    if (!applySetting(settings, name, value, error)) {
      *error = path + ": " + *error;
      return false;
    }
  }
  return true;
}

}  // namespace CimXml
}  // namespace ZARN
