// The installed tree: the module in <libdir>/cmpi finds the common library
// one level up without LD_LIBRARY_PATH, and still finds the one of its
// installation when a broker's provider directory holds a copy of it or a
// link to it; the MOF and registration files are installed as checked in.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

const std::string kModuleName = "libZARN_Internal_Module.so";
const std::string kModule = std::string(ZARN_LIBDIR) + "/cmpi/" + kModuleName;

// What the dynamic loader makes of a library, with nothing of the caller's
// library path.
std::string loadedBy(const std::string& tool, const std::string& library, int* status) {
  return run("env -u LD_LIBRARY_PATH '" + tool + "' '" + library + "' 2>&1", status);
}

TEST_F(ModuleInstall, ModuleFindsTheCommonLibraryByItsOwnPath) {
  zarn_test::ElfInfo elf = zarn_test::readElf(path(kModule));
  ASSERT_TRUE(elf.ok) << elf.error;
  // Its own place first, then the library directory of this installation.
  EXPECT_EQ(elf.runpath, "$ORIGIN/..:" + path(ZARN_LIBDIR));

  int status = 0;
  std::string loaded = loadedBy(ZARN_DLOPEN_PROBE, path(kModule), &status);
  ASSERT_EQ(status, 0) << loaded;
  // The loader may name the file through the "cmpi/.." path it came by.
  EXPECT_NE(loaded.find(path(ZARN_LIBDIR) + "/cmpi/../libzarn-common.so"), std::string::npos)
      << loaded;
}

// A broker's provider directory elsewhere, holding the module alone: one
// level up from it there is no common library, so only the installation's
// absolute directory can serve. For a link, too, the loader takes $ORIGIN
// from the link's directory, not the target's.
TEST_F(ModuleInstall, ModuleCopiedOrLinkedElsewhereFindsTheInstalledCommonLibrary) {
  enum class Placed { Copy, Link };
  for (Placed how : {Placed::Copy, Placed::Link}) {
    SCOPED_TRACE(how == Placed::Copy ? "copy" : "symbolic link");
    zarn_test::TempDir broker("zarn-broker");
    const std::string providerDir = broker.file("providers");
    ASSERT_EQ(mkdir(providerDir.c_str(), 0755), 0);
    const std::string placed = providerDir + "/" + kModuleName;
    if (how == Placed::Copy) {
      ASSERT_TRUE(zarn_test::writeFile(placed, zarn_test::readFile(path(kModule))));
      ASSERT_EQ(chmod(placed.c_str(), 0755), 0);
    } else {
      ASSERT_EQ(symlink(path(kModule).c_str(), placed.c_str()), 0);
    }
    const std::string common = path(ZARN_LIBDIR) + "/libzarn-common.so.1";

    int status = 0;
    std::string found = loadedBy("ldd", placed, &status);
    EXPECT_EQ(status, 0) << found;
    EXPECT_EQ(found.find("not found"), std::string::npos) << found;
    EXPECT_NE(found.find("libzarn-common.so.1 => " + common + " "), std::string::npos) << found;

    std::string loaded = loadedBy(ZARN_DLOPEN_PROBE, placed, &status);
    ASSERT_EQ(status, 0) << loaded;
    EXPECT_NE(loaded.find(common + "\n"), std::string::npos) << loaded;
  }
}

// Packages install with DESTDIR under the configured prefix: the run path
// names the prefix the package puts the tree in, never the staging
// directory, and nothing lands outside the staging directory.
TEST_F(ModuleInstall, StagedInstallNamesTheConfiguredPrefix) {
  const std::string configured = ZARN_INSTALL_PREFIX;
  struct stat before;
  const bool existedBefore = stat(configured.c_str(), &before) == 0;
  zarn_test::TempDir stage("zarn-destdir");
  int status = 0;
  std::string staged = run("env DESTDIR='" + stage.path() + "' '" + ZARN_CMAKE_COMMAND +
                               "' --install '" + ZARN_BINARY_DIR + "' 2>&1",
                           &status);
  ASSERT_EQ(status, 0) << staged;
  if (!existedBefore) {
    struct stat after;
    EXPECT_NE(stat(configured.c_str(), &after), 0) << configured << " was made outside DESTDIR";
  }

  zarn_test::ElfInfo elf = zarn_test::readElf(stage.path() + configured + "/" + kModule);
  ASSERT_TRUE(elf.ok) << elf.error;
  EXPECT_EQ(elf.runpath, "$ORIGIN/..:" + configured + "/" + ZARN_LIBDIR);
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
