// What a CIM client asks before anything else, answered from the shipped
// schema files: the calls pywbem's WBEMServer makes to find the interop
// namespace, the namespaces, the host's brand and version and its profiles,
// and the qualifier declarations.
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CimPost.h"
#include "HostRootLayout.h"
#include "zarn/cimxml/operations/CimOperations.h"
#include "zarn/cimxml/common/CimStatusCode.h"
#include "zarn/cimxml/repository/ClassRepository.h"
#include "zarn/cimxml/repository/RegistrationFile.h"
#include "support/TempDir.h"

using namespace ZARN::CimXml;
using cimd_test::intrinsicCall;

namespace {

std::string classParam(const std::string& name) {
  return "<IPARAMVALUE NAME=\"ClassName\"><CLASSNAME NAME=\"" + name + "\"/></IPARAMVALUE>";
}

struct Answer {
  std::string xml;
  TiXmlDocument doc;
  int error() const { return cimd_test::cimErrorCode(xml); }
  // The elements directly in IRETURNVALUE, by name.
  std::vector<const TiXmlElement*> returned(const char* name) const {
    std::vector<const TiXmlElement*> out;
    const TiXmlElement* rv = TiXmlHandle(const_cast<TiXmlDocument*>(&doc))
                                 .FirstChild("CIM").FirstChild("MESSAGE").FirstChild("SIMPLERSP")
                                 .FirstChildElement().FirstChild("IRETURNVALUE").ToElement();
    for (const TiXmlElement* e = rv ? rv->FirstChildElement(name) : nullptr; e; e = e->NextSiblingElement(name))
      out.push_back(e);
    return out;
  }
};

// The text of the PROPERTY of that name in an INSTANCE (under `e`).
std::string propertyValue(const TiXmlElement* e, const std::string& name) {
  const TiXmlElement* inst = e->FirstChildElement("INSTANCE");
  for (const TiXmlElement* p = inst ? inst->FirstChildElement("PROPERTY") : nullptr; p;
       p = p->NextSiblingElement("PROPERTY")) {
    const TiXmlElement* v = p->FirstChildElement("VALUE");
    if (p->Attribute("NAME") == name && v && v->GetText()) return v->GetText();
  }
  return std::string();
}

class Interop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    repo.reset(new ClassRepository());
    ASSERT_TRUE(repo->addMofFiles(cimd_test::shippedMofFiles(), &error)) << error;
    std::vector<ZARN::Host::ProviderRegistration> regs;
    ASSERT_TRUE(readRegistrationFile(std::string(ZARN_SCHEMA_DIR) + "/ZARN_Internal_Module.reg", &regs, &error))
        << error;
    // Nothing here reaches a provider, so none is loaded.
    broker.reset(new ZARN::Host::Broker({}));
    ops.reset(new CimOperations(*broker, *repo, regs));
  }
  static void TearDownTestSuite() {
    ops.reset();
    broker.reset();
    repo.reset();
  }

  static std::unique_ptr<Answer> call(const std::string& method, const std::string& params,
                                      const std::string& ns = "root/interop") {
    CimHttpHeaders h;
    h.hasOperation = h.hasMethod = h.hasObject = true;
    h.operation = "MethodCall";
    h.method = method;
    h.object = ns;
    CimRequest request;
    ProtocolError e;
    const std::string body = intrinsicCall(method, params, ns);
    EXPECT_TRUE(parseCimRequest(h, body, &request, &e)) << e.message;
    std::unique_ptr<Answer> a(new Answer());
    a->xml = ops->respond(request, ZARN::Host::CallContext());
    a->doc.Parse(a->xml.c_str(), nullptr, TIXML_ENCODING_UTF8);
    return a;
  }

  static std::unique_ptr<ClassRepository> repo;
  static std::unique_ptr<ZARN::Host::Broker> broker;
  static std::unique_ptr<CimOperations> ops;
};

std::unique_ptr<ClassRepository> Interop::repo;
std::unique_ptr<ZARN::Host::Broker> Interop::broker;
std::unique_ptr<CimOperations> Interop::ops;

