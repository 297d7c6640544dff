// The checked-in MOF and registration files agree with the module's compiled
// class descriptions and registrations, and say what brokers need.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <dirent.h>

#include <map>
#include <sstream>

#include "DescriptionReader.h"
#include "SchemaFiles.h"
#include "support/TempDir.h"

namespace {

std::string checkedIn(const std::string& name) {
  return zarn_test::readFile(std::string(ZARN_SCHEMA_DIR) + "/" + name);
}

// Looks a file up by its exact name and returns null when none matches. The tests below
// dereference the result at once, so renaming a schema file means renaming it there too.
const zarn_schema::SchemaFile* generated(const std::string& name) {
  // Static, because the returned pointer refers into this vector and must outlive the call; the
  // files are also generated only once for all lookups.
  static const std::vector<zarn_schema::SchemaFile> files = zarn_schema::schemaFiles();
  for (const zarn_schema::SchemaFile& f : files)
    if (f.name == name) return &f;
  return nullptr;
}

// Each search resumes one character after the start of the last hit, so overlapping hits count:
// "aa" occurs twice in "aaa".
size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(SchemaFiles, CheckedInFilesAreUpToDate) {
  std::vector<zarn_schema::SchemaFile> files = zarn_schema::schemaFiles();
  // Checked first and fatally: with an empty list the loop would compare nothing and the test
  // would pass.
  ASSERT_EQ(files.size(), 4u);
  for (const zarn_schema::SchemaFile& f : files) {
    // The whole text is compared, so even a changed space or line end fails. EXPECT rather than
    // ASSERT lets one run name every outdated file.
    EXPECT_EQ(checkedIn(f.name), f.text)
        << "schema/" << f.name << " no longer matches the class descriptions; regenerate it "
        << "with: cmake --build BUILD --target zarn-schema-update";
  }
}

// A class description as text, without its comment, file and lines: what
// the tables are made of.
std::string canonical(const zarn_classgen::ClassDescription& c) {
  std::ostringstream out;
  out << (c.abstract ? "abstract " : "") << (c.indication ? "indication " : "") << c.name << " : " << c.base << "\n";
  for (const zarn_classgen::Feature& f : c.features) {
    out << "  " << (f.isMethod() ? "method " : "property ") << f.name << " " << mofName(f.type)
        << (f.array ? "[]" : "") << (f.overrides ? " override" : "") << (f.key ? " key" : "")
        << (f.read ? " read" : "") << (f.write ? " write" : "") << (f.required ? " required" : "") << (f.embeddedObject ? " embedded" : "")
        << (f.isStatic ? " static" : "");
    if (f.hasDefault) out << " = " << f.defaultValue;
    out << "\n";
    for (const zarn_classgen::ReturnValue& rv : f.returnValues) out << "    " << rv.value << ": " << rv.meaning << "\n";
    for (const zarn_classgen::Parameter& p : f.parameters)
      out << "    (" << p.name << " " << (p.reference ? p.referenceClass + " REF" : mofName(p.type))
          << (p.array ? "[]" : "") << (p.in ? " in" : "") << (p.out ? " out" : "")
          << (p.required ? " required" : "") << ")\n";
  }
  return out.str();
}

// The classes of a generated MOF file, each read as a description.
void readMofClasses(const std::string& name, std::map<std::string, std::string>* classes) {
  const std::string mof = generated(name)->text;
  size_t begin = 0;
  for (size_t end = mof.find("};\n"); end != std::string::npos; end = mof.find("};\n", begin)) {
    zarn_classgen::ClassDescription c;
    std::string error;
    EXPECT_TRUE(zarn_classgen::readDescription(mof.substr(begin, end + 3 - begin), name, &c, &error)) << error;
    (*classes)[c.name] = canonical(c);
    begin = end + 3;
  }
}

// The tables are generated from the descriptions in schema/classes and the
// MOF from the tables: read back, the MOF says what the descriptions say, so
// neither the table writer nor the MOF writer drops or changes anything.
TEST(SchemaFiles, MofSaysWhatTheClassDescriptionsSay) {
  std::map<std::string, std::string> fromMof;
  readMofClasses("ZARN_Internal_Module.mof", &fromMof);
  readMofClasses("ZARN_Internal_Module-base.mof", &fromMof);

  const std::string dir = std::string(ZARN_SCHEMA_DIR) + "/classes";
  std::map<std::string, std::string> described;
  DIR* d = opendir(dir.c_str());
  ASSERT_NE(d, nullptr) << dir;
  while (dirent* e = readdir(d)) {
    const std::string file = e->d_name;
    if (file.size() < 4 || file.compare(file.size() - 4, 4, ".mof") != 0) continue;
    zarn_classgen::ClassDescription c;
    std::string error;
    EXPECT_TRUE(zarn_classgen::readDescription(zarn_test::readFile(dir + "/" + file), file, &c, &error)) << error;
    described[c.name] = canonical(c);
  }
  closedir(d);
  EXPECT_EQ(described.size(), 15u);
  EXPECT_EQ(described.size(), fromMof.size());
  for (const auto& c : described) EXPECT_EQ(c.second, fromMof[c.first]) << "class " << c.first;
}

TEST(SchemaFiles, StagedMofDeclaresOnlyTheModulesClasses) {
  const std::string mof = generated("ZARN_Internal_Module.mof")->text;
  EXPECT_EQ(count(mof, "\nclass "), 3u);
  EXPECT_NE(mof.find("\nclass ZARN_ScheduledJob : CIM_ConcreteJob\n"), std::string::npos);
  EXPECT_NE(mof.find("\nclass ZARN_SchedulerService : CIM_Service\n"), std::string::npos);
  EXPECT_NE(mof.find("\nclass ZARN_Authentication\n"), std::string::npos);
  EXPECT_EQ(mof.find("class CIM_"), std::string::npos);
  // Brokers type method parameters from the repository: all are declared.
  EXPECT_NE(mof.find("\n    uint32 Create(\n"
                     "        [In, Required] string ObjectPath,\n"
                     "        [In, Required] string MethodName,\n"
                     "        [In] uint32 JobRunTimes,\n"
                     "        [In] sint8 RunDay,\n"
                     "        [In] sint8 RunDayOfWeek,\n"
                     "        [In] uint8 RunMonth,\n"
                     "        [In] datetime RunStartInterval,\n"
                     "        [In] datetime TimeBeforeRemoval,\n"
                     "        [In, Out] string InstanceID);\n"),
            std::string::npos)
      << mof;
  EXPECT_NE(mof.find("\n    uint32 CreateSessionToken(\n        [In, Out] string Token);"),
            std::string::npos);
}

// Clients and operators read what a method's answer means from the class:
// every method the module serves documents its return values, which are
// written as they are set in the class descriptions.
TEST(SchemaFiles, MethodsDocumentTheirReturnValues) {
  const std::string mof = generated("ZARN_Internal_Module.mof")->text;
  for (const char* declaration : {
           "    [Static,\n"
           "     ValueMap {\"0\", \"1\", \"2\"},\n"
           "     Values {\"Scheduled\",\n"
           "             \"Refused: invalid or impossible arguments\",\n"
           "             \"Not stored: nothing of the job is kept\"}]\n"
           "    uint32 Create(\n",
           "    [ValueMap {\"0\", \"1\", \"2\"},\n"
           "     Values {\"Deleted\",\n"
           "             \"No job has that InstanceID; nothing changed\",\n"
           "             \"Not stored: the job stays\"}]\n"
           "    uint32 Delete();\n",
           // The service's methods are the base class's, overridden to say so.
           "    [Override(\"StartService\"),\n"
           "     ValueMap {\"0\"},\n",
           "    [Override(\"StopService\"),\n"
           "     ValueMap {\"0\"},\n",
           // The job control methods the job class inherits say what it answers.
           "    [Override(\"KillJob\"),\n"
           "     ValueMap {\"0\", \"4\", \"4097\"},\n",
           "    [Override(\"RequestStateChange\"),\n"
           "     ValueMap {\"0\", \"4\", \"5\", \"4096\", \"4097\", \"4098\"},\n",
           "    [Static,\n"
           "     ValueMap {\"0\", \"1\"},\n"
           "     Values {\"Created: Token holds the new token\",\n",
       }) {
    EXPECT_NE(mof.find(declaration), std::string::npos) << declaration << "\nin:\n" << mof;
  }
  EXPECT_EQ(count(mof, "ValueMap {"), 8u);
  EXPECT_EQ(count(mof, "ValueMap {"), count(mof, "Values {"));
  // The base classes' methods stay as the DMTF schema has them.
  EXPECT_EQ(generated("ZARN_Internal_Module-base.mof")->text.find("ValueMap"), std::string::npos);
}

TEST(SchemaFiles, BaseMofCarriesOverridesDefaultsAndTheOutReference) {
  const std::string mof = generated("ZARN_Internal_Module-base.mof")->text;
  EXPECT_EQ(count(mof, "\nclass "), 12u);
  EXPECT_EQ(mof.find("class ZARN_"), std::string::npos);
  // The indications the job provider delivers, their embedded instances marked.
  EXPECT_NE(mof.find("[Abstract, Indication]\nclass CIM_InstIndication : CIM_Indication\n{\n"
                     "    [Read, EmbeddedObject] string SourceInstance;\n"),
            std::string::npos);
  EXPECT_NE(mof.find("[Indication]\nclass CIM_InstModification : CIM_InstIndication\n{\n"
                     "    [Read, EmbeddedObject] string PreviousInstance;\n};\n"),
            std::string::npos);
  for (const char* line : {
           "[Override(\"Name\"), Read, Required] string Name;",
           "[Override(\"Name\"), Key, Read] string Name;",
           "[Read, Write] uint32 JobRunTimes = 1;",
           "[Read, Write, Required] datetime TimeBeforeRemoval = \"00000000000500.000000:000\";",
           "[Read] uint16 EnabledState = 5;",
           "[Read] uint16 RequestedState = 12;",
           "[Read, Write] uint16 EnabledDefault = 2;",
           "[Read] uint16 OperationalStatus[];",
           // In is true unless said otherwise, so an out-only parameter says so.
           "[In(false), Out] CIM_ConcreteJob REF Job,",
       }) {
    EXPECT_NE(mof.find(line), std::string::npos) << line;
  }
}

TEST(SchemaFiles, SfcbRunsAllProvidersInOneProcessThatStays) {
  const std::string reg = generated("ZARN_Internal_Module.reg")->text;
  EXPECT_EQ(count(reg, "\n["), 6u);
  EXPECT_EQ(count(reg, "   location: ZARN_Internal_Module\n"), 6u);
  EXPECT_EQ(count(reg, "   group: ZARN_Internal_Module\n"), 6u);
  EXPECT_EQ(count(reg, "   unload: never\n"), 6u);
  // The job provider also delivers the indications of its jobs' lives.
  for (const char* cls : {"CIM_InstCreation", "CIM_InstModification", "CIM_InstDeletion"}) {
    EXPECT_NE(reg.find(std::string("[") + cls + "]\n   provider: ZARN_ScheduledJob_Provider\n"
                       "   location: ZARN_Internal_Module\n   type: indication\n   namespace: root/cimv2\n"),
              std::string::npos)
        << cls;
  }
  EXPECT_NE(reg.find("[ZARN_ScheduledJob]\n   provider: ZARN_ScheduledJob_Provider\n"),
            std::string::npos);
}

TEST(SchemaFiles, PegasusRegistersTheModuleAsCmpi) {
  const std::string mof = generated("ZARN_Internal_Module-registration.mof")->text;
  EXPECT_NE(mof.find("#pragma namespace(\"root/PG_InterOp\")"), std::string::npos);
  EXPECT_NE(mof.find("InterfaceType = \"CMPI\";"), std::string::npos);
  EXPECT_NE(mof.find("Location = \"ZARN_Internal_Module\";"), std::string::npos);
  EXPECT_EQ(count(mof, "instance of PG_Provider\n"), 3u);
  EXPECT_EQ(count(mof, "instance of PG_ProviderCapabilities\n"), 6u);
  EXPECT_EQ(count(mof, "ProviderType = {2, 5};"), 3u);
  EXPECT_EQ(count(mof, "ProviderType = {4};"), 3u);
  EXPECT_NE(mof.find("    ProviderName = \"ZARN_ScheduledJob_Provider\";\n"
                     "    CapabilityID = \"CIM_InstModification\";\n"
                     "    ClassName = \"CIM_InstModification\";\n"),
            std::string::npos);
}

}  // namespace
