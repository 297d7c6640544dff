// Class descriptions from MOF: the schema files the module installs, read
// into the repository with their inheritance, the qualifier declarations
// that make those files complete, and the refusals of the reader with the
// place of the fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostRootLayout.h"
#include "zarn/cimxml/repository/ClassRepository.h"
#include "zarn/cimxml/repository/MofReader.h"

using namespace ZARN::CimXml;

namespace {

// Puts MOF through two stages and checks both: readMof turns text into declarations, and
// ClassRepository links them into classes with their inherited members. The SchemaClasses tests
// query the installed files, the MofReader tests use short texts written inline, and ShippedSchema
// compares the qualifiers in use with their declarations. Refusals are compared by their message,
// so rewording one in the reader or the repository fails a test here.
const std::vector<std::string> kSchemaFiles = {
    std::string(ZARN_SCHEMA_DIR) + "/ZARN_Internal_Module-base.mof",
    std::string(ZARN_SCHEMA_DIR) + "/ZARN_Internal_Module.mof"};

std::vector<std::string> propertyNames(const CimClass& cls) {
  std::vector<std::string> names;
  for (const PropertyDecl& p : cls.properties) names.push_back(p.name);
  return names;
}

// googletest builds a new fixture for each test, so each one loads the files into an empty
// repository. A failed ASSERT in SetUp keeps the test body from running, and the bodies can rely
// on a loaded schema.
class SchemaClasses : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(repo.addMofFiles(kSchemaFiles, &error)) << error;
  }
  ClassRepository repo;
};

TEST_F(SchemaClasses, FifteenClassesWithTheirBases) {
  // An exact count: a class added to or removed from the two schema files changes it.
  ASSERT_EQ(repo.classes().size(), 15u);
  const CimClass* modification = repo.find("CIM_InstModification");
  ASSERT_NE(modification, nullptr);
  EXPECT_TRUE(modification->isA("CIM_Indication"));
  // Lookup ignores case, while the class found keeps the spelling of its declaration.
  const CimClass* job = repo.find("zarn_scheduledjob");
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->name, "ZARN_ScheduledJob");
  // superClassName is the direct base only; isA follows the whole chain, here up to
  // CIM_ManagedElement.
  EXPECT_EQ(job->superClassName, "CIM_ConcreteJob");
  EXPECT_TRUE(job->isA("CIM_ManagedElement"));
  EXPECT_FALSE(job->isA("CIM_Service"));
  EXPECT_TRUE(repo.find("CIM_Job")->isAbstract());
  EXPECT_FALSE(job->isAbstract());  // Abstract does not come down to subclasses

  std::vector<std::string> roots;
  // An empty name asks for the classes without a base. The flag chooses the depth: false gives
  // direct subclasses, true all levels below, hence 2 against 6 for CIM_LogicalElement.
  for (const CimClass* c : repo.subclasses("", false)) roots.push_back(c->name);
  EXPECT_EQ(roots, (std::vector<std::string>{"CIM_ManagedElement", "CIM_Indication", "ZARN_Authentication"}));
  EXPECT_EQ(repo.subclasses("CIM_LogicalElement", false).size(), 2u);
  EXPECT_EQ(repo.subclasses("CIM_LogicalElement", true).size(), 6u);
}

