// One service: its description, locked property access and lifecycle
// scripts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "zarn/InstallRoot.h"
#include "zarn/Logging.h"
#include "zarn/Service.h"

namespace {

using zarn_test::LogCapture;
using zarn_test::readFile;
using zarn_test::TempDir;
using zarn_test::writeFile;

const char kEmptyProperties[] = "<ZARN-service><properties/></ZARN-service>";

// The temporary directory serves as the service's own directory, with service.xml at the top and
// the configuration files below provider. GoogleTest builds a new fixture for each test, so no
// files carry over between tests.
class ServiceFiles : public ::testing::Test {
 protected:
  std::string d() const { return m_dir.path(); }
  // The scripts text goes into the XML as it is, so callers must escape it themselves. A failed
  // ASSERT in here leaves only this helper, and the test that called it runs on.
  void writeDescription(const std::string& scripts) {
    ASSERT_TRUE(writeFile(d() + "/service.xml",
                          "<ZARN-service><scripts>" + scripts + "</scripts></ZARN-service>"));
  }
  void writeMain(const std::string& properties) {
    ASSERT_TRUE(writeFile(d() + "/provider/provider.xml",
                          "<ZARN-service><properties>" + properties + "</properties></ZARN-service>"));
  }
  // Values set while the service runs are written here, and provider.xml keeps the defaults.
  std::string runtimeFile() const { return d() + "/provider/provider-runtime.xml"; }

  TempDir m_dir;
};

// Four of the eight entries survive. Dropped are s3 for its unknown type, s4 for its missing
// command, the entry without a name, and s6 because its element is not a script. The case of the
// type does not matter.
TEST_F(ServiceFiles, ReadsTheScriptsItKnowsInOrder) {
  writeDescription(
      "<script name=\"s1\" type=\"start\" command=\"./a\"/>"
      "<script name=\"s2\" type=\"Start\" command=\"./b\"/>"
      "<script name=\"s3\" type=\"bogus\" command=\"./c\"/>"
      "<script name=\"s4\" type=\"STOP\"/>"
      "<script type=\"STOP\" command=\"./e\"/>"
      "<other name=\"s6\" type=\"STOP\" command=\"./f\"/>"
      "<script name=\"s7\" type=\"install\" command=\"./g\"/>"
      "<script name=\"s8\" type=\"Config\" command=\"./h\"/>");
  writeMain("");
  ZARN::Service service("svc", d(), true);
  ASSERT_TRUE(service.isInitialized());
  const std::vector<ZARN::Script>& scripts = service.getScripts();
  ASSERT_EQ(scripts.size(), 4u);
  struct {
    const char* name;
    // The type is the one-based position in g_scriptTypes: INSTALL at index 0 gives 1, START at
    // index 3 gives 4 and CONFIG at index 5 gives 6.
    int type;
    const char* command;
  } expected[] = {{"s1", 4, "./a"}, {"s2", 4, "./b"}, {"s7", 1, "./g"}, {"s8", 6, "./h"}};
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    EXPECT_EQ(scripts[i].getName(), expected[i].name);
    EXPECT_EQ(scripts[i].getType(), expected[i].type);
    EXPECT_EQ(scripts[i].getCommand(), expected[i].command);
  }
  // The order of this table fixes the type numbers, so moving a name would change what
  // runScripts(4) runs.
  const char* names[] = {"INSTALL", "UPDATE", "UNINSTALL", "START", "STOP", "CONFIG"};
  for (int i = 0; i < 6; ++i) EXPECT_STREQ(ZARN::g_scriptTypes[i], names[i]);
}

