// The interop namespace through zarn-cimd, as pywbemcli's `server info`,
// `namespace list`, `instance get` and `class tree` use it: every instance an
// enumeration gives can be fetched by its name, with the same properties,
// and each namespace shows only its own classes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CimPost.h"
#include "CimdProcess.h"
#include "Command.h"
#include "HostRootLayout.h"
#include "zarn/cimxml/CimStatusCode.h"

using namespace cimd_test;
using namespace ZARN::CimXml;

namespace {

const char kInterop[] = "root/interop";

std::string classParam(const std::string& name) {
  return "<IPARAMVALUE NAME=\"ClassName\"><CLASSNAME NAME=\"" + name + "\"/></IPARAMVALUE>";
}

// Every `<TAG ...>...</TAG>` in `xml`, in order, as it stands.
std::vector<std::string> elements(const std::string& xml, const std::string& tag) {
  std::vector<std::string> out;
  const std::string open = "<" + tag, close = "</" + tag + ">";
  for (std::size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
    const char next = at + open.size() < xml.size() ? xml[at + open.size()] : '\0';
    if (next != ' ' && next != '>') continue;
    const std::size_t end = xml.find(close, at);
    if (end == std::string::npos) break;
    out.push_back(xml.substr(at, end + close.size() - at));
  }
  return out;
}

class InteropEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string root = std::string(std::getenv("ZARN_ROOT")) + "/interop";
    layOutRoot(root);
    host.reset(new CimdProcess(root, {{"authentication", "none"}}));
    ASSERT_TRUE(host->running()) << host->log();
  }
  static void TearDownTestSuite() { host.reset(); }
  void SetUp() override { ASSERT_TRUE(host && host->running()); }

  static HttpAnswer call(const std::string& method, const std::string& params, const std::string& ns) {
    return httpPost(host->port(), cimHeaders(method, ns), intrinsicCall(method, params, ns));
  }
  static HttpAnswer getInstance(const std::string& instanceName, const std::string& more = std::string()) {
    return call("GetInstance", "<IPARAMVALUE NAME=\"InstanceName\">" + instanceName + "</IPARAMVALUE>" + more,
                kInterop);
  }

  static std::unique_ptr<CimdProcess> host;
};

std::unique_ptr<CimdProcess> InteropEndToEnd::host;

TEST_F(InteropEndToEnd, EveryEnumeratedInstanceComesByItsNameWithTheSameProperties) {
  for (const char* cls : {"CIM_ObjectManager", "CIM_Namespace"}) {
    SCOPED_TRACE(cls);
    const HttpAnswer all = call("EnumerateInstances", classParam(cls), kInterop);
    ASSERT_EQ(cimErrorCode(all.body), -1) << all.body;
    const std::vector<std::string> named = elements(all.body, "VALUE.NAMEDINSTANCE");
    ASSERT_EQ(named.size(), std::string(cls) == "CIM_Namespace" ? 2u : 1u) << all.body;
    const HttpAnswer names = call("EnumerateInstanceNames", classParam(cls), kInterop);
    EXPECT_EQ(elements(names.body, "INSTANCENAME").size(), named.size()) << names.body;
    for (const std::string& n : named) {
      const std::string name = elements(n, "INSTANCENAME").at(0);
      const std::string instance = elements(n, "INSTANCE").at(0);
      const HttpAnswer got = getInstance(name);
      ASSERT_EQ(got.status, 200);
      ASSERT_EQ(cimErrorCode(got.body), -1) << name << "\n" << got.body;
      EXPECT_EQ(elements(got.body, "INSTANCE"), std::vector<std::string>{instance}) << got.body;
      EXPECT_NE(names.body.find(name), std::string::npos) << "EnumerateInstanceNames lacks " << name;
    }
  }
}