TEST_F(Interop, TheNamespaceIsFoundWhereClientsLookForIt) {
  // pywbem tries "interop" first and goes on only for INVALID_NAMESPACE.
  EXPECT_EQ(call("EnumerateInstanceNames", classParam("CIM_Namespace"), "interop")->error(), CIM_INVALID_NAMESPACE);
  auto names = call("EnumerateInstanceNames", classParam("CIM_Namespace"));
  ASSERT_EQ(names->error(), -1) << names->xml;
  std::vector<std::string> found;
  for (const TiXmlElement* n : names->returned("INSTANCENAME")) {
    for (const TiXmlElement* k = n->FirstChildElement("KEYBINDING"); k; k = k->NextSiblingElement("KEYBINDING")) {
      if (std::string(k->Attribute("NAME")) == "Name") found.push_back(k->FirstChildElement("KEYVALUE")->GetText());
    }
  }
  EXPECT_EQ(found, (std::vector<std::string>{"root/interop", "root/cimv2"}));
}

TEST_F(Interop, NamespacesThroughEveryClassClientsTry) {
  auto namespaces = call("EnumerateInstances", classParam("CIM_Namespace"));
  const auto instances = namespaces->returned("VALUE.NAMEDINSTANCE");
  ASSERT_EQ(instances.size(), 2u) << namespaces->xml;
  EXPECT_EQ(propertyValue(instances[0], "Name"), "root/interop");
  EXPECT_EQ(propertyValue(instances[1], "Name"), "root/cimv2");
  EXPECT_EQ(propertyValue(instances[1], "ObjectManagerName"), "zarn-cimd");
  // The older class names answer so that clients go on to the next one.
  EXPECT_EQ(call("EnumerateInstances", classParam("__Namespace"))->error(), CIM_INVALID_CLASS);
  EXPECT_EQ(call("EnumerateInstances", classParam("PG_Namespace"))->error(), CIM_INVALID_CLASS);
  // Only the interop namespace holds them, and has their class.
  EXPECT_EQ(call("EnumerateInstances", classParam("CIM_Namespace"), "root/cimv2")->error(), CIM_INVALID_CLASS);
}

TEST_F(Interop, OneObjectManagerWithBrandAndVersion) {
  auto managers = call("EnumerateInstances", classParam("CIM_ObjectManager"));
  const auto instances = managers->returned("VALUE.NAMEDINSTANCE");
  ASSERT_EQ(instances.size(), 1u) << managers->xml;
  EXPECT_EQ(propertyValue(instances[0], "ElementName"), "zarn-cimd");
  EXPECT_EQ(propertyValue(instances[0], "Description"), std::string("zarn-cimd version ") + ZARN_CIMD_TEST_VERSION);
  // Through a base class, with the instances of the other classes.
  auto all = call("EnumerateInstanceNames", classParam("CIM_ManagedElement"));
  EXPECT_EQ(all->returned("INSTANCENAME").size(), 3u) << all->xml;
}

TEST_F(Interop, NoProfilesAndTheirOrganizationsCanBeNamed) {
  auto profiles = call("EnumerateInstances", classParam("CIM_RegisteredProfile"));
  EXPECT_EQ(profiles->error(), -1) << profiles->xml;
  EXPECT_TRUE(profiles->returned("VALUE.NAMEDINSTANCE").empty());
  // Clients map RegisteredOrganization through its ValueMap and Values.
  auto cls = call("GetClass", classParam("CIM_RegisteredProfile") +
                                  "<IPARAMVALUE NAME=\"LocalOnly\"><VALUE>FALSE</VALUE></IPARAMVALUE>"
                                  "<IPARAMVALUE NAME=\"PropertyList\"><VALUE.ARRAY><VALUE>RegisteredOrganization"
                                  "</VALUE></VALUE.ARRAY></IPARAMVALUE>");
  EXPECT_NE(cls->xml.find("<PROPERTY NAME=\"RegisteredOrganization\" TYPE=\"uint16\">"), std::string::npos) << cls->xml;
  EXPECT_NE(cls->xml.find("<QUALIFIER NAME=\"ValueMap\" TYPE=\"string\"><VALUE.ARRAY><VALUE>1</VALUE>"),
            std::string::npos);
  EXPECT_NE(cls->xml.find("<VALUE>DMTF</VALUE>"), std::string::npos);
}

