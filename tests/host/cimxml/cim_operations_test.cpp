// The operations against the built module, loaded in-process through the
// in-house broker: instance operations across subclasses, the class
// operations from the schema, extrinsic methods with untyped and typed
// parameters, the caller's principal, and the CIM errors of each refusal.
#include <gtest/gtest.h>

#include <tinyxml.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "CimPost.h"
#include "HostRootLayout.h"
#include "zarn/cimxml/operations/CimOperations.h"
#include "zarn/cimxml/common/CimStatusCode.h"
#include "zarn/cimxml/repository/ClassRepository.h"
#include "zarn/cimxml/repository/RegistrationFile.h"

using namespace ZARN::CimXml;
using ZARN::Host::CallContext;
using cimd_test::extrinsicCall;
using cimd_test::intrinsicCall;
using cimd_test::localClassPath;
using cimd_test::localInstancePath;

namespace {

const char kService[] = "ZARN_SchedulerService";

// The keys of the scheduler service's one instance.
const std::vector<std::pair<std::string, std::string>> kServiceKeys = {
    {"SystemCreationClassName", "ZARN_SchedulerService"},
    {"SystemName", "ZARN"},
    {"CreationClassName", "ZARN_SchedulerService"},
    {"Name", "Scheduler Service"}};

// Without a type the PARAMTYPE attribute is left out, and the host has to take the type from the
// method's declaration. The value goes in unescaped, so it must not contain characters special to
// XML.
std::string param(const std::string& name, const std::string& value, const std::string& type = std::string()) {
  return "<PARAMVALUE NAME=\"" + name + "\"" + (type.empty() ? "" : " PARAMTYPE=\"" + type + "\"") + "><VALUE>" +
         value + "</VALUE></PARAMVALUE>";
}
// The content is XML, not text, so that class names, values, arrays and whole instances can all be
// passed through here.
std::string iparam(const std::string& name, const std::string& content) {
  return "<IPARAMVALUE NAME=\"" + name + "\">" + content + "</IPARAMVALUE>";
}
std::string className(const std::string& name) { return iparam("ClassName", "<CLASSNAME NAME=\"" + name + "\"/>"); }
std::string flag(const std::string& name, bool value) {
  return iparam(name, value ? "<VALUE>TRUE</VALUE>" : "<VALUE>FALSE</VALUE>");
}

// A parsed response, with lookups of what the tests look at.
struct Response {
  // The text is kept beside the tree: has() and error() work on the text, result() and returned()
  // on the tree. The element pointers handed out belong to doc and are valid only as long as this
  // Response lives.
  explicit Response(const std::string& text) : xml(text) { doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8); }
  // The first element under SIMPLERSP, whichever kind of response it is, or null if the answer
  // lacks that path.
  const TiXmlElement* result() const {
    const TiXmlElement* rsp =
        TiXmlHandle(const_cast<TiXmlDocument*>(&doc)).FirstChild("CIM").FirstChild("MESSAGE").FirstChild("SIMPLERSP").FirstChildElement().ToElement();
    return rsp;
  }
  // Gives -1 for an answer without a CIM error, which the tests use as their mark of success.
  int error() const { return cimd_test::cimErrorCode(xml); }
  // Only direct children of IRETURNVALUE with that name are collected. An answer without an
  // IRETURNVALUE gives an empty list.
  std::vector<const TiXmlElement*> returned(const char* element) const {
    std::vector<const TiXmlElement*> out;
    const TiXmlElement* rv = result() ? result()->FirstChildElement("IRETURNVALUE") : nullptr;
    for (const TiXmlElement* e = rv ? rv->FirstChildElement(element) : nullptr; e; e = e->NextSiblingElement(element))
      out.push_back(e);
    return out;
  }
  // A plain text search, so the expected string must match the host's output in attribute order,
  // quoting and spacing too.
  bool has(const std::string& text) const { return xml.find(text) != std::string::npos; }
  std::string xml;
  TiXmlDocument doc;
};

