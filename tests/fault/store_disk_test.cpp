// The job store on a disk that fills up or turns read-only: the core
// service's provider directory on a tiny tmpfs, the built module loaded
// through the in-house broker. Saves fail with the ERROR lines of a failed
// save, the runtime file stays whole as it was, clients keep getting
// answers, no temporary file is left behind, and the first save once the
// disk takes writes again holds the whole current table.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "JobClient.h"
#include "StoreFile.h"
#include "StubTool.h"
#include "TmpfsMount.h"
#include "support/TempDir.h"
#include "zarn/InstallRoot.h"

namespace {

using fault_test::JobClient;
using fault_test::listDirectory;
using fault_test::readStore;
using fault_test::runtimeFilePath;
using fault_test::StoreFile;
using fault_test::TmpfsMount;
using zarn_test::readFile;

const std::string P = "ZARN_ScheduledJob:";

std::string logText() { return readFile(ZARN::installPath("var/log/zarn/zarn.log")); }

std::vector<std::string> sorted(std::vector<std::string> ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The table as clients see it equals the store as it lies on disk.
void expectStoreIsTable(JobClient& client, const std::string& uniqueId) {
  const StoreFile store = readStore();
  ASSERT_TRUE(store.intact) << store.problem;
  EXPECT_EQ(sorted(client.ids()), sorted(store.ids));
  EXPECT_EQ(uniqueId, store.uniqueId);
}

TEST(StoreOnATinyDisk, SavesFailWholeWhileFullOrReadOnlyAndTheNextSaveWritesTheTable) {
  const std::string provider = ZARN::installPath("var/lib/zarn/core/provider");
  TmpfsMount disk(provider, 128 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.skipReason();
  sched_test::layOutCoreService(ZARN::installRoot());
  std::unique_ptr<JobClient> client(new JobClient());
  ASSERT_TRUE(client->ready());

  // Jobs far from now: none runs during the test.
  const uint32_t later = fault_test::secondsOfDayAhead(12 * 3600);
  const std::string a = client->create("root/cimv2:ZARN_Backup.Name=\"a\"", 1, later);
  const std::string b = client->create("root/cimv2:ZARN_Backup.Name=\"b\"", 2, later);
  const std::string c = client->create("root/cimv2:ZARN_Backup.Name=\"c\"", 0, later);
  ASSERT_FALSE(a.empty() || b.empty() || c.empty());
  expectStoreIsTable(*client, "3");
  const std::string listing = "provider-runtime.xml provider.xml";
  ASSERT_EQ(listing, listDirectory(provider));

  // Full: what cannot be stored is refused (2) and does not happen.
  const std::string full = readFile(runtimeFilePath());
  ASSERT_TRUE(disk.fill());
  EXPECT_EQ("", client->create("root/cimv2:ZARN_Backup.Name=\"d\"", 1, later));
  EXPECT_EQ(2, client->lastReturn());
  EXPECT_FALSE(client->remove(a));
  EXPECT_EQ(2, client->lastReturn());
  bool answered = false;
  EXPECT_EQ(sorted({a, b, c}), sorted(client->ids(&answered)));
  EXPECT_TRUE(answered);
  EXPECT_NE(std::string::npos, logText().find("[ERROR] failed to save file " + runtimeFilePath() + " ("));
  EXPECT_NE(std::string::npos, logText().find("No space left on device")) << logText();
  EXPECT_EQ(full, readFile(runtimeFilePath())) << "the runtime file changed on a full disk";
  EXPECT_TRUE(readStore().intact);
  EXPECT_EQ(".filler " + listing, listDirectory(provider)) << "a temporary file was left behind";

  // The space is back: the refused requests succeed now. The refused Create
  // used up its identifier.
  disk.drain();
  EXPECT_TRUE(client->remove(a));
  const std::string d = client->create("root/cimv2:ZARN_Backup.Name=\"d\"", 1, later);
  EXPECT_EQ(P + "4", d);
  expectStoreIsTable(*client, "5");
  EXPECT_EQ(listing, listDirectory(provider));

  // Read-only.
  const std::string readOnly = readFile(runtimeFilePath());
  ASSERT_TRUE(disk.setReadOnly(true));
  EXPECT_EQ("", client->create("root/cimv2:ZARN_Backup.Name=\"e\"", 1, later));
  EXPECT_EQ(2, client->lastReturn());
  EXPECT_FALSE(client->remove(b));
  EXPECT_EQ(2, client->lastReturn());
  EXPECT_EQ(sorted({b, c, d}), sorted(client->ids()));
  EXPECT_NE(std::string::npos, logText().find("Read-only file system")) << logText();
  EXPECT_EQ(readOnly, readFile(runtimeFilePath()));
  EXPECT_EQ(listing, listDirectory(provider));
  // Sessions live beside the store, not on this disk: they keep working.
  const std::string token = client->createToken("operator");
  EXPECT_EQ(36u, token.size());
  EXPECT_TRUE(client->deleteToken("operator", token));

  ASSERT_TRUE(disk.setReadOnly(false));
  EXPECT_TRUE(client->remove(b));
  const std::string e = client->create("root/cimv2:ZARN_Backup.Name=\"e\"", 1, later);
  EXPECT_FALSE(e.empty());
  expectStoreIsTable(*client, "7");
  const StoreFile store = readStore();
  EXPECT_EQ(3u, store.objectPaths.size());
  EXPECT_EQ(1, std::count(store.objectPaths.begin(), store.objectPaths.end(), "root/cimv2:ZARN_Backup.Name=\"e\""));

  // Whatever the module still does in the background is done with this disk
  // before it goes.
  client->stopService();
  client.reset();
}

}  // namespace
