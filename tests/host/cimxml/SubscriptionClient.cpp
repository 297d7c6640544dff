/*
 * Builds CIM-XML request bodies by joining text and posts them to the host, one HTTP request for
 * each operation. The public operations put together their parameters and pass them to call(),
 * which adds headers and credentials and reduces the response to an Answer. A subscription needs
 * its filter and destination created first, since it refers to them by the INSTANCENAME text those
 * answers carried. The client keeps no state between calls beyond the port and credentials it was
 * made with.
 */
#include "SubscriptionClient.h"

#include "CimPost.h"

namespace cimd_test {

namespace {

const char kInterop[] = "root/interop";

// The value goes in as it stands, so a caller whose text may hold markup characters must escape it
// first, as createFilter does with its query.
std::string property(const std::string& name, const std::string& type, const std::string& value) {
  return "<PROPERTY NAME=\"" + name + "\" TYPE=\"" + type + "\"><VALUE>" + value + "</VALUE></PROPERTY>";
}

}  // namespace

SubscriptionClient::SubscriptionClient(int port, std::string user, std::string password)
    : m_port(port), m_user(std::move(user)), m_password(std::move(password)) {}

SubscriptionClient::Answer SubscriptionClient::call(const std::string& method, const std::string& params) const {
  std::map<std::string, std::string> headers = cimHeaders(method, kInterop);
  // An empty password leaves the Authorization header out altogether, even when a user name was
  // given.
  if (!m_password.empty()) headers["Authorization"] = "Basic " + base64(m_user + ":" + m_password);
  const HttpAnswer a = httpPost(m_port, headers, intrinsicCall(method, params, kInterop));
  Answer out;
  out.body = a.body;
  // Any other HTTP status leaves the code at -1, while the body is still there for the test to
  // look at.
  if (a.status != 200) return out;
  const int code = cimErrorCode(a.body);
  // A negative result means the response holds no ERROR element, which counts as success here;
  // without this, success would look the same as no answer.
  out.code = code < 0 ? 0 : code;
  // Only a successful creation yields a name. A 200 response without an INSTANCENAME leaves
  // instanceName empty with code 0.
  if (method == "CreateInstance" && out.code == 0) {
    const std::vector<std::string> names = instanceNames(a.body);
    if (!names.empty()) out.instanceName = names.front();
  }
  return out;
}

SubscriptionClient::Answer SubscriptionClient::createDestination(const std::string& name, const std::string& url) const {
  return call("CreateInstance", "<IPARAMVALUE NAME=\"NewInstance\"><INSTANCE CLASSNAME=\"CIM_ListenerDestinationCIMXML\">" +
                                    property("CreationClassName", "string", "CIM_ListenerDestinationCIMXML") +
                                    property("SystemCreationClassName", "string", "CIM_ComputerSystem") +
                                    property("Name", "string", name) + property("Destination", "string", url) +
                                    property("PersistenceType", "uint16", "2") + "</INSTANCE></IPARAMVALUE>");
}

SubscriptionClient::Answer SubscriptionClient::createFilter(const std::string& name, const std::string& query,
                                                            const std::string& language) const {
  std::string escaped;
  // WQL comparisons use < and >, which would break the surrounding XML. Going character by
  // character keeps the & of an entity just written from being escaped again: a<b becomes a&lt;b.
  for (char c : query) escaped += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);
  return call("CreateInstance",
              "<IPARAMVALUE NAME=\"NewInstance\"><INSTANCE CLASSNAME=\"CIM_IndicationFilter\">" +
                  property("CreationClassName", "string", "CIM_IndicationFilter") + property("Name", "string", name) +
                  "<PROPERTY.ARRAY NAME=\"SourceNamespaces\" TYPE=\"string\"><VALUE.ARRAY><VALUE>root/cimv2</VALUE>"
                  "</VALUE.ARRAY></PROPERTY.ARRAY>" +
                  property("Query", "string", escaped) + property("QueryLanguage", "string", language) +
                  "</INSTANCE></IPARAMVALUE>");
}