TEST_F(ServiceFiles, AServiceThatCannotInitialiseRefusesEveryPropertyOperation) {
  struct Case {
    const char* what;
    const char* description;  // null: none
    bool withMain;
    std::string message;
  } cases[] = {
      {"no description", nullptr, true,
       "[ERROR] failed to load file (No such file or directory). file=" + d() + "/service.xml"},
      {"broken description", "<ZARN-service><scripts>", true,
       "[ERROR] failed to load file (Error"},
      {"description without root", "<!-- empty -->", true,
       "[ERROR] invalid file, missing ZARN-service element. file=" + d() + "/service.xml"},
      {"no main configuration", "<ZARN-service/>", false,
       "[ERROR] failed to load provider configuration. servicepath=" + d()},
  };
  for (const Case& c : cases) {
    // The cases share one directory, so the files of the case before must go first; otherwise the
    // last case would still find a provider.xml. On the first round there is nothing to remove,
    // and the result is ignored.
    unlink((d() + "/service.xml").c_str());
    unlink((d() + "/provider/provider.xml").c_str());
    if (c.description != nullptr) {
      ASSERT_TRUE(writeFile(d() + "/service.xml", c.description));
    }
    if (c.withMain) writeMain("<property name=\"jobList\" value=\"[]\"/>");

    // The capture has to exist before the service, because the constructor already loads the files
    // and logs the failures.
    LogCapture log;
    ZARN::Service service("core", d(), true);
    EXPECT_FALSE(service.isInitialized()) << c.what;
    EXPECT_TRUE(log.has(c.message)) << c.what << ":\n" << log.text();
    EXPECT_TRUE(log.has("[ERROR] Failed to init service configuration. service=core, path=" + d()))
        << c.what;

    // Stale values and a true flag go in, so the checks below can tell cleared outputs from
    // untouched ones.
    std::string value = "stale", defaultValue = "stale";
    bool found = true;
    EXPECT_FALSE(service.getProperty("jobList", value, found));
    EXPECT_FALSE(found);
    EXPECT_EQ(value, "");
    found = true;
    value = "stale";
    EXPECT_FALSE(service.getProperty("jobList", value, defaultValue, found));
    EXPECT_FALSE(found);
    EXPECT_EQ(value, "");
    EXPECT_EQ(defaultValue, "");
    EXPECT_FALSE(service.setProperty("jobList", "[1]"));
    EXPECT_FALSE(service.setProperties({{"jobList", "[1]"}, {"uniqueId", "1"}}));
    unsigned long number = 5;
    EXPECT_FALSE(service.getProperty("uniqueId", number, std::dec, found));
    // The numeric read differs from the text ones: on refusal it leaves the caller's number alone,
    // here 5.
    EXPECT_EQ(number, 5u);
    EXPECT_TRUE(log.has("[WARN] Service is not initialized. name=core")) << c.what;
  }
}

// The path is worked out even for a service that is not initialised.
TEST(Service, AnEmptyPathMeansTheDefaultDirectoryOfTheName) {
  ZARN::Service service("core", "", false);
  EXPECT_EQ(service.getPath(), ZARN::installPath("var/lib/zarn") + "/core");
  EXPECT_FALSE(service.isInitialized());
}

TEST_F(ServiceFiles, PropertiesAsTextAndAsNumbers) {
  ASSERT_TRUE(writeFile(d() + "/service.xml", "<ZARN-service/>"));
  writeMain("<property name=\"uniqueId\" value=\"7\"/><property name=\"a\" value=\"main\"/>");
  ZARN::Service service("core", d(), true);
  ASSERT_TRUE(service.isInitialized());

  // Equal to the effective value from the main file: nothing is written.
  const std::string before = readFile(runtimeFile());
  EXPECT_TRUE(service.setProperty("uniqueId", 7ul));
  EXPECT_EQ(readFile(runtimeFile()), before);

  // The runtime value now hides the main one, but the read with a default still reports "main"
  // from provider.xml.
  EXPECT_TRUE(service.setProperty("a", "runtime"));
  std::string value, defaultValue;
  bool found = false;
  EXPECT_TRUE(service.getProperty("a", value, defaultValue, found));
  EXPECT_TRUE(found);
  EXPECT_EQ(value, "runtime");
  EXPECT_EQ(defaultValue, "main");

  // The number is stored as decimal text, which is why the runtime file can be searched for 4096
  // as a string.
  EXPECT_TRUE(service.setProperty("uniqueId", 4096ul));
  unsigned long number = 0;
  EXPECT_TRUE(service.getProperty("uniqueId", number, std::dec, found));
  EXPECT_TRUE(found);
  EXPECT_EQ(number, 4096u);
  EXPECT_NE(readFile(runtimeFile()).find("name=\"uniqueId\" value=\"4096\""), std::string::npos);

  // An absent key or a text that is no number leave the number alone.
  EXPECT_TRUE(service.getProperty("absent", number, std::dec, found));
  // The return value says that the service could be asked, and found says whether the key exists.
  // An absent key is therefore no failure.
  EXPECT_FALSE(found);
  EXPECT_EQ(number, 4096u);
  EXPECT_TRUE(service.setProperty("word", "abc"));
  EXPECT_TRUE(service.getProperty("word", number, std::dec, found));
  // Here found is true although "abc" gave no number, so found alone does not prove that the
  // number was filled in.
  EXPECT_TRUE(found);
  EXPECT_EQ(number, 4096u);

  // Keys that begin with a dollar sign, such as this one, are derived from the service's directory
  // and appear in neither configuration file. They can be read but not set.
  EXPECT_TRUE(service.getProperty("$SERVICE_DATA_PATH", value, found));
  EXPECT_TRUE(found);
  EXPECT_EQ(value, d() + "/data");
  EXPECT_FALSE(service.setProperty("$SERVICE_HOME_PATH", "/x"));
  EXPECT_EQ(service.getConfig()->isAutomaticReload(), true);

  // Several at once; a pseudo-key among them refuses them all.
  EXPECT_TRUE(service.setProperties({{"uniqueId", "4097"}, {"jobList", "{\"jobList\":[]}"}}));
  EXPECT_TRUE(service.getProperty("uniqueId", number, std::dec, found));
  EXPECT_EQ(number, 4097u);
  EXPECT_TRUE(service.getProperty("jobList", value, found));
  EXPECT_EQ(value, "{\"jobList\":[]}");
  // The valid uniqueId comes first in the list, yet it still reads 4097 afterwards: the set is
  // taken as a whole or not at all.
  EXPECT_FALSE(service.setProperties({{"uniqueId", "1"}, {"$SERVICE_DATA_PATH", "/x"}}));
  EXPECT_TRUE(service.getProperty("uniqueId", number, std::dec, found));
  EXPECT_EQ(number, 4097u);
}