TEST_F(InteropEndToEnd, GetInstanceThroughABaseClassAndWithAPropertyList) {
  const HttpAnswer names = call("EnumerateInstanceNames", classParam("CIM_ObjectManager"), kInterop);
  const std::vector<std::string> found = elements(names.body, "INSTANCENAME");
  ASSERT_EQ(found.size(), 1u) << names.body;
  std::string asBase = found[0];
  asBase.replace(asBase.find("CLASSNAME=\"CIM_ObjectManager\""), 29, "CLASSNAME=\"CIM_WBEMService\"");
  const HttpAnswer got = getInstance(
      asBase, "<IPARAMVALUE NAME=\"PropertyList\"><VALUE.ARRAY><VALUE>ElementName</VALUE></VALUE.ARRAY></IPARAMVALUE>");
  ASSERT_EQ(cimErrorCode(got.body), -1) << got.body;
  const std::vector<std::string> instance = elements(got.body, "INSTANCE");
  ASSERT_EQ(instance.size(), 1u) << got.body;
  EXPECT_NE(instance[0].find("CLASSNAME=\"CIM_ObjectManager\""), std::string::npos) << instance[0];
  EXPECT_NE(instance[0].find("<PROPERTY NAME=\"ElementName\" TYPE=\"string\"><VALUE>zarn-cimd</VALUE>"),
            std::string::npos)
      << instance[0];
  EXPECT_EQ(instance[0].find("Description"), std::string::npos) << instance[0];
}

TEST_F(InteropEndToEnd, NamesOfNoInstanceAreNotFound) {
  const HttpAnswer names = call("EnumerateInstanceNames", classParam("CIM_Namespace"), kInterop);
  const std::vector<std::string> found = elements(names.body, "INSTANCENAME");
  ASSERT_FALSE(found.empty()) << names.body;
  auto without = [](std::string name, const std::string& key) {
    const std::size_t at = name.find("<KEYBINDING NAME=\"" + key + "\">");
    const std::size_t end = name.find("</KEYBINDING>", at);
    return name.erase(at, end + 13 - at);
  };
  const struct {
    const char* what;
    std::string name;
    int code;
  } cases[] = {
      {"a namespace not served",
       instanceName("CIM_Namespace", {{"SystemCreationClassName", "CIM_ComputerSystem"},
                                      {"SystemName", "elsewhere"},
                                      {"ObjectManagerCreationClassName", "CIM_ObjectManager"},
                                      {"ObjectManagerName", "zarn-cimd"},
                                      {"CreationClassName", "CIM_Namespace"},
                                      {"Name", "root/nothing"}}),
       CIM_NOT_FOUND},
      {"another system", [&] {
         std::string n = found[0];
         const std::size_t at = n.find("<KEYBINDING NAME=\"SystemName\"><KEYVALUE VALUETYPE=\"string\">");
         n.insert(n.find("</KEYVALUE>", at), "-other");
         return n;
       }(),
       CIM_NOT_FOUND},
      {"a key left out", without(found[0], "Name"), CIM_NOT_FOUND},
      {"a profile, of which there are none", instanceName("CIM_RegisteredProfile", {{"InstanceID", "DMTF:x"}}),
       CIM_NOT_FOUND},
      {"a key the class does not have", instanceName("CIM_ObjectManager", {{"Nothing", "x"}}),
       CIM_INVALID_PARAMETER},
      {"a class that does not exist", instanceName("PG_ObjectManager", {{"Name", "x"}}), CIM_INVALID_CLASS},
  };
  for (const auto& c : cases) {
    const HttpAnswer a = getInstance(c.name);
    EXPECT_EQ(a.status, 200) << c.what;
    EXPECT_EQ(cimErrorCode(a.body), c.code) << c.what << "\n" << c.name << "\n" << a.body;
  }
}

TEST_F(InteropEndToEnd, WbemcliGetsTheObjectManagerByThePathItsEnumerationGave) {
  CommandResult r = wbemcli({"ein", host->url("root/interop:CIM_ObjectManager")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // "127.0.0.1:PORT/root/interop:CIM_ObjectManager.Key=...,..."
  std::string path = r.out.substr(0, r.out.find('\n'));
  path = path.substr(path.find("/root/interop:") + 1);
  ASSERT_EQ(path.find("root/interop:CIM_ObjectManager."), 0u) << r.out;
  r = wbemcli({"gi", host->url(path)});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find(",ElementName=\"zarn-cimd\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(std::string(",Description=\"zarn-cimd version ") + ZARN_CIMD_TEST_VERSION + "\""),
            std::string::npos)
      << r.out;
}

}  // namespace
