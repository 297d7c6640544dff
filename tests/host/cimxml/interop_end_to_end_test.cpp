// The interop namespace through zarn-cimd, as pywbemcli's `server info`,
// `namespace list`, `instance get` and `class tree` use it: every instance an
// enumeration gives can be fetched by its name, with the same properties,
// and each namespace shows only its own classes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CimPost.h"
#include "CimdProcess.h"
#include "Command.h"
#include "HostRootLayout.h"
#include "zarn/cimxml/common/CimStatusCode.h"

using namespace cimd_test;
using namespace ZARN::CimXml;

namespace {

// Kept as an array of char so that it decays to const char* in make_pair and gives the same pair
// type as the literal root/cimv2 beside it.
const char kInterop[] = "root/interop";

// The name goes in as it is, without XML escaping, so it must hold no characters that are special
// in XML.
std::string classParam(const std::string& name) {
  return "<IPARAMVALUE NAME=\"ClassName\"><CLASSNAME NAME=\"" + name + "\"/></IPARAMVALUE>";
}

// Every `<TAG ...>...</TAG>` in `xml`, in order, as it stands.
std::vector<std::string> elements(const std::string& xml, const std::string& tag) {
  std::vector<std::string> out;
  const std::string open = "<" + tag, close = "</" + tag + ">";
  // The search goes on one character after each find, so elements of this name inside another one
  // are found as well.
  for (std::size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
    const char next = at + open.size() < xml.size() ? xml[at + open.size()] : '\0';
    // Without this, looking for INSTANCE would also stop at INSTANCENAME, which begins with the
    // same letters.
    if (next != ' ' && next != '>') continue;
    // The first closing tag ends the element. That is right for elements that do not contain their
    // own kind and are not written in the self-closing form.
    const std::size_t end = xml.find(close, at);
    // With no closing tag after this point, a later opening tag cannot have one either, so the
    // search ends.
    if (end == std::string::npos) break;
    out.push_back(xml.substr(at, end + close.size() - at));
  }
  return out;
}

// One zarn-cimd process serves all the tests of the suite. They can share it because they only
// enumerate and fetch, so none of them changes what another sees.
class InteropEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // ZARN_ROOT must be set in the environment, as a std::string cannot be made from a null
    // pointer. The suite works in a subdirectory of its own below it.
    const std::string root = std::string(std::getenv("ZARN_ROOT")) + "/interop";
    // The directory tree must be in place before the process starts on it.
    layOutRoot(root);
    host.reset(new CimdProcess(root, {{"authentication", "none"}}));
    ASSERT_TRUE(host->running()) << host->log();
  }
  static void TearDownTestSuite() { host.reset(); }
  // Checked again before each test, so that a host which failed to start, or which died in an
  // earlier test, is reported here and not as a puzzling answer further on. The null check covers
  // a setup that stopped before making the process.
  void SetUp() override { ASSERT_TRUE(host && host->running()); }

  // The namespace goes into both the HTTP headers and the XML body, from the one argument, so the
  // two cannot disagree.
  static HttpAnswer call(const std::string& method, const std::string& params, const std::string& ns) {
    return httpPost(host->port(), cimHeaders(method, ns), intrinsicCall(method, params, ns));
  }
  // Anything in `more` is appended as further IPARAMVALUE elements, already written as XML; the
  // property list test uses it.
  static HttpAnswer getInstance(const std::string& instanceName, const std::string& more = std::string()) {
    return call("GetInstance", "<IPARAMVALUE NAME=\"InstanceName\">" + instanceName + "</IPARAMVALUE>" + more,
                kInterop);
  }

  static std::unique_ptr<CimdProcess> host;
};

std::unique_ptr<CimdProcess> InteropEndToEnd::host;