// Both names are whole INSTANCENAME elements, not plain strings, and are placed inside
// VALUE.REFERENCE unescaped. Pass Answer::instanceName from createFilter and createDestination.
SubscriptionClient::Answer SubscriptionClient::createSubscription(const std::string& filterName,
                                                                  const std::string& handlerName) const {
  return call("CreateInstance",
              "<IPARAMVALUE NAME=\"NewInstance\"><INSTANCE CLASSNAME=\"CIM_IndicationSubscription\">"
              "<PROPERTY.REFERENCE NAME=\"Filter\" REFERENCECLASS=\"CIM_IndicationFilter\"><VALUE.REFERENCE>" +
                  filterName +
                  "</VALUE.REFERENCE></PROPERTY.REFERENCE>"
                  "<PROPERTY.REFERENCE NAME=\"Handler\" REFERENCECLASS=\"CIM_ListenerDestination\"><VALUE.REFERENCE>" +
                  handlerName + "</VALUE.REFERENCE></PROPERTY.REFERENCE>" +
                  property("DeliveryRetryAttempts", "uint16", "1") + property("DeliveryRetryInterval", "uint32", "1") +
                  "</INSTANCE></IPARAMVALUE>");
}

SubscriptionClient::Answer SubscriptionClient::getInstance(const std::string& instanceName) const {
  return call("GetInstance", "<IPARAMVALUE NAME=\"InstanceName\">" + instanceName + "</IPARAMVALUE>");
}

SubscriptionClient::Answer SubscriptionClient::deleteInstance(const std::string& instanceName) const {
  return call("DeleteInstance", "<IPARAMVALUE NAME=\"InstanceName\">" + instanceName + "</IPARAMVALUE>");
}

SubscriptionClient::Answer SubscriptionClient::enumerateNames(const std::string& className) const {
  return call("EnumerateInstanceNames", "<IPARAMVALUE NAME=\"ClassName\"><CLASSNAME NAME=\"" + className +
                                            "\"/></IPARAMVALUE>");
}

// The ResultClass parameter limits the answer to subscriptions, so this tells which ones refer to
// the given filter or destination.
SubscriptionClient::Answer SubscriptionClient::referenceNames(const std::string& instanceName) const {
  return call("ReferenceNames", "<IPARAMVALUE NAME=\"ObjectName\">" + instanceName +
                                    "</IPARAMVALUE><IPARAMVALUE NAME=\"ResultClass\"><CLASSNAME "
                                    "NAME=\"CIM_IndicationSubscription\"/></IPARAMVALUE>");
}

// Scans the text without an XML parser and returns only outermost names, in the order they appear.
// A subscription's name thus comes back as one entry, with the filter and handler names still
// inside it.
std::vector<std::string> SubscriptionClient::instanceNames(const std::string& body) {
  std::vector<std::string> out;
  const std::string open = "<INSTANCENAME", close = "</INSTANCENAME>";
  for (std::string::size_type at = body.find(open); at != std::string::npos;) {
    // An instance name may hold others (references among its keys): the
    // outermost one ends where as many have closed as opened.
    int depth = 0;
    // i is the tag last looked at, and searching from i + 1 moves past it. For a name A holding B:
    // B's opening raises depth to 1, B's closing finds 1 and lowers it to 0, and A's closing finds
    // 0 and ends the element.
    std::string::size_type i = at;
    for (;;) {
      const std::string::size_type o = body.find(open, i + 1), c = body.find(close, i + 1);
      // A name that never closes is dropped, and the complete ones found before it are returned.
      if (c == std::string::npos) return out;
      if (o != std::string::npos && o < c) {
        ++depth;
        i = o;
        continue;
      }
      if (depth-- == 0) {
        out.push_back(body.substr(at, c + close.size() - at));
        at = body.find(open, c);
        break;
      }
      i = c;
    }
  }
  return out;
}

}  // namespace cimd_test
