// CIM-XML requests on the subscription classes of root/interop, as a
// subscription manager sends them, for tests through zarn-cimd.
#ifndef ZARN_TESTS_HOST_CIMXML_SUBSCRIPTIONCLIENT_H
#define ZARN_TESTS_HOST_CIMXML_SUBSCRIPTIONCLIENT_H

#include <string>
#include <vector>

namespace cimd_test {

class SubscriptionClient {
 public:
  struct Answer {
    int code = -1;     // the ERROR's CODE, 0 without one, -1 without an answer
    std::string body;  // the whole response
    // CreateInstance: the new instance's INSTANCENAME, as it came.
    std::string instanceName;
  };

  // `password` empty: no credentials.
  SubscriptionClient(int port, std::string user, std::string password);

  Answer createDestination(const std::string& name, const std::string& url) const;
  Answer createFilter(const std::string& name, const std::string& query, const std::string& language = "WQL") const;
  // Joins a filter and a destination by the INSTANCENAMEs their creation
  // answered.
  Answer createSubscription(const std::string& filterName, const std::string& handlerName) const;
  Answer getInstance(const std::string& instanceName) const;
  Answer deleteInstance(const std::string& instanceName) const;
  Answer enumerateNames(const std::string& className) const;
  Answer referenceNames(const std::string& instanceName) const;

  // The INSTANCENAME elements of an answer, as they stand.
  static std::vector<std::string> instanceNames(const std::string& body);

 private:
  Answer call(const std::string& method, const std::string& params) const;

  int m_port;
  std::string m_user;
  std::string m_password;
};

}  // namespace cimd_test

#endif
