// Class descriptions from MOF: the schema files the module installs, read
// into the repository with their inheritance, and the refusals of the reader
// with the place of the fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zarn/cimxml/ClassRepository.h"
#include "zarn/cimxml/MofReader.h"

using namespace ZARN::CimXml;

namespace {

const std::vector<std::string> kSchemaFiles = {
    std::string(ZARN_SCHEMA_DIR) + "/ZARN_Internal_Module-base.mof",
    std::string(ZARN_SCHEMA_DIR) + "/ZARN_Internal_Module.mof"};

std::vector<std::string> propertyNames(const CimClass& cls) {
  std::vector<std::string> names;
  for (const PropertyDecl& p : cls.properties) names.push_back(p.name);
  return names;
}

class SchemaClasses : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(repo.addMofFiles(kSchemaFiles, &error)) << error;
  }
  ClassRepository repo;
};

TEST_F(SchemaClasses, TenClassesWithTheirBases) {
  ASSERT_EQ(repo.classes().size(), 10u);
  const CimClass* job = repo.find("zarn_scheduledjob");
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->name, "ZARN_ScheduledJob");
  EXPECT_EQ(job->superClassName, "CIM_ConcreteJob");
  EXPECT_TRUE(job->isA("CIM_ManagedElement"));
  EXPECT_FALSE(job->isA("CIM_Service"));
  EXPECT_TRUE(repo.find("CIM_Job")->isAbstract());
  EXPECT_FALSE(job->isAbstract());  // Abstract does not come down to subclasses

  std::vector<std::string> roots;
  for (const CimClass* c : repo.subclasses("", false)) roots.push_back(c->name);
  EXPECT_EQ(roots, (std::vector<std::string>{"CIM_ManagedElement", "ZARN_Authentication"}));
  EXPECT_EQ(repo.subclasses("CIM_LogicalElement", false).size(), 2u);
  EXPECT_EQ(repo.subclasses("CIM_LogicalElement", true).size(), 6u);
}

TEST_F(SchemaClasses, InheritedPropertiesKeepTheirPlaceAndOrigin) {
  const CimClass* job = repo.find("ZARN_ScheduledJob");
  const std::vector<std::string> names = propertyNames(*job);
  ASSERT_EQ(names.size(), 36u);
  EXPECT_EQ(names[4], "Name");  // overridden in CIM_ConcreteJob, in CIM_ManagedSystemElement's place
  EXPECT_EQ(names.back(), "MethodName");
  const PropertyDecl* name = job->property("name");
  EXPECT_EQ(name->classOrigin, "CIM_ConcreteJob");
  EXPECT_TRUE(name->propagated);
  EXPECT_TRUE(qualifierIsTrue(name->qualifiers, "Required"));
  EXPECT_FALSE(job->property("ObjectPath")->propagated);
  EXPECT_TRUE(job->property("InstanceID")->isKey());
  EXPECT_EQ(job->property("OperationalStatus")->type.cmpiType(), CMPI_uint16 | CMPI_ARRAY);
  EXPECT_EQ(job->property("JobRunTimes")->defaultValue, ZARN::Host::CimValue::uint32(1));
  EXPECT_EQ(job->property("TimeBeforeRemoval")->defaultValue.asDateTime().microseconds(), 300000000);

  const CimClass* service = repo.find("ZARN_SchedulerService");
  EXPECT_EQ(propertyNames(*service).size(), 21u);
  int keys = 0;
  for (const PropertyDecl& p : service->properties) keys += p.isKey();
  EXPECT_EQ(keys, 4);
  EXPECT_TRUE(service->property("Name")->isKey());  // the override in CIM_Service adds Key
}

TEST_F(SchemaClasses, MethodsAndParameters) {
  const MethodDecl* create = repo.find("ZARN_ScheduledJob")->method("create");
  ASSERT_NE(create, nullptr);
  EXPECT_TRUE(create->isStatic());
  ASSERT_EQ(create->parameters.size(), 8u);
  const struct {
    const char* name;
    CMPIType type;
    bool in, out;
  } expected[] = {
      {"ObjectPath", CMPI_string, true, false},   {"MethodName", CMPI_string, true, false},
      {"JobRunTimes", CMPI_uint32, true, false},  {"RunDay", CMPI_sint8, true, false},
      {"RunDayOfWeek", CMPI_sint8, true, false},  {"RunMonth", CMPI_uint8, true, false},
      {"RunStartInterval", CMPI_dateTime, true, false}, {"InstanceID", CMPI_string, true, true},
  };
  for (std::size_t i = 0; i < create->parameters.size(); ++i) {
    const ParameterDecl& p = create->parameters[i];
    SCOPED_TRACE(p.name);
    EXPECT_EQ(p.name, expected[i].name);
    EXPECT_EQ(p.type.type, expected[i].type);
    EXPECT_EQ(p.isIn(), expected[i].in);
    EXPECT_EQ(p.isOut(), expected[i].out);
  }
  const MethodDecl* rsc = repo.find("ZARN_SchedulerService")->method("RequestStateChange");
  ASSERT_NE(rsc, nullptr);
  const ParameterDecl* job = rsc->parameter("Job");
  EXPECT_EQ(job->type.type, CMPI_ref);
  EXPECT_EQ(job->type.referenceClass, "CIM_ConcreteJob");
  EXPECT_FALSE(job->isIn());  // [In(false), Out]
  EXPECT_TRUE(job->isOut());
  EXPECT_EQ(repo.find("ZARN_SchedulerService")->methods.size(), 3u);
  EXPECT_FALSE(repo.find("ZARN_ScheduledJob")->method("Delete")->isStatic());
}