// Takes each instance from the enumeration, sends its name back unchanged through GetInstance, and
// looks for the same name in EnumerateInstanceNames, so the three operations have to agree.
TEST_F(InteropEndToEnd, EveryEnumeratedInstanceComesByItsNameWithTheSameProperties) {
  for (const char* cls : {"CIM_ObjectManager", "CIM_Namespace"}) {
    SCOPED_TRACE(cls);
    const HttpAnswer all = call("EnumerateInstances", classParam(cls), kInterop);
    // -1 is what cimErrorCode gives for an answer that carries no CIM error.
    ASSERT_EQ(cimErrorCode(all.body), -1) << all.body;
    const std::vector<std::string> named = elements(all.body, "VALUE.NAMEDINSTANCE");
    // Two namespaces, root/cimv2 and root/interop, and one object manager.
    ASSERT_EQ(named.size(), std::string(cls) == "CIM_Namespace" ? 2u : 1u) << all.body;
    const HttpAnswer names = call("EnumerateInstanceNames", classParam(cls), kInterop);
    EXPECT_EQ(elements(names.body, "INSTANCENAME").size(), named.size()) << names.body;
    for (const std::string& n : named) {
      // at(0) throws when the element is missing, which fails the test where an index would read
      // past the end.
      const std::string name = elements(n, "INSTANCENAME").at(0);
      const std::string instance = elements(n, "INSTANCE").at(0);
      const HttpAnswer got = getInstance(name);
      ASSERT_EQ(got.status, 200);
      ASSERT_EQ(cimErrorCode(got.body), -1) << name << "\n" << got.body;
      // Compared as text, so the properties must also come in the same order and be written the
      // same way in both answers.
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
  // 29 is the length of the text replaced: 11 up to and including the opening quote, 17 for
  // CIM_ObjectManager and one for the closing quote. The keys stay as they were, so the name still
  // means the same object, asked for through its base class.
  asBase.replace(asBase.find("CLASSNAME=\"CIM_ObjectManager\""), 29, "CLASSNAME=\"CIM_WBEMService\"");
  const HttpAnswer got = getInstance(
      asBase, "<IPARAMVALUE NAME=\"PropertyList\"><VALUE.ARRAY><VALUE>ElementName</VALUE></VALUE.ARRAY></IPARAMVALUE>");
  ASSERT_EQ(cimErrorCode(got.body), -1) << got.body;
  const std::vector<std::string> instance = elements(got.body, "INSTANCE");
  ASSERT_EQ(instance.size(), 1u) << got.body;
  // The instance must state the class it really has and not the base class it was asked for by.
  EXPECT_NE(instance[0].find("CLASSNAME=\"CIM_ObjectManager\""), std::string::npos) << instance[0];
  EXPECT_NE(instance[0].find("<PROPERTY NAME=\"ElementName\" TYPE=\"string\"><VALUE>zarn-cimd</VALUE>"),
            std::string::npos)
      << instance[0];
  // ElementName was the one property asked for, so the others have to be left out.
  EXPECT_EQ(instance[0].find("Description"), std::string::npos) << instance[0];
}

TEST_F(InteropEndToEnd, NamesOfNoInstanceAreNotFound) {
  const HttpAnswer names = call("EnumerateInstanceNames", classParam("CIM_Namespace"), kInterop);
  const std::vector<std::string> found = elements(names.body, "INSTANCENAME");
  ASSERT_FALSE(found.empty()) << names.body;
  // Cuts out one whole KEYBINDING; 13 is the length of its closing tag. The quotes around the key
  // keep Name from matching SystemName. The key must be present, because erase throws for a
  // position that was not found. The name is taken by value, so the original can be used again.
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
         // Inserted just before the closing tag, this appends to the system's name: a host called
         // box becomes box-other, while the other keys stay right.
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
    // A CIM error is reported inside the body, so HTTP still answers 200.
    EXPECT_EQ(a.status, 200) << c.what;
    EXPECT_EQ(cimErrorCode(a.body), c.code) << c.what << "\n" << c.name << "\n" << a.body;
  }
}

TEST_F(InteropEndToEnd, WbemcliGetsTheObjectManagerByThePathItsEnumerationGave) {
  // ein lists the names of instances and gi, used below, gets one instance; the output of the
  // first is the input of the second.
  CommandResult r = wbemcli({"ein", host->url("root/interop:CIM_ObjectManager")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // "127.0.0.1:PORT/root/interop:CIM_ObjectManager.Key=...,..."
  std::string path = r.out.substr(0, r.out.find('\n'));
  // Drops the host and port up to the slash. If the text is not found, npos plus one wraps to
  // zero, the path stays whole, and the assertion after this reports it.
  path = path.substr(path.find("/root/interop:") + 1);
  ASSERT_EQ(path.find("root/interop:CIM_ObjectManager."), 0u) << r.out;
  r = wbemcli({"gi", host->url(path)});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  // The comma before the name ties the match to the start of a property, so one whose name merely
  // ends in ElementName does not count.
  EXPECT_NE(r.out.find(",ElementName=\"zarn-cimd\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(std::string(",Description=\"zarn-cimd version ") + ZARN_CIMD_TEST_VERSION + "\""),
            std::string::npos)
      << r.out;
}

// The classes a namespace shows. Every one of them has its base there too,
// so that a class tree is whole.
using Names = std::set<std::string>;

// Both sets are compared for equality, so a class added to or taken from a namespace must be
// changed here as well.
const Names kCimv2Classes{"CIM_ManagedElement",     "CIM_ManagedSystemElement", "CIM_LogicalElement",
                          "CIM_Job",                "CIM_ConcreteJob",          "CIM_EnabledLogicalElement",
                          "CIM_Service",            "ZARN_ScheduledJob",        "ZARN_SchedulerService",
                          "ZARN_Authentication",    "CIM_Indication",           "CIM_InstIndication",
                          "CIM_InstCreation",       "CIM_InstModification",     "CIM_InstDeletion"};
// Five names stand in both sets, from CIM_ManagedElement down to CIM_Service: the bases that each
// namespace needs for its own tree.
const Names kInteropClasses{"CIM_ManagedElement", "CIM_ManagedSystemElement", "CIM_LogicalElement",
                            "CIM_EnabledLogicalElement", "CIM_Service", "CIM_WBEMService", "CIM_ObjectManager",
                            "CIM_Namespace", "CIM_RegisteredProfile", "CIM_IndicationFilter",
                            "CIM_ListenerDestination", "CIM_ListenerDestinationCIMXML",
                            "CIM_IndicationSubscription"};

// The CLASSNAMEs (of EnumerateClassNames) or CLASSes (of EnumerateClasses)
// in an answer, by name, each with its SUPERCLASS ("" without one).
std::map<std::string, std::string> classesIn(const std::string& xml) {
  std::map<std::string, std::string> out;
  // With NAME and the opening quote included, the search for CLASS does not match a CLASSNAME
  // element.
  for (const char* open : {"<CLASSNAME NAME=\"", "<CLASS NAME=\""}) {
    const std::string tag = open;
    for (std::size_t at = xml.find(tag); at != std::string::npos; at = xml.find(tag, at + 1)) {
      const std::size_t start = at + tag.size();
      const std::string name = xml.substr(start, xml.find('"', start) - start);
      const std::size_t end = xml.find('>', start);
      const std::size_t super = xml.find("SUPERCLASS=\"", start);
      // A class without a superclass makes the search above run on into a later class's tag, and
      // the comparison with the end of this tag rejects that; npos is rejected the same way. 12 is
      // the length of SUPERCLASS, the equals sign and the quote.
      out[name] = super < end ? xml.substr(super + 12, xml.find('"', super + 12) - super - 12) : std::string();
    }
  }
  return out;
}

// Drops the superclasses, which leaves sets that compare equal whatever order an answer lists its
// classes in.
Names namesOf(const std::map<std::string, std::string>& classes) {
  Names out;
  for (const auto& c : classes) out.insert(c.first);
  return out;
}

TEST_F(InteropEndToEnd, EachNamespaceShowsItsOwnClassTree) {
  for (const auto& ns : {std::make_pair("root/cimv2", kCimv2Classes), std::make_pair(kInterop, kInteropClasses)}) {
    SCOPED_TRACE(ns.first);
    const Names& shown = ns.second;
    // Every class shown, with its superclass.
    const std::map<std::string, std::string> all = classesIn(
        call("EnumerateClasses", "<IPARAMVALUE NAME=\"DeepInheritance\"><VALUE>TRUE</VALUE></IPARAMVALUE>", ns.first)
            .body);
    // An ASSERT, because the walk below looks each shown class up with at(), which throws for one
    // that is absent.
    ASSERT_EQ(namesOf(all), shown);
    // The empty string asks for the whole namespace. The named classes are in both namespaces;
    // starting from one that is not would be answered with an error.
    for (const char* from : {"", "CIM_ManagedElement", "CIM_Service", "CIM_EnabledLogicalElement"}) {
      for (const char* deep : {"TRUE", "FALSE"}) {
        SCOPED_TRACE(std::string(from) + " deep " + deep);
        // For the empty string the ClassName parameter is left out altogether, not sent empty.
        const std::string params = (*from ? classParam(from) : std::string()) +
                                   "<IPARAMVALUE NAME=\"DeepInheritance\"><VALUE>" + deep + "</VALUE></IPARAMVALUE>";
        const HttpAnswer names = call("EnumerateClassNames", params, ns.first);
        const HttpAnswer classes = call("EnumerateClasses", params, ns.first);
        ASSERT_EQ(cimErrorCode(names.body), -1) << names.body;
        ASSERT_EQ(cimErrorCode(classes.body), -1) << classes.body;
        const std::map<std::string, std::string> found = classesIn(classes.body);
        EXPECT_EQ(namesOf(classesIn(names.body)), namesOf(found));
        // What the namespace shows below `from`, worked out from the
        // superclasses of the whole tree.
        Names expected;
        for (const std::string& c : shown) {
          std::string up = all.at(c);
          bool below = up == from;
          // Deep inheritance climbs until it meets `from` or runs out of superclasses. With
          // CIM_ObjectManager under CIM_WBEMService under CIM_Service, starting from CIM_Service,
          // the first step misses and the second matches. With FALSE only the direct superclass
          // counts, so CIM_ObjectManager stays out. The climb begins at the superclass, so `from`
          // itself is not in the result.
          while (!below && std::string(deep) == "TRUE" && !up.empty()) {
            up = all.at(up);
            below = up == from;
          }
          if (below) expected.insert(c);
        }
        EXPECT_EQ(namesOf(found), expected);
        // A superclass that is named but not shown would leave a hole in the tree a client builds.
        for (const auto& c : found) EXPECT_TRUE(c.second.empty() || shown.count(c.second)) << c.first;
      }
    }
  }
}

// The code depends on the operation: GetClass answers CIM_NOT_FOUND, since the class is the thing
// asked for, while the enumerations and GetInstance answer CIM_INVALID_CLASS, since there the
// class is a parameter.
TEST_F(InteropEndToEnd, AClassOfTheOtherNamespaceDoesNotExistHere) {
  const struct {
    const char* ns;
    const char* method;
    std::string params;
    int code;
  } cases[] = {
      {"root/cimv2", "GetClass", classParam("CIM_ObjectManager"), CIM_NOT_FOUND},
      {"root/cimv2", "GetClass", classParam("CIM_WBEMService"), CIM_NOT_FOUND},
      {"root/cimv2", "GetClass", classParam("CIM_RegisteredProfile"), CIM_NOT_FOUND},
      {"root/cimv2", "EnumerateClassNames", classParam("CIM_WBEMService"), CIM_INVALID_CLASS},
      {"root/cimv2", "EnumerateClasses", classParam("CIM_Namespace"), CIM_INVALID_CLASS},
      {"root/cimv2", "EnumerateInstances", classParam("CIM_Namespace"), CIM_INVALID_CLASS},
      {"root/cimv2", "EnumerateInstanceNames", classParam("CIM_ObjectManager"), CIM_INVALID_CLASS},
      {"root/cimv2", "GetInstance",
       "<IPARAMVALUE NAME=\"InstanceName\">" + instanceName("CIM_ObjectManager", {{"Name", "zarn-cimd"}}) +
           "</IPARAMVALUE>",
       CIM_INVALID_CLASS},
      {kInterop, "GetClass", classParam("ZARN_ScheduledJob"), CIM_NOT_FOUND},
      {kInterop, "GetClass", classParam("CIM_Job"), CIM_NOT_FOUND},
      {kInterop, "EnumerateClassNames", classParam("CIM_Job"), CIM_INVALID_CLASS},
      {kInterop, "EnumerateInstances", classParam("ZARN_SchedulerService"), CIM_INVALID_CLASS},
      {kInterop, "GetInstance",
       "<IPARAMVALUE NAME=\"InstanceName\">" + instanceName("ZARN_ScheduledJob", {{"InstanceID", "x"}}) +
           "</IPARAMVALUE>",
       CIM_INVALID_CLASS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ns) + " " + c.method + " " + c.params);
    EXPECT_EQ(cimErrorCode(call(c.method, c.params, c.ns).body), c.code);
  }
  // Shared bases are in both.
  for (const char* ns : {"root/cimv2", kInterop}) {
    // The counterpart to the table: a shared class is found through either namespace.
    for (const char* cls : {"CIM_ManagedElement", "CIM_Service"})
      EXPECT_EQ(cimErrorCode(call("GetClass", classParam(cls), ns).body), -1) << ns << " " << cls;
  }
}

TEST_F(InteropEndToEnd, WbemcliListsEachNamespacesClasses) {
  for (const auto& ns : {std::make_pair("root/cimv2", kCimv2Classes), std::make_pair(kInterop, kInteropClasses)}) {
    const CommandResult r = wbemcli({"ecn", host->url(ns.first)});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Names listed;
    // Takes one line per newline; text after the last newline is not looked at.
    for (std::size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string line = r.out.substr(at, end - at);
      // The last colon is the one before the class name; a line that also shows a host and port
      // has an earlier one.
      listed.insert(line.substr(line.rfind(':') + 1));
    }
    // Equality catches a class of the other namespace that shows up here as well as one that is
    // missing.
    EXPECT_EQ(listed, ns.second) << r.out;
  }
}

}  // namespace
