// The installed tree: the module in <libdir>/cmpi finds the common library
// one level up without LD_LIBRARY_PATH, and the MOF and registration files
// are installed as checked in.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ElfFile.h"
#include "support/TempDir.h"

namespace {

std::string run(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    *status = -1;
    return out;
  }
  char buffer[512];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  *status = pclose(pipe);
  return out;
}

class ModuleInstall : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix = new zarn_test::TempDir("zarn-install");
    int status = 0;
    log = run(std::string("'") + ZARN_CMAKE_COMMAND + "' --install '" + ZARN_BINARY_DIR +
                  "' --prefix '" + prefix->path() + "' 2>&1",
              &status);
    installed = status == 0;
  }
  static void TearDownTestSuite() {
    delete prefix;
    prefix = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(installed) << log; }

  static std::string path(const std::string& relative) {
    return prefix->path() + "/" + relative;
  }

  static zarn_test::TempDir* prefix;
  static std::string log;
  static bool installed;
};

zarn_test::TempDir* ModuleInstall::prefix = nullptr;
std::string ModuleInstall::log;
bool ModuleInstall::installed = false;

const std::string kModule = std::string(ZARN_LIBDIR) + "/cmpi/libZARN_Internal_Module.so";

TEST_F(ModuleInstall, ModuleFindsTheCommonLibraryByItsOwnPath) {
  zarn_test::ElfInfo elf = zarn_test::readElf(path(kModule));
  ASSERT_TRUE(elf.ok) << elf.error;
  EXPECT_EQ(elf.runpath, "$ORIGIN/..");

  int status = 0;
  std::string loaded =
      run("env -u LD_LIBRARY_PATH '" + std::string(ZARN_DLOPEN_PROBE) + "' '" + path(kModule) +
              "' 2>&1",
          &status);
  ASSERT_EQ(status, 0) << loaded;
  // The loader may name the file through the "cmpi/.." path it came by.
  EXPECT_NE(loaded.find(path(ZARN_LIBDIR) + "/cmpi/../libzarn-common.so"), std::string::npos)
      << loaded;
}

TEST_F(ModuleInstall, SchemaFilesAreTheCheckedInOnes) {
  for (const char* name : {"ZARN_Internal_Module.mof", "ZARN_Internal_Module-base.mof",
                           "ZARN_Internal_Module.reg", "ZARN_Internal_Module-registration.mof"}) {
    SCOPED_TRACE(name);
    std::string installed_text = zarn_test::readFile(path(std::string(ZARN_DATADIR) +
                                                          "/zarn/schema/" + name));
    EXPECT_FALSE(installed_text.empty());
    EXPECT_EQ(installed_text, zarn_test::readFile(std::string(ZARN_SOURCE_DIR) + "/schema/" + name));
  }
}

}  // namespace