// Takes the NAME of every child element, whatever its kind, so for a CLASS element the methods are
// listed as well. Each child must have that attribute, since a null pointer cannot be made into a
// string.
std::vector<std::string> propertyNames(const TiXmlElement* instance) {
  std::vector<std::string> names;
  for (const TiXmlElement* p = instance->FirstChildElement(); p; p = p->NextSiblingElement())
    names.push_back(p->Attribute("NAME"));
  return names;
}

// Calls go straight to CimOperations, with no HTTP in between. The loaded module is shared by all
// tests, so a job made in one may still be there in another; the tests therefore look for the
// InstanceID they were given.
class Operations : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // ZARN_ROOT must be set in the environment, because a null result cannot be assigned to a
    // string. The directory is laid out before the broker exists and so before a provider can be
    // called.
    root = std::getenv("ZARN_ROOT");
    cimd_test::layOutRoot(root);
    std::string error;
    repo = new ClassRepository();
    const std::string schema = ZARN_SCHEMA_DIR;
    ASSERT_TRUE(repo->addMofFiles({schema + "/ZARN_Internal_Module-base.mof", schema + "/ZARN_Internal_Module.mof"},
                                  &error))
        << error;
    std::vector<ZARN::Host::ProviderRegistration> regs;
    ASSERT_TRUE(readRegistrationFile(schema + "/ZARN_Internal_Module.reg", &regs, &error)) << error;
    broker = new ZARN::Host::Broker({ZARN_MODULE_DIR});
    // The broker and the operations are given the same list, so both have the same view of which
    // classes have a provider.
    for (const auto& r : regs) ASSERT_TRUE(broker->registerProvider(r).ok()) << r.className;
    ops = new CimOperations(*broker, *repo, regs);
  }
  static void TearDownTestSuite() {
    // ops was built on references to the broker and the repository, so it goes first.
    delete ops;
    delete broker;
    delete repo;
  }

  // For an intrinsic call the namespace is the whole object, so ns serves both as the header value
  // and as the path in the body.
  static Response intrinsic(const std::string& method, const std::string& params, const std::string& ns = "root/cimv2",
                            const CallContext& caller = CallContext()) {
    return run(method, ns, intrinsicCall(method, params, ns), caller);
  }
  // The target goes into the body and the object into the header. They are passed separately, and
  // the caller has to keep them naming the same class.
  static Response extrinsic(const std::string& method, const std::string& target, const std::string& params,
                            const std::string& object, const CallContext& caller = CallContext()) {
    return run(method, object, extrinsicCall(method, target, params), caller);
  }
  // Does what a server would do with a POST: fills in the CIM headers, parses the body against
  // them and has the operations answer. Parsing is expected to succeed, so a refusal seen in a
  // test comes from respond() and not from the protocol layer.
  static Response run(const std::string& method, const std::string& object, const std::string& body,
                      const CallContext& caller) {
    CimHttpHeaders h;
    h.hasOperation = h.hasMethod = h.hasObject = true;
    h.operation = "MethodCall";
    h.method = method;
    h.object = object;
    CimRequest request;
    ProtocolError e;
    EXPECT_TRUE(parseCimRequest(h, body, &request, &e)) << e.message;
    return Response(ops->respond(request, caller));
  }
  // Create a job with the scheduler service as its target; its InstanceID.
  static std::string createJob(const std::string& extra = std::string()) {
    // The values are sent without types. RunStartInterval is a CIM interval (days, hours, minutes
    // and seconds, then microseconds, then ':000'), here of length zero. What is passed as extra
    // is added to the same call.
    Response r = extrinsic("Create", localClassPath("ZARN_ScheduledJob"),
                           param("ObjectPath", "root/cimv2:ZARN_SchedulerService") +
                               param("MethodName", "StartService") + param("JobRunTimes", "3") +
                               param("RunStartInterval", "00000000000000.000000:000") + extra,
                           "root/cimv2:ZARN_ScheduledJob");
    // The return value is an element of its own, RETURNVALUE, so the first PARAMVALUE is the
    // output parameter with the new InstanceID.
    const TiXmlElement* out = r.result() ? r.result()->FirstChildElement("PARAMVALUE") : nullptr;
    EXPECT_NE(out, nullptr) << r.xml;
    // EXPECT does not end the function, so a failed call returns an empty string, and callers
    // check for that before going on.
    return out ? out->FirstChildElement("VALUE")->GetText() : std::string();
  }

  // Kept for the session test, which looks for a file below this directory.
  static std::string root;
  static ClassRepository* repo;
  static ZARN::Host::Broker* broker;
  static CimOperations* ops;
};