TEST_F(SchemaClasses, InheritedPropertiesKeepTheirPlaceAndOrigin) {
  const CimClass* job = repo.find("ZARN_ScheduledJob");
  const std::vector<std::string> names = propertyNames(*job);
  // Inherited properties are counted too. The ASSERT also keeps names[4] and names.back() within
  // the list.
  ASSERT_EQ(names.size(), 36u);
  EXPECT_EQ(names[4], "Name");  // overridden in CIM_ConcreteJob, in CIM_ManagedSystemElement's place
  EXPECT_EQ(names.back(), "MethodName");
  const PropertyDecl* name = job->property("name");
  // An override moves the origin to the overriding class. ZARN_ScheduledJob merely inherits that
  // override, so the property is propagated there, whereas its own ObjectPath is not.
  EXPECT_EQ(name->classOrigin, "CIM_ConcreteJob");
  EXPECT_TRUE(name->propagated);
  EXPECT_TRUE(qualifierIsTrue(name->qualifiers, "Required"));
  EXPECT_FALSE(job->property("ObjectPath")->propagated);
  EXPECT_TRUE(job->property("InstanceID")->isKey());
  // cmpiType() joins the element type and the array flag in one value.
  EXPECT_EQ(job->property("OperationalStatus")->type.cmpiType(), CMPI_uint16 | CMPI_ARRAY);
  EXPECT_EQ(job->property("JobRunTimes")->defaultValue, ZARN::Host::CimValue::uint32(1));
  // An interval of 300000000 microseconds is 300 seconds, or five minutes.
  EXPECT_EQ(job->property("TimeBeforeRemoval")->defaultValue.asDateTime().microseconds(), 300000000);

  const CimClass* service = repo.find("ZARN_SchedulerService");
  EXPECT_EQ(propertyNames(*service).size(), 21u);
  int keys = 0;
  // isKey() adds 0 or 1, so this counts the keys among inherited and own properties alike.
  for (const PropertyDecl& p : service->properties) keys += p.isKey();
  EXPECT_EQ(keys, 4);
  EXPECT_TRUE(service->property("Name")->isKey());  // the override in CIM_Service adds Key
}

TEST_F(SchemaClasses, MethodsAndParameters) {
  const MethodDecl* create = repo.find("ZARN_ScheduledJob")->method("create");
  ASSERT_NE(create, nullptr);
  EXPECT_TRUE(create->isStatic());
  // Must stop the test on a mismatch: the loop below indexes the nine rows of expected by the
  // parameter's position.
  ASSERT_EQ(create->parameters.size(), 9u);
  const struct {
    const char* name;
    CMPIType type;
    bool in, out;
  } expected[] = {
      {"ObjectPath", CMPI_string, true, false},   {"MethodName", CMPI_string, true, false},
      {"JobRunTimes", CMPI_uint32, true, false},  {"RunDay", CMPI_sint8, true, false},
      {"RunDayOfWeek", CMPI_sint8, true, false},  {"RunMonth", CMPI_uint8, true, false},
      {"RunStartInterval", CMPI_dateTime, true, false}, {"TimeBeforeRemoval", CMPI_dateTime, true, false},
      {"InstanceID", CMPI_string, true, true},
  };
  // Order matters as well as content, since parameter i is compared with row i. InstanceID, the
  // last, is the one row that goes both in and out.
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

  // Return values are documented with the methods, also where the service
  // overrides a base class's method only to document them.
  const Qualifier* valueMap = findQualifier(create->qualifiers, "ValueMap");
  // Values names the codes of ValueMap position by position, so both must have three elements. The
  // codes are strings, even where they stand for numbers.
  const Qualifier* values = findQualifier(create->qualifiers, "Values");
  ASSERT_NE(valueMap, nullptr);
  ASSERT_NE(values, nullptr);
  ASSERT_EQ(valueMap->value.elements().size(), 3u);
  EXPECT_EQ(valueMap->value.elements()[2], ZARN::Host::CimValue::string("2"));
  EXPECT_EQ(values->value.elements().size(), 3u);
  const MethodDecl* start = repo.find("ZARN_SchedulerService")->method("StartService");
  ASSERT_NE(start, nullptr);
  // Redeclaring the method makes the service its origin, as an override does for a property.
  EXPECT_EQ(start->classOrigin, "ZARN_SchedulerService");
  EXPECT_TRUE(start->parameters.empty());
  EXPECT_NE(findQualifier(start->qualifiers, "ValueMap"), nullptr);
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
  // 0x10 is read as 16, and 1.5e3 below as 1500.
  EXPECT_EQ(numbers.defaultValue.elements()[1], ZARN::Host::CimValue::sint32(16));
  EXPECT_EQ(classes[0].properties[2].defaultValue, ZARN::Host::CimValue::real64(1500));
  // The two literals are joined with nothing between them, and the reader turns the backslash and
  // n it is given into a newline.
  EXPECT_EQ(classes[0].properties[3].defaultValue, ZARN::Host::CimValue::string("one two\n"));
  EXPECT_EQ(classes[1].properties[1].type.referenceClass, "A");
  EXPECT_TRUE(classes[1].methods[0].parameters[0].type.array);

  ClassRepository repo;
  ASSERT_TRUE(repo.add(classes, &error)) << error;
  const CimClass* b = repo.find("B");
  // Class A brings Id, Numbers, R, S and B, and class B adds Other, which makes six. B's own Id
  // replaces the inherited one in place, so it stays at index 0 but has B as its origin.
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
    // New for each case, so that a message left by an earlier one cannot match.
    std::vector<ClassDecl> classes;
    std::string error;
    EXPECT_FALSE(readMof(c.text, "t.mof", &classes, &error));
    EXPECT_EQ(error, c.message);
  }
}