TEST_F(Interop, QualifierDeclarationsInEveryNamespace) {
  for (const char* ns : {"root/cimv2", "root/interop"}) {
    SCOPED_TRACE(ns);
    auto all = call("EnumerateQualifiers", "", ns);
    EXPECT_EQ(all->returned("QUALIFIER.DECLARATION").size(), repo->qualifiers().size());
    EXPECT_GE(repo->qualifiers().size(), 11u);
  }
  auto key = call("GetQualifier", "<IPARAMVALUE NAME=\"QualifierName\"><VALUE>key</VALUE></IPARAMVALUE>");
  EXPECT_NE(key->xml.find("<QUALIFIER.DECLARATION NAME=\"Key\" TYPE=\"boolean\" ISARRAY=\"false\" "
                          "OVERRIDABLE=\"false\" TOSUBCLASS=\"true\" TRANSLATABLE=\"false\">"
                          "<SCOPE CLASS=\"false\" ASSOCIATION=\"false\" REFERENCE=\"true\" PROPERTY=\"true\" "
                          "METHOD=\"false\" PARAMETER=\"false\" INDICATION=\"false\"/><VALUE>FALSE</VALUE>"),
            std::string::npos)
      << key->xml;
  auto values = call("GetQualifier", "<IPARAMVALUE NAME=\"QualifierName\"><VALUE>Values</VALUE></IPARAMVALUE>");
  EXPECT_NE(values->xml.find("NAME=\"Values\" TYPE=\"string\" ISARRAY=\"true\" OVERRIDABLE=\"true\" "
                             "TOSUBCLASS=\"true\" TRANSLATABLE=\"true\">"),
            std::string::npos)
      << values->xml;
  EXPECT_EQ(call("GetQualifier", "<IPARAMVALUE NAME=\"QualifierName\"><VALUE>Nothing</VALUE></IPARAMVALUE>")->error(),
            CIM_NOT_FOUND);
  EXPECT_EQ(call("GetQualifier", "")->error(), CIM_INVALID_PARAMETER);
  EXPECT_EQ(call("EnumerateQualifiers", "", "root/nothing")->error(), CIM_INVALID_NAMESPACE);
  EXPECT_EQ(call("SetQualifier", "")->error(), CIM_NOT_SUPPORTED);
}

// Which namespace shows a class beyond the shipped ones: a subclass of an
// interop class belongs to the interop namespace, a class registered for a
// namespace is shown there, with its bases, and nowhere else unless other
// classes need it.
TEST(InteropClasses, SubclassesAndRegisteredClassesGoWhereTheyBelong) {
  zarn_test::TempDir dir("zarn-interop-classes");
  const std::string mof = dir.path() + "/extra.mof";
  std::ofstream(mof) << "class Test_Manager : CIM_ObjectManager { };\n"
                        "class Test_Base : CIM_ManagedElement { };\n"
                        "class Test_Advertised : Test_Base { [Key] string Id; };\n"
                        "class Test_Local : CIM_ManagedElement { [Key] string Id; };\n"
                        "class Test_BothWays : CIM_Service { };\n";
  std::vector<std::string> files = cimd_test::shippedMofFiles();
  files.push_back(mof);
  ClassRepository repo;
  std::string error;
  ASSERT_TRUE(repo.addMofFiles(files, &error)) << error;
  std::vector<ZARN::Host::ProviderRegistration> regs(3);
  regs[0].className = "Test_Advertised";
  regs[0].nameSpaces = {"root/interop"};
  regs[1].className = "Test_Local";
  regs[1].nameSpaces = {"root/cimv2"};
  regs[2].className = "Test_BothWays";
  regs[2].nameSpaces = {"root/interop", "root/cimv2"};
  for (auto& r : regs) r.instance = true;
  ZARN::Host::Broker broker({});  // nothing here reaches a provider
  CimOperations ops(broker, repo, regs);
  const struct {
    const char* cls;
    bool interop;
    bool cimv2;
  } cases[] = {
      {"Test_Manager", true, false},   {"CIM_WBEMService", true, false}, {"Test_Advertised", true, false},
      {"Test_Base", true, false},      {"Test_Local", false, true},      {"Test_BothWays", true, true},
      {"CIM_Service", true, true},     {"CIM_Job", false, true},         {"CIM_ManagedElement", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ops.classesIn("root/interop").find(c.cls) != nullptr, c.interop) << c.cls;
    EXPECT_EQ(ops.classesIn("root/cimv2").find(c.cls) != nullptr, c.cimv2) << c.cls;
  }
  const std::vector<const CimClass*> below = ops.classesIn("root/interop").subclasses("CIM_ManagedElement", false);
  std::set<std::string> names;
  for (const CimClass* c : below) names.insert(c->name);
  EXPECT_EQ(names, (std::set<std::string>{"CIM_IndicationFilter", "CIM_ListenerDestination",
                                          "CIM_ManagedSystemElement", "CIM_Namespace", "CIM_RegisteredProfile",
                                          "Test_Base"}));
}

}  // namespace