std::string Operations::root;
ClassRepository* Operations::repo = nullptr;
ZARN::Host::Broker* Operations::broker = nullptr;
CimOperations* Operations::ops = nullptr;

TEST_F(Operations, EnumerationReachesTheProvidersOfSubclasses) {
  // CIM_Service is only a base class here. The one instance comes from the provider of its
  // subclass, and its name carries the subclass.
  Response r = intrinsic("EnumerateInstances", className("CIM_Service"));
  ASSERT_EQ(r.error(), -1) << r.xml;
  std::vector<const TiXmlElement*> found = r.returned("VALUE.NAMEDINSTANCE");
  ASSERT_EQ(found.size(), 1u) << r.xml;
  const TiXmlElement* name = found[0]->FirstChildElement("INSTANCENAME");
  EXPECT_STREQ(name->Attribute("CLASSNAME"), kService);
  int keys = 0;
  // The walk goes over all following siblings, so the count would also show an element that is not
  // a key. Four is the number of entries in kServiceKeys.
  for (const TiXmlElement* k = name->FirstChildElement("KEYBINDING"); k; k = k->NextSiblingElement()) ++keys;
  EXPECT_EQ(keys, 4);
  EXPECT_TRUE(r.has("<PROPERTY NAME=\"EnabledState\" TYPE=\"uint16\"><VALUE>5</VALUE></PROPERTY>")) << r.xml;
  EXPECT_TRUE(r.has("<PROPERTY NAME=\"Started\" TYPE=\"boolean\"><VALUE>TRUE</VALUE></PROPERTY>")) << r.xml;
  EXPECT_TRUE(r.has("<PROPERTY NAME=\"Caption\" TYPE=\"string\"></PROPERTY>")) << r.xml;  // null, declared type

  // Without deep inheritance an instance of a subclass shows only what the
  // class asked for has; a property list narrows it further.
  Response shallow = intrinsic("EnumerateInstances", className("CIM_EnabledLogicalElement") +
                                                         flag("DeepInheritance", false) + flag("IncludeClassOrigin", true));
  found = shallow.returned("VALUE.NAMEDINSTANCE");
  ASSERT_EQ(found.size(), 1u) << shallow.xml;
  // SystemName is a key of the service and so still appears in the INSTANCENAME. A text search
  // would find it there, which is why only the children of INSTANCE are looked at.
  const std::vector<std::string> names = propertyNames(found[0]->FirstChildElement("INSTANCE"));
  EXPECT_EQ(std::count(names.begin(), names.end(), "SystemName"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "EnabledState"), 1);
  EXPECT_TRUE(shallow.has("NAME=\"EnabledState\" TYPE=\"uint16\" CLASSORIGIN=\"CIM_EnabledLogicalElement\"")) << shallow.xml;

  // The list says "name" and the answer says "Name": property names match without regard to case
  // and come back as the schema spells them.
  Response listed = intrinsic("EnumerateInstances",
                              className(kService) + iparam("PropertyList", "<VALUE.ARRAY><VALUE>name</VALUE></VALUE.ARRAY>"));
  found = listed.returned("VALUE.NAMEDINSTANCE");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(propertyNames(found[0]->FirstChildElement("INSTANCE")), std::vector<std::string>{"Name"});

  Response names2 = intrinsic("EnumerateInstanceNames", className("CIM_ManagedElement"));
  // Every provided class below CIM_ManagedElement adds its names, including jobs left by other
  // tests, so only a lower limit can be checked.
  EXPECT_GE(names2.returned("INSTANCENAME").size(), 1u) << names2.xml;
  EXPECT_TRUE(intrinsic("EnumerateInstances", className("ZARN_Authentication")).returned("VALUE.NAMEDINSTANCE").empty());
}