TEST(MofReader, QualifierDeclarations) {
  const std::string text =
      "Qualifier Key : boolean = false, Scope(property, reference),\n"
      "    Flavor(DisableOverride, ToSubclass);\n"
      "qualifier Values : string[], Scope(property, method, parameter), Flavor(Translatable);\n"
      "Qualifier MaxLen : uint32 = 64, Scope(any);\n"
      "Qualifier Abstract : boolean = false, Scope(class), Flavor(Restricted);\n"
      "Qualifier Tags : string[] = {\"a\", \"b\"}, Scope(class);\n"
      "class A { [Key] string K; };\n";
  // Passing a MofDeclarations accepts qualifier declarations and classes together; the vector of
  // classes used near the end of this test refuses the same text.
  MofDeclarations got;
  std::string error;
  ASSERT_TRUE(readMof(text, "q.mof", &got, &error)) << error;
  ASSERT_EQ(got.qualifiers.size(), 5u);
  ASSERT_EQ(got.classes.size(), 1u);
  const QualifierDecl& key = got.qualifiers[0];
  EXPECT_EQ(key.name, "Key");
  EXPECT_EQ(key.type.type, CMPI_boolean);
  EXPECT_FALSE(key.type.array);
  EXPECT_FALSE(key.defaultValue.asBool());
  // Scopes are bits, so the two names in the declaration are or-ed together.
  EXPECT_EQ(key.scopes, unsigned(kScopeProperty | kScopeReference));
  // DisableOverride in the declaration clears this.
  EXPECT_FALSE(key.overridable);
  EXPECT_TRUE(key.toSubclass);
  // The declaration runs over two lines; its origin is the line where it starts.
  EXPECT_EQ(key.origin, "q.mof:1");
  const QualifierDecl& values = got.qualifiers[1];
  EXPECT_TRUE(values.type.array);
  // Without a default the value is null, not an empty array.
  EXPECT_TRUE(values.defaultValue.isNull());
  EXPECT_TRUE(values.translatable);
  EXPECT_TRUE(values.overridable);  // the default flavors stay where none is named
  EXPECT_EQ(got.qualifiers[2].scopes, unsigned(kScopeAny));
  // The default takes the declared type, uint32, rather than one guessed from the literal 64.
  EXPECT_EQ(got.qualifiers[2].defaultValue.type(), CMPI_uint32);
  // Abstract is declared Restricted, which keeps it from subclasses.
  EXPECT_FALSE(got.qualifiers[3].toSubclass);
  EXPECT_EQ(got.qualifiers[4].defaultValue.elements().size(), 2u);

  ClassRepository repo;
  ASSERT_TRUE(repo.addQualifiers(got.qualifiers, &error)) << error;
  // Comparing addresses shows that the lookup ignores case and returns the repository's own entry;
  // MaxLen is the third declaration, so index 2.
  EXPECT_EQ(repo.findQualifier("maxlen"), &repo.qualifiers()[2]);
  // A second Key is refused with the place of the repeated declaration, and the list keeps its
  // five entries.
  EXPECT_FALSE(repo.addQualifiers({got.qualifiers[0]}, &error));
  EXPECT_EQ(error, "q.mof:1: qualifier Key is declared twice");
  EXPECT_EQ(repo.qualifiers().size(), 5u);

  // The row that ends right after the type shows that Scope is required: the reader wants a comma
  // there. A Flavor may be left out, as MaxLen does above.
  const struct {
    const char* text;
    const char* message;
  } refusals[] = {
      {"Qualifier K : boolean = 3, Scope(property);", "q.mof:1: expected true or false"},
      {"Qualifier K : boolean, Scope(propertie);", "q.mof:1: unknown Scope 'propertie'"},
      {"Qualifier K : boolean, Scope(property), Flavor(Sticky);", "q.mof:1: unknown Flavor 'Sticky'"},
      {"Qualifier K : boolean;", "q.mof:1: expected ',', found ';'"},
      {"Qualifier K : C REF, Scope(property);", "q.mof:1: a qualifier cannot be a reference"},
      {"[Key] Qualifier K : boolean, Scope(property);", "q.mof:1: a qualifier declaration may not have qualifiers"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.text);
    MofDeclarations out;
    EXPECT_FALSE(readMof(r.text, "q.mof", &out, &error));
    EXPECT_EQ(error, r.message);
  }
  // Where only classes are expected, a declaration is refused, not dropped.
  std::vector<ClassDecl> classes;
  EXPECT_FALSE(readMof(text, "q.mof", &classes, &error));
  EXPECT_EQ(error, "q.mof:1: qualifier declarations are not read");
}