TEST(MofReader, ReadsWhatTheGeneratorMayWrite) {
  const char* text =
      "/* block\n comment */ #pragma locale(\"en_US\")\n"
      "[Abstract] class A { [Key] string Id; sint32 Numbers[] = {-1, 0x10, 3}; real64 R = 1.5e3; "
      "string S = \"one \" \"two\\n\"; boolean B = true; };\n"
      "class B : A { [Override(\"Id\"), Key] string Id; A REF Other; uint32 Go([IN, Out] string X[]); };";
  std::vector<ClassDecl> classes;
  std::string error;
  ASSERT_TRUE(readMof(text, "t.mof", &classes, &error)) << error;
  ASSERT_EQ(classes.size(), 2u);
  const PropertyDecl& numbers = classes[0].properties[1];
  EXPECT_TRUE(numbers.type.array);
  ASSERT_EQ(numbers.defaultValue.elements().size(), 3u);
  EXPECT_EQ(numbers.defaultValue.elements()[0], ZARN::Host::CimValue::sint32(-1));
  EXPECT_EQ(numbers.defaultValue.elements()[1], ZARN::Host::CimValue::sint32(16));
  EXPECT_EQ(classes[0].properties[2].defaultValue, ZARN::Host::CimValue::real64(1500));
  EXPECT_EQ(classes[0].properties[3].defaultValue, ZARN::Host::CimValue::string("one two\n"));
  EXPECT_EQ(classes[1].properties[1].type.referenceClass, "A");
  EXPECT_TRUE(classes[1].methods[0].parameters[0].type.array);

  ClassRepository repo;
  ASSERT_TRUE(repo.add(classes, &error)) << error;
  const CimClass* b = repo.find("B");
  ASSERT_EQ(b->properties.size(), 6u);
  EXPECT_EQ(b->properties[0].classOrigin, "B");
}

TEST(MofReader, RefusalsNameTheFileAndLine) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"class A {\n  widget W;\n};", "t.mof:2: unknown type 'widget'"},
      {"class A {\n  string S\n};", "t.mof:3: expected ';', found '}'"},
      {"class A { string S = \"open\n};", "t.mof:1: unterminated string"},
      {"instance of A { };", "t.mof:1: instance declarations are not read"},
      {"class A { uint8 N = 300; };", "t.mof:1: value \"300\": out of range for uint8"},
      {"class A { string S;", "t.mof:1: class A is not closed"},
      {"/* never closed", "t.mof:1: unterminated comment"},
      {"class A { [Key : ToSubclass] string S; };", "t.mof:1: qualifier flavors are not read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<ClassDecl> classes;
    std::string error;
    EXPECT_FALSE(readMof(c.text, "t.mof", &classes, &error));
    EXPECT_EQ(error, c.message);
  }
}

TEST(ClassRepository, RefusesBrokenHierarchiesAndAddsNothing) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"class A : Missing { };", "base class Missing of A is not declared"},
      {"class A { }; class a { };", "class a is declared twice"},
      {"class A : B { }; class B : A { };", "derives from itself"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<ClassDecl> classes;
    std::string error;
    ASSERT_TRUE(readMof(c.text, "t.mof", &classes, &error)) << error;
    ClassRepository repo;
    EXPECT_FALSE(repo.add(classes, &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_TRUE(repo.classes().empty());
  }
  // A base may come after its subclass, and from an earlier add.
  ClassRepository repo;
  std::vector<ClassDecl> first, second;
  std::string error;
  ASSERT_TRUE(readMof("class Sub : Base { string X; }; class Base { string Y; };", "a", &first, &error));
  ASSERT_TRUE(repo.add(first, &error)) << error;
  ASSERT_TRUE(readMof("class Leaf : Sub { };", "b", &second, &error));
  ASSERT_TRUE(repo.add(second, &error)) << error;
  EXPECT_EQ(repo.find("Leaf")->properties.size(), 2u);
  EXPECT_EQ(repo.classes().front()->name, "Sub");
}

}  // namespace