TEST_F(Operations, ClassesComeFromTheSchema) {
  // Without a class name the operation starts at the top and returns the classes that have no
  // superclass.
  Response top = intrinsic("EnumerateClassNames", "");
  std::vector<std::string> names;
  for (const TiXmlElement* c : top.returned("CLASSNAME")) names.push_back(c->Attribute("NAME"));
  EXPECT_EQ(names, (std::vector<std::string>{"CIM_ManagedElement", "CIM_Indication", "ZARN_Authentication"}));
  // This is the size of the loaded schema, so a class added to or removed from the MOF files
  // changes it.
  EXPECT_EQ(intrinsic("EnumerateClassNames", flag("DeepInheritance", true)).returned("CLASSNAME").size(), 15u);
  // The two are CIM_ConcreteJob and ZARN_ScheduledJob; the class asked for is not among its own
  // subclasses.
  EXPECT_EQ(intrinsic("EnumerateClassNames", className("CIM_Job") + flag("DeepInheritance", true)).returned("CLASSNAME").size(), 2u);

  // Class names are matched without regard to case too, and the answer carries the declared
  // spelling.
  Response local = intrinsic("GetClass", className("zarn_scheduledjob"));
  std::vector<const TiXmlElement*> cls = local.returned("CLASS");
  ASSERT_EQ(cls.size(), 1u) << local.xml;
  EXPECT_STREQ(cls[0]->Attribute("NAME"), "ZARN_ScheduledJob");
  EXPECT_STREQ(cls[0]->Attribute("SUPERCLASS"), "CIM_ConcreteJob");
  // LocalOnly is true by default, so what is merely inherited is missing. propertyNames takes
  // every named child, hence two properties followed by four methods.
  EXPECT_EQ(propertyNames(cls[0]), (std::vector<std::string>{"ObjectPath", "MethodName", "KillJob", "RequestStateChange", "Create", "Delete"}));
  EXPECT_TRUE(local.has("<METHOD NAME=\"Create\" TYPE=\"uint32\"><QUALIFIER NAME=\"Static\" TYPE=\"boolean\">"));
  EXPECT_TRUE(local.has("<PARAMETER NAME=\"RunDay\" TYPE=\"sint8\">"));

  Response full = intrinsic("GetClass", className(kService) + flag("LocalOnly", false) + flag("IncludeQualifiers", false));
  EXPECT_FALSE(full.has("<QUALIFIER"));
  EXPECT_TRUE(full.has("<PARAMETER.REFERENCE NAME=\"Job\" REFERENCECLASS=\"CIM_ConcreteJob\">")) << full.xml;
  // With LocalOnly off the inherited members appear as well, marked PROPAGATED, and a property
  // carries its default value from the schema.
  EXPECT_TRUE(full.has("<PROPERTY NAME=\"EnabledDefault\" TYPE=\"uint16\" PROPAGATED=\"true\"><VALUE>2</VALUE>")) << full.xml;

  // The same unknown name gives two different errors. For GetClass the class is the object looked
  // for, so it is not found; for an enumeration it is the parameter that says where to start, so
  // it is an invalid class.
  EXPECT_EQ(intrinsic("GetClass", className("Nothing")).error(), CIM_NOT_FOUND);
  EXPECT_EQ(intrinsic("EnumerateClassNames", className("Nothing")).error(), CIM_INVALID_CLASS);
  EXPECT_EQ(intrinsic("EnumerateClasses", className("CIM_Job") + flag("DeepInheritance", true)).returned("CLASS").size(), 2u);
}

