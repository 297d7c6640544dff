// The registry of services read from services.xml.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "zarn/InstallRoot.h"
#include "zarn/Logging.h"
#include "zarn/System.h"

namespace {

using zarn_test::LogCapture;
using zarn_test::readFile;
using zarn_test::TempDir;
using zarn_test::writeFile;

// A service that initialises, in its default directory.
void installService(const std::string& name, const std::string& value) {
  // Registry entries carry only a name, so files have to sit where a service without an explicit
  // path looks for them, var/lib/zarn below the install root followed by the name.
  const std::string d = ZARN::installPath("var/lib/zarn") + "/" + name;
  ASSERT_TRUE(writeFile(d + "/service.xml", "<ZARN-service/>"));
  // The main configuration holds the single property k. Its value differs from service to service,
  // so a lookup that reached the wrong one would show.
  ASSERT_TRUE(writeFile(d + "/provider/provider.xml",
                        "<ZARN-service><properties><property name=\"k\" value=\"" + value +
                            "\"/></properties></ZARN-service>"));
}

TEST(ServiceRegistry, AnUnusableRegistryFileIsReported) {
  TempDir dir;
  struct Case {
    const char* name;
    const char* content;  // null: no file
    // This is the text expected right after the file path. For the broken file only the start,
    // "(Error", is given, so the parser's own wording stays open.
    const char* message;
  } cases[] = {
      {"missing", nullptr, "(No such file or directory)"},
      {"broken", "<services><service name=\"a\">", "(Error"},
      {"noroot", "<!-- nothing -->", " (missing root element)"},
      {"noservices", "<ZARN-services><service name=\"a\"/></ZARN-services>",
       " (missing services element)"},
  };
  for (const Case& c : cases) {
    const std::string r = dir.file(c.name);
    if (c.content != nullptr) {
      ASSERT_TRUE(writeFile(r + "/services.xml", c.content));
    }
    LogCapture log;
    ZARN::System system;
    EXPECT_FALSE(system.init(r)) << c.name;
    // A file that is absent or not well-formed XML counts as failed to load, while one that parses
    // but lacks the expected elements counts as invalid. The two kinds have different prefixes.
    const std::string expected =
        std::string(c.content == nullptr || std::string(c.name) == "broken"
                        ? "[ERROR] failed to load file "
                        : "[ERROR] invalid file ") +
        r + "/services.xml" + c.message;
    EXPECT_TRUE(log.has(expected)) << c.name << ": " << expected << "\n" << log.text();
    EXPECT_EQ(system.getServicesSize(), 0u);
  }
}

TEST(ServiceRegistry, KeepsTheServicesThatInitialiseByName) {
  installService("alpha", "1");
  installService("gamma", "3");
  TempDir registry;
  // Of these entries only gamma and the first alpha count: one service has no name, broken has no
  // files installed, delta sits in an element of another name, and the second alpha is a
  // duplicate. One bad entry must not fail init.
  ASSERT_TRUE(writeFile(registry.file("services.xml"),
                        "<ZARN-services><services>"
                        "<service name=\"gamma\"/>"
                        "<service name=\"alpha\"/>"
                        "<service/>"
                        "<service name=\"broken\"/>"
                        "<other name=\"delta\"/>"
                        "<service name=\"alpha\"/>"
                        "</services></ZARN-services>"));
  LogCapture log;
  ZARN::System system;
  ASSERT_TRUE(system.init(registry.path()));
  EXPECT_TRUE(log.has("[ERROR] Unable to initialize provider component for service: broken"));

  EXPECT_EQ(system.getServicesSize(), 2u);
  // The vector starts with one null entry, so a size of 2 afterwards proves that getServices
  // replaces the contents and does not append.
  std::vector<ZARN::Service*> services{nullptr};
  system.getServices(services);
  ASSERT_EQ(services.size(), 2u);
  // The order is by name, since the registry lists gamma before alpha.
  EXPECT_EQ(services[0]->getName(), "alpha");
  EXPECT_EQ(services[1]->getName(), "gamma");
  EXPECT_EQ(system.getService("alpha"), services[0]);
  EXPECT_EQ(system.getService("broken"), nullptr);
  EXPECT_EQ(services[0]->getPath(), ZARN::installPath("var/lib/zarn") + "/alpha");

  std::string value, defaultValue;
  bool found = false;
  EXPECT_TRUE(system.getServiceProperty("gamma", "k", value, found));
  EXPECT_TRUE(found);
  EXPECT_EQ(value, "3");
  EXPECT_TRUE(system.setServiceProperty("gamma", "k", "33"));
  EXPECT_TRUE(system.getServiceProperty("gamma", "k", value, defaultValue, found));
  EXPECT_EQ(value, "33");
  EXPECT_EQ(defaultValue, "3");

  // The stale contents show that a failed lookup clears its outputs, so a caller never goes on
  // with the value of an earlier call.
  value = defaultValue = "stale";
  found = true;
  EXPECT_FALSE(system.getServiceProperty("delta", "k", value, found));
  EXPECT_FALSE(found);
  EXPECT_EQ(value, "");
  EXPECT_FALSE(system.getServiceProperty("delta", "k", value, defaultValue, found));
  EXPECT_EQ(defaultValue, "");
  EXPECT_FALSE(system.setServiceProperty("delta", "k", "v"));

  // A second registry adds to the first.
  installService("beta", "2");
  TempDir more;
  // The root element is called r here: its name does not matter, only the services element below
  // it does.
  ASSERT_TRUE(writeFile(more.file("services.xml"),
                        "<r><services><service name=\"beta\"/></services></r>"));
  ASSERT_TRUE(system.init(more.path()));
  EXPECT_EQ(system.getServicesSize(), 3u);

  system.clear();
  EXPECT_EQ(system.getServicesSize(), 0u);
  // The vector still holds pointers obtained before clear, and this call has to empty it.
  system.getServices(services);
  EXPECT_TRUE(services.empty());
}

}  // namespace
