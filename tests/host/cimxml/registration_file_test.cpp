// Provider registrations from sfcb's registration file: the module's own
// file, and the lines the reader refuses.
#include <gtest/gtest.h>

#include "zarn/cimxml/repository/RegistrationFile.h"

using namespace ZARN::CimXml;
using ZARN::Host::ProviderRegistration;

TEST(RegistrationFile, TheModulesFile) {
  std::vector<ProviderRegistration> regs;
  std::string error;
  ASSERT_TRUE(readRegistrationFile(std::string(ZARN_SCHEMA_DIR) + "/ZARN_Internal_Module.reg", &regs, &error))
      << error;
  ASSERT_EQ(regs.size(), 6u);
  const char* classes[] = {"ZARN_ScheduledJob", "ZARN_SchedulerService", "ZARN_Authentication",
                           "CIM_InstCreation",  "CIM_InstModification",  "CIM_InstDeletion"};
  for (std::size_t i = 0; i < regs.size(); ++i) {
    const bool indication = i >= 3;
    EXPECT_EQ(regs[i].className, classes[i]);
    EXPECT_EQ(regs[i].providerName,
              indication ? std::string("ZARN_ScheduledJob_Provider") : std::string(classes[i]) + "_Provider");
    EXPECT_EQ(regs[i].location, "ZARN_Internal_Module");
    EXPECT_EQ(regs[i].nameSpaces, std::vector<std::string>{"root/cimv2"});
    EXPECT_EQ(regs[i].instance, !indication);
    EXPECT_EQ(regs[i].method, !indication);
    EXPECT_EQ(regs[i].indication, indication);
  }
}

TEST(RegistrationFile, DefaultsAndSeveralNamespaces) {
  std::vector<ProviderRegistration> regs;
  std::string error;
  ASSERT_TRUE(readRegistrations("[A]\n provider: P\n location: L\n"
                                "[B]\n provider: Q\n location: L\n type: method\n"
                                " namespace: root/a root/b\n unload: never\n"
                                "[C]\n provider: Q\n location: L\n type: indication\n",
                                "r.reg", &regs, &error))
      << error;
  ASSERT_EQ(regs.size(), 3u);
  EXPECT_FALSE(regs[0].indication);
  EXPECT_FALSE(regs[2].instance);
  EXPECT_FALSE(regs[2].method);
  EXPECT_TRUE(regs[2].indication);
  EXPECT_TRUE(regs[0].instance);
  EXPECT_FALSE(regs[0].method);
  EXPECT_EQ(regs[0].nameSpaces, std::vector<std::string>{"root/cimv2"});
  EXPECT_FALSE(regs[1].instance);
  EXPECT_TRUE(regs[1].method);
  EXPECT_EQ(regs[1].nameSpaces, (std::vector<std::string>{"root/a", "root/b"}));
}

TEST(RegistrationFile, Refusals) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"provider: P\n", "r.reg:1: a line before the first [class]"},
      {"[A]\n location: L\n", "r.reg:1: [A] names no provider"},
      {"[A]\n provider: P\n", "r.reg:1: [A] names no location"},
      {"[A]\n provider: P\n location: L\n type: instance gizmo\n", "r.reg:4: unknown provider type 'gizmo'"},
      {"[A]\n provider: P\n location: L\n type: association\n",
       "r.reg:1: [A]: only instance, method and indication providers are served"},
      {"[A]\n no colon here\n", "r.reg:2: expected 'key: value'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<ProviderRegistration> regs;
    std::string error;
    EXPECT_FALSE(readRegistrations(c.text, "r.reg", &regs, &error));
    EXPECT_EQ(error, c.message);
  }
}