TEST_F(Operations, CreateEnumerateAndDeleteJobs) {
  // These go in as untyped text. The checks below expect them back as sint8 and uint8, which shows
  // that the host converted them by the method's declaration.
  const std::string id = createJob(param("RunDay", "15") + param("RunMonth", "11") + param("RunDayOfWeek", "3"));
  ASSERT_FALSE(id.empty());
  Response listed = intrinsic("EnumerateInstances", className("ZARN_ScheduledJob"));
  ASSERT_TRUE(listed.has(id)) << listed.xml;
  EXPECT_TRUE(listed.has("<PROPERTY NAME=\"RunDay\" TYPE=\"sint8\"><VALUE>15</VALUE></PROPERTY>")) << listed.xml;
  EXPECT_TRUE(listed.has("<PROPERTY NAME=\"RunMonth\" TYPE=\"uint8\"><VALUE>11</VALUE></PROPERTY>"));
  EXPECT_TRUE(listed.has("<PROPERTY NAME=\"JobRunTimes\" TYPE=\"uint32\"><VALUE>3</VALUE></PROPERTY>"));

  // Delete works on one job, so its target is an instance path with the key, whereas Create is
  // static and is called on the class.
  const std::string path = localInstancePath("ZARN_ScheduledJob", {{"InstanceID", id}});
  Response deleted = extrinsic("Delete", path, "", "root/cimv2:ZARN_ScheduledJob");
  EXPECT_TRUE(deleted.has("<RETURNVALUE PARAMTYPE=\"uint32\"><VALUE>0</VALUE></RETURNVALUE>")) << deleted.xml;
  // A return value of 0 is only the provider's word; the job must also be gone from the
  // enumeration.
  EXPECT_FALSE(intrinsic("EnumerateInstances", className("ZARN_ScheduledJob")).has(id));

  // A refusal of the provider is its return value, not a CIM error.
  Response refused = extrinsic("Create", localClassPath("ZARN_ScheduledJob"),
                               param("ObjectPath", "x") + param("MethodName", "y") + param("RunMonth", "3"),
                               "root/cimv2:ZARN_ScheduledJob");
  EXPECT_TRUE(refused.has("<RETURNVALUE PARAMTYPE=\"uint32\"><VALUE>1</VALUE></RETURNVALUE>")) << refused.xml;
  EXPECT_FALSE(refused.has("<PARAMVALUE"));  // the provider leaves InstanceID as sent: null
}