// A MOF compiler refuses a qualifier that is not declared, of another type,
// or where its scope does not allow it; with the shipped qualifiers first,
// every shipped class file must pass.
TEST(ShippedSchema, EveryQualifierUsedIsDeclaredForWhereItStands) {
  ClassRepository repo;
  std::string error;
  // Qualifier declarations and classes go into the same repository, since the check below looks up
  // each use by name.
  ASSERT_TRUE(repo.addMofFiles(cimd_test::shippedMofFiles(), &error)) << error;
  int checked = 0;
  // Checks one list of qualifiers against the scope bit of the place where it stands. The ASSERT
  // inside leaves only this lambda, so an undeclared qualifier ends its own list while the walk
  // over the other lists goes on.
  auto check = [&](const QualifierList& list, unsigned scope, const std::string& where) {
    for (const Qualifier& q : list) {
      SCOPED_TRACE(where + " [" + q.name + "]");
      const QualifierDecl* decl = repo.findQualifier(q.name);
      ASSERT_NE(decl, nullptr) << "not declared";
      EXPECT_NE(decl->scopes & scope, 0u) << "not allowed there";
      EXPECT_EQ(q.value.isArray(), decl->type.array);
      // The array flag is compared on the line before; it is removed here so that element types
      // can be compared.
      const CMPIType element = static_cast<CMPIType>(q.value.type() & ~CMPI_ARRAY);
      // Numeric qualifiers are checked for declaration, scope and array form, but not for their
      // exact type.
      if (decl->type.type == CMPI_boolean || decl->type.type == CMPI_string) {
        EXPECT_EQ(element, decl->type.type);
      }
      ++checked;
    }
  };
  for (const CimClass* c : repo.classes()) {
    // An association's qualifiers must be allowed for associations.
    check(c->qualifiers, qualifierIsTrue(c->qualifiers, "Association") ? kScopeAssociation : kScopeClass, c->name);
    for (const PropertyDecl& p : c->properties) {
      // Inherited members are skipped, so a qualifier is checked under the class that wrote it and
      // not again under each subclass. References have a scope of their own, apart from other
      // properties.
      if (!p.propagated)
        check(p.qualifiers, p.type.type == CMPI_ref ? kScopeReference : kScopeProperty, c->name + "." + p.name);
    }
    for (const MethodDecl& m : c->methods) {
      if (m.propagated) continue;
      check(m.qualifiers, kScopeMethod, c->name + "." + m.name + "()");
      for (const ParameterDecl& p : m.parameters) check(p.qualifiers, kScopeParameter, c->name + "." + m.name + "." + p.name);
    }
  }
  // Guards against a walk that finds nothing: with empty lists the checks above would all pass
  // without testing anything.
  EXPECT_GT(checked, 100);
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
    // Reading must succeed, because these faults lie between classes and are found only when the
    // repository links them. "class a" repeats "class A" since names ignore case.
    ASSERT_TRUE(readMof(c.text, "t.mof", &classes, &error)) << error;
    ClassRepository repo;
    EXPECT_FALSE(repo.add(classes, &error));
    // Only a part of the message is compared, unlike in the reader's refusals.
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // Even a class that is sound by itself, such as the first A of the duplicate case, must not
    // stay behind after a refusal.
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
  // Y comes from Base and X from Sub; Leaf declares none, so two properties show that linking
  // reaches across both adds.
  EXPECT_EQ(repo.find("Leaf")->properties.size(), 2u);
  // The list keeps the order of declaration, although Sub needs Base to be resolved.
  EXPECT_EQ(repo.classes().front()->name, "Sub");
}

}  // namespace