TEST_F(ServiceFiles, RunsTheScriptsOfOneTypeInOrderAndStopsAtTheFirstFailure) {
  // The XML entity &gt; becomes > when the file is parsed, so the shell sees an ordinary append.
  // The relative run.log lands in the service's directory, which is where the scripts run.
  writeDescription(
      "<script name=\"first\" type=\"START\" command=\"echo first &gt;&gt; run.log\"/>"
      "<script name=\"halt\" type=\"STOP\" command=\"echo stop &gt;&gt; run.log\"/>"
      "<script name=\"failing\" type=\"start\" command=\"echo failing &gt;&gt; run.log; exit 1\"/>"
      "<script name=\"never\" type=\"START\" command=\"echo never &gt;&gt; run.log\"/>");
  writeMain("");
  ZARN::Service service("svc", d(), true);
  ASSERT_TRUE(service.isInitialized());

  LogCapture log;
  EXPECT_FALSE(service.runScripts(4));
  // The STOP script was passed over as another type, and "never" did not run because the START
  // script before it failed. The failing script's own output is still there.
  EXPECT_EQ(readFile(d() + "/run.log"), "first\nfailing\n");
  EXPECT_TRUE(log.has("[INFO] Running script NAME=first TYPE=4 COMMAND=echo first >> run.log"));
  // RESULT is the raw wait status and not the exit code: on Linux exit code 1 sits in the second
  // byte, so 1 * 256 = 256.
  EXPECT_TRUE(log.has("[ERROR] Failed Running script NAME=failing TYPE=4 COMMAND=echo failing >> "
                      "run.log; exit 1 RESULT=256"))
      << log.text();

  EXPECT_TRUE(service.runScripts(5));
  EXPECT_EQ(readFile(d() + "/run.log"), "first\nfailing\nstop\n");
  // No UPDATE script is described, and having nothing to run counts as success.
  EXPECT_TRUE(service.runScripts(2));
}

TEST_F(ServiceFiles, ScriptsSeeTheServiceAndItsConfigurationInTheirEnvironment) {
  // The first line written is the working directory. The grep drops unrelated variables, and the
  // sort gives a fixed order to compare with.
  writeDescription(
      "<script name=\"probe\" type=\"Config\" "
      "command=\"pwd &gt; env.txt; env | grep -E '^ZARN_(SERVICE|SCRIPT)' | sort &gt;&gt; env.txt\"/>");
  // The motto holds quotes, a dollar sign and a semicolon, which a shell would act on if the value
  // were pasted into the command line. It must arrive unchanged. A key with dots cannot name a
  // shell variable and is left out.
  writeMain(
      "<property name=\"port\" value=\"5989\"/>"
      "<property name=\"motto\" value=\"it's &quot;$HOME&quot;; ls\"/>"
      "<property name=\"not.a.name\" value=\"skipped\"/>");
  ZARN::Service service("svc", d(), true);
  ASSERT_TRUE(service.isInitialized());
  // The runtime value 5990 must reach the script in place of the 5989 from provider.xml.
  ASSERT_TRUE(service.setProperty("port", "5990"));

  EXPECT_TRUE(service.runScripts(6));
  // A variable name is the prefix ZARN_SERVICE_CONFIG_ and the key in upper case, with the dollar
  // sign of a pseudo-key dropped: port becomes ZARN_SERVICE_CONFIG_PORT.
  const std::string expected = d() + "\n" +
                               "ZARN_SCRIPT_NAME=probe\n"
                               "ZARN_SCRIPT_TYPE=CONFIG\n"
                               "ZARN_SERVICE_CONFIG_MOTTO=it's \"$HOME\"; ls\n"
                               "ZARN_SERVICE_CONFIG_PORT=5990\n"
                               "ZARN_SERVICE_CONFIG_SERVICE_DATA_PATH=" +
                               d() + "/data\n" + "ZARN_SERVICE_CONFIG_SERVICE_HOME_PATH=" + d() +
                               "\n" + "ZARN_SERVICE_NAME=svc\n" + "ZARN_SERVICE_PATH=" + d() +
                               "\n";
  EXPECT_EQ(readFile(d() + "/env.txt"), expected);
}

}  // namespace