// The providers leave GetInstance to the framework, which finds the
// instance among those they enumerate.
TEST_F(Operations, GetInstanceOfEveryClassAlsoThroughItsBaseClasses) {
  // This job is not deleted at the end, so it stays with the shared provider for the tests that
  // follow.
  const std::string id = createJob(param("RunDay", "15"));
  ASSERT_FALSE(id.empty());
  // Builds the InstanceName parameter from a class and its keys; further parameters, such as a
  // property list, go in through the last argument.
  auto get = [](const std::string& className, const std::vector<std::pair<std::string, std::string>>& keys,
                const std::string& more = std::string()) {
    return intrinsic("GetInstance", iparam("InstanceName", cimd_test::instanceName(className, keys)) + more);
  };
  // Only the last key differs from the real service, so a lookup that compared fewer than all the
  // keys would wrongly find it.
  std::vector<std::pair<std::string, std::string>> otherService = kServiceKeys;
  otherService.back().second = "Another Service";
  // The calls run while this array is being filled, in the order written, and the loop below only
  // checks the results. Key names match in any case ("instanceid"), but key values do not:
  // "ZARN_ScheduledJob" is 17 characters long, so substr(17) keeps the rest of the id behind a
  // prefix in small letters, and nothing is found. Adding "0" to the id tests that a mere common
  // beginning is not enough.
  const struct {
    const char* what;
    Response response;
    const char* instanceClass;  // of the instance returned, or null for an error
    // The expected CIM error code, or -1 when an instance is expected.
    int code;
  } cases[] = {
      {"a job", get("ZARN_ScheduledJob", {{"InstanceID", id}}), "ZARN_ScheduledJob", -1},
      {"a job through CIM_Job", get("CIM_Job", {{"InstanceID", id}}), "ZARN_ScheduledJob", -1},
      {"a job through CIM_ConcreteJob", get("cim_concretejob", {{"instanceid", id}}), "ZARN_ScheduledJob", -1},
      {"the service", get(kService, kServiceKeys), kService, -1},
      {"the service through CIM_Service", get("CIM_Service", kServiceKeys), kService, -1},
      {"a job nobody made", get("ZARN_ScheduledJob", {{"InstanceID", id + "0"}}), nullptr, CIM_NOT_FOUND},
      {"a job by its id in other letters", get("CIM_Job", {{"InstanceID", "zarn_scheduledjob" + id.substr(17)}}),
       nullptr, CIM_NOT_FOUND},
      {"a job through the root class, which all providers serve", get("CIM_ManagedElement", {{"InstanceID", id}}),
       "ZARN_ScheduledJob", -1},
      {"the service through the root class", get("CIM_ManagedElement", kServiceKeys), kService, -1},
      {"no job through the root class", get("CIM_ManagedElement", {{"InstanceID", id + "0"}}), nullptr,
       CIM_NOT_FOUND},
      {"another service", get("CIM_Service", otherService), nullptr, CIM_NOT_FOUND},
      {"the service without one of its keys", get(kService, {{"Name", "Scheduler Service"}}), nullptr,
       CIM_INVALID_PARAMETER},
      {"a class that does not exist", get("ZARN_Nothing", {{"InstanceID", id}}), nullptr, CIM_INVALID_CLASS},
      {"a key no class has", get("CIM_Job", {{"Colour", "red"}}), nullptr, CIM_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.response.error(), c.code) << c.response.xml;
    std::vector<const TiXmlElement*> found = c.response.returned("INSTANCE");
    // An error must not bring an instance along, and a success brings exactly one, even where
    // several providers were asked.
    ASSERT_EQ(found.size(), c.instanceClass ? 1u : 0u) << c.response.xml;
    if (c.instanceClass) {
      EXPECT_STREQ(found[0]->Attribute("CLASSNAME"), c.instanceClass);
    }
  }
  // Refers to the first two cases by position, so they must stay at the top of the table.
  EXPECT_TRUE(cases[0].response.has("<PROPERTY NAME=\"InstanceID\" TYPE=\"string\"><VALUE>" + id + "</VALUE>"));
  EXPECT_TRUE(cases[1].response.has("<PROPERTY NAME=\"RunDay\" TYPE=\"sint8\"><VALUE>15</VALUE></PROPERTY>"))
      << cases[1].response.xml;

  Response listed = get("CIM_Job", {{"InstanceID", id}},
                        iparam("PropertyList", "<VALUE.ARRAY><VALUE>runday</VALUE><VALUE>JobState</VALUE></VALUE.ARRAY>"));
  std::vector<const TiXmlElement*> found = listed.returned("INSTANCE");
  ASSERT_EQ(found.size(), 1u) << listed.xml;
  EXPECT_EQ(propertyNames(found[0]), (std::vector<std::string>{"RunDay", "JobState"}));
}

TEST_F(Operations, TheCallersPrincipalReachesTheProvider) {
  // CreateSessionToken takes no parameters, so the only place the provider can learn the name from
  // is the call context.
  Response r = extrinsic("CreateSessionToken", localClassPath("ZARN_Authentication"), "",
                         "root/cimv2:ZARN_Authentication", CallContext::forUser("alice"));
  const TiXmlElement* token = r.result() ? r.result()->FirstChildElement("PARAMVALUE") : nullptr;
  ASSERT_NE(token, nullptr) << r.xml;
  EXPECT_STREQ(token->Attribute("NAME"), "Token");
  const std::string text = token->FirstChildElement("VALUE")->GetText();
  EXPECT_EQ(text.size(), 36u);
  // The file's name is made of the user and the token. Finding it under "alice-" shows that the
  // provider saw this principal and not merely that it made a token. The session directory must
  // end in a separator, since the name is appended directly.
  EXPECT_EQ(access((cimd_test::sessionDirectory(root) + "alice-" + text).c_str(), F_OK), 0);

  // A default CallContext names no user. The provider answers with return value 1, so this is an
  // ordinary method response and not a CIM error.
  Response nobody = extrinsic("CreateSessionToken", localClassPath("ZARN_Authentication"), "",
                              "root/cimv2:ZARN_Authentication");
  EXPECT_TRUE(nobody.has("<VALUE>1</VALUE></RETURNVALUE>")) << nobody.xml;
}

TEST_F(Operations, RefusalsAreCimErrors) {
  // The three strings cover most calls below: the object for the header, the class path for the
  // static Create, and the instance path for methods of the service.
  const std::string jobs = "root/cimv2:ZARN_ScheduledJob";
  const std::string create = localClassPath("ZARN_ScheduledJob");
  const std::string service = localInstancePath(kService, kServiceKeys);
  // The codes also show who refused. CIM_INVALID_PARAMETER comes from checking the request against
  // the schema: RunMonth is a uint8, so 256 is one too many; JobRunTimes is a uint32, so a
  // declared uint16 is refused although 1 would fit; "MethodName" and "methodname" are the same
  // parameter given twice. The cases refused by the provider pass those checks and end in
  // CIM_NOT_SUPPORTED.
  const struct {
    const char* what;
    Response response;
    // The error code expected in the answer; here each case is an error, so -1 does not occur.
    int code;
  } cases[] = {
      {"a value that is not of the declared type", extrinsic("Create", create, param("JobRunTimes", "many"), jobs),
       CIM_INVALID_PARAMETER},
      {"a value out of range", extrinsic("Create", create, param("RunMonth", "256"), jobs), CIM_INVALID_PARAMETER},
      {"a type other than the declared one", extrinsic("Create", create, param("JobRunTimes", "1", "uint16"), jobs),
       CIM_INVALID_PARAMETER},
      {"a parameter the method lacks", extrinsic("Create", create, param("Colour", "red"), jobs), CIM_INVALID_PARAMETER},
      {"a parameter given twice", extrinsic("Create", create, param("MethodName", "a") + param("methodname", "b"), jobs),
       CIM_INVALID_PARAMETER},
      {"an out-only parameter sent in",
       extrinsic("RequestStateChange", service,
                 "<PARAMVALUE NAME=\"Job\"><VALUE.REFERENCE><CLASSNAME NAME=\"CIM_ConcreteJob\"/></VALUE.REFERENCE></PARAMVALUE>",
                 "root/cimv2:ZARN_SchedulerService"),
       CIM_INVALID_PARAMETER},
      {"a key the class lacks", extrinsic("Delete", localInstancePath("ZARN_ScheduledJob", {{"Nope", "1"}}), "", jobs),
       CIM_INVALID_PARAMETER},
      {"a method the class lacks", extrinsic("Frobnicate", create, "", jobs), CIM_METHOD_NOT_FOUND},
      {"an unknown class", extrinsic("Create", localClassPath("Nope"), "", "root/cimv2:Nope"), CIM_INVALID_CLASS},
      {"a method of an abstract class", extrinsic("StartService", localClassPath("CIM_Service"), "", "root/cimv2:CIM_Service"),
       CIM_NOT_SUPPORTED},
      {"a method the provider does not support", extrinsic("RequestStateChange", service, param("RequestedState", "3"),
                                                           "root/cimv2:ZARN_SchedulerService"),
       CIM_NOT_SUPPORTED},
      {"another namespace", intrinsic("EnumerateInstances", className(kService), "root/other"), CIM_INVALID_NAMESPACE},
      {"another namespace, extrinsic", run("Create", "root/other:ZARN_ScheduledJob",
                                           extrinsicCall("Create",
                                                         "<LOCALCLASSPATH><LOCALNAMESPACEPATH><NAMESPACE NAME=\"root\"/>"
                                                         "<NAMESPACE NAME=\"other\"/></LOCALNAMESPACEPATH>"
                                                         "<CLASSNAME NAME=\"ZARN_ScheduledJob\"/></LOCALCLASSPATH>",
                                                         ""),
                                           CallContext()),
       CIM_INVALID_NAMESPACE},
      {"an unknown class to enumerate", intrinsic("EnumerateInstances", className("Nope")), CIM_INVALID_CLASS},
      {"no class to enumerate", intrinsic("EnumerateInstances", ""), CIM_INVALID_PARAMETER},
      {"a parameter the operation lacks", intrinsic("EnumerateInstances", className(kService) + flag("Colour", true)),
       CIM_INVALID_PARAMETER},
      {"a flag that is not a boolean",
       intrinsic("EnumerateInstances", className(kService) + iparam("DeepInheritance", "<VALUE>maybe</VALUE>")),
       CIM_INVALID_PARAMETER},
      {"an operation not served", intrinsic("Associators", ""), CIM_NOT_SUPPORTED},
      {"an operation nobody knows", intrinsic("Frobnicate", ""), CIM_NOT_SUPPORTED},
      {"get instance of no job",
       intrinsic("GetInstance", iparam("InstanceName", "<INSTANCENAME CLASSNAME=\"ZARN_ScheduledJob\"><KEYBINDING "
                                                       "NAME=\"InstanceID\"><KEYVALUE>x</KEYVALUE></KEYBINDING></INSTANCENAME>")),
       CIM_NOT_FOUND},
      {"create instance, refused by the provider",
       intrinsic("CreateInstance", iparam("NewInstance", "<INSTANCE CLASSNAME=\"ZARN_ScheduledJob\"><PROPERTY "
                                                         "NAME=\"InstanceID\" TYPE=\"string\"><VALUE>x</VALUE></PROPERTY></INSTANCE>")),
       CIM_NOT_SUPPORTED},
      {"create instance with a property the class lacks",
       intrinsic("CreateInstance", iparam("NewInstance", "<INSTANCE CLASSNAME=\"ZARN_ScheduledJob\"><PROPERTY "
                                                         "NAME=\"Colour\" TYPE=\"string\"><VALUE>x</VALUE></PROPERTY></INSTANCE>")),
       CIM_INVALID_PARAMETER},
      {"create instance of an unknown class",
       intrinsic("CreateInstance", iparam("NewInstance", "<INSTANCE CLASSNAME=\"Nope\"/>")), CIM_INVALID_CLASS},
      {"modify instance, refused by the provider",
       intrinsic("ModifyInstance",
                 iparam("ModifiedInstance",
                        "<VALUE.NAMEDINSTANCE><INSTANCENAME CLASSNAME=\"ZARN_ScheduledJob\"><KEYBINDING NAME=\"InstanceID\">"
                        "<KEYVALUE>x</KEYVALUE></KEYBINDING></INSTANCENAME><INSTANCE CLASSNAME=\"ZARN_ScheduledJob\">"
                        "<PROPERTY NAME=\"Priority\" TYPE=\"uint32\"><VALUE>3</VALUE></PROPERTY></INSTANCE></VALUE.NAMEDINSTANCE>")),
       CIM_NOT_SUPPORTED},
      {"modify instance of one class named as another",
       intrinsic("ModifyInstance",
                 iparam("ModifiedInstance",
                        "<VALUE.NAMEDINSTANCE><INSTANCENAME CLASSNAME=\"ZARN_ScheduledJob\"><KEYBINDING NAME=\"InstanceID\">"
                        "<KEYVALUE>x</KEYVALUE></KEYBINDING></INSTANCENAME><INSTANCE CLASSNAME=\"ZARN_SchedulerService\"/>"
                        "</VALUE.NAMEDINSTANCE>")),
       CIM_INVALID_PARAMETER},
      {"delete instance, refused by the provider",
       intrinsic("DeleteInstance", iparam("InstanceName", "<INSTANCENAME CLASSNAME=\"ZARN_ScheduledJob\"><KEYBINDING "
                                                          "NAME=\"InstanceID\"><KEYVALUE>x</KEYVALUE></KEYBINDING></INSTANCENAME>")),
       CIM_NOT_SUPPORTED},
  };
  // The answers are already there, so this only compares. EXPECT lets the loop go on after a
  // mismatch, and one run reports each wrong case under its description.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.response.error(), c.code) << c.response.xml;
  }
}

}  // namespace
