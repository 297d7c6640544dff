// zarnctl against a real zarn-cimd: each command's main path and its
// mistakes, the JSON output read back, every exit status, and the password
// kept out of the command line, the output and the logs.
#include <gtest/gtest.h>
#include <json-c/json.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "CimdProcess.h"
#include "Command.h"
#include "FreePort.h"
#include "HostRootLayout.h"
#include "TlsIdentity.h"
#include "support/TempDir.h"

using namespace cimd_test;

namespace {

const char kUser[] = "operator";
// The suite searches output and logs for this text, so it must be one that cannot turn up there by
// chance.
const char kPassword[] = "Pw-7d1e0c-never-shown";
// Serves both as the argument of create and as the ObjectPath expected back, so the inner quotes
// have to survive the round trip unchanged.
const char kTarget[] = "root/cimv2:ZARN_SchedulerService.Name=\"Scheduler Service\"";

// The JSON document `text`, owned; null when it does not parse.
struct Json {
  // json_tokener_parse gives null for text it cannot parse, so tests assert on object before they
  // read from it.
  explicit Json(const std::string& text) : object(json_tokener_parse(text.c_str())) {}
  // Frees the whole tree; json_object_put accepts null. Whatever member() returned from this
  // document is borrowed and dies here too.
  ~Json() { json_object_put(object); }
  // A copy would hold the same reference and release it a second time.
  Json(const Json&) = delete;
  Json& operator=(const Json&) = delete;
  json_object* object;
};

// The result is borrowed from the parent. A missing key and a JSON null both come back as null,
// and a null parent is accepted, so lookups can be chained.
json_object* member(json_object* object, const char* key) {
  json_object* value = nullptr;
  return json_object_object_get_ex(object, key, &value) ? value : nullptr;
}

std::string textOf(json_object* object, const char* key) {
  json_object* value = member(object, key);
  return value != nullptr && json_object_is_type(value, json_type_string) ? json_object_get_string(value) : "<none>";
}

// One host serves the whole suite, so jobs outlive the test that made them. Several tests check
// exact counts or the full list of jobs, so each test that creates jobs has to delete them before
// it ends, by ID or through removeAll().
class Zarnctl : public ::testing::Test {
 protected:
  // The order matters: the user file, the certificate and the key have to be on disk before the
  // host starts, because it is given their paths.
  static void SetUpTestSuite() {
    // The host gets a directory of its own below ZARN_ROOT, apart from the settings file that
    // zarnctl reads directly under ZARN_ROOT.
    root = std::string(std::getenv("ZARN_ROOT")) + "/zarnctl";
    layOutRoot(root, {{"job_users", kUser}});
    ASSERT_TRUE(addUser(root + "/users", kUser, kPassword));
    passwordFile = root + "/password";
    ASSERT_TRUE(zarn_test::writeFile(passwordFile, std::string(kPassword) + "\n"));
    // zarnctl refuses a password file that others can read, so without this mode each login
    // through ctl() would end in exit status 2.
    ASSERT_EQ(chmod(passwordFile.c_str(), 0600), 0);
    // The certificate is issued for the address that the https URLs use. It is its own trust
    // anchor, so a client accepts it only when it is handed cert.pem or told not to check.
    identity.reset(new zarn_test::TlsIdentity("IP:127.0.0.1", root + "/cert.pem"));
    ASSERT_TRUE(identity->ok());
    std::FILE* key = std::fopen((root + "/key.pem").c_str(), "w");
    ASSERT_NE(key, nullptr);
    // Without a cipher the key is written unencrypted, and the host can load it with no
    // passphrase.
    PEM_write_PrivateKey(key, SSL_CTX_get0_privatekey(identity->context()), nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(key);
    ASSERT_EQ(chmod((root + "/key.pem").c_str(), 0600), 0);
    // Port 0 lets the system pick a free port; tests ask httpsPort() for the real one.
    host.reset(new CimdProcess(root, {{"password_file", root + "/users"},
                                      {"tls_certificate", root + "/cert.pem"},
                                      {"tls_private_key", root + "/key.pem"},
                                      {"https_port", "0"}}));
    ASSERT_TRUE(host->running()) << host->log();
  }
  // The pointers are static and would otherwise keep the host and the identity until the program
  // exits.
  static void TearDownTestSuite() {
    host.reset();
    identity.reset();
  }

  // zarnctl inherits the environment: COLUMNS would cut its tables, and the other two would supply
  // a password or an address the test did not mean. Clearing them before each test also covers a
  // test that set one and left early on a failed assertion.
  void SetUp() override {
    unsetenv("COLUMNS");
    unsetenv("ZARN_PASSWORD");
    unsetenv("ZARN_CIM_URL");
  }

  static std::string url() { return "http://127.0.0.1:" + std::to_string(host->port()); }

  // zarnctl with the arguments, as the test's user against the host.
  static CommandResult ctl(std::vector<std::string> arguments) {
    // The connection options come before the command here; the tests that call bare() directly
    // also place them after it.
    std::vector<std::string> argv = {ZARNCTL_PROGRAM, "--url", url(), "--user", kUser, "--password-file", passwordFile};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return bare(argv);
  }
  // zarnctl with exactly these arguments.
  static CommandResult bare(std::vector<std::string> argv) {
    // A list that already starts with the program, as ctl() passes it, is left alone. An empty
    // list becomes the program without arguments, which is one of the usage mistakes tested.
    if (argv.empty() || argv[0] != ZARNCTL_PROGRAM) argv.insert(argv.begin(), ZARNCTL_PROGRAM);
    CommandResult r = runCommand(argv);
    // The password test searches this text later, so zarnctl has to be run through here to be
    // covered by it. Output and errors are joined in this order, and that test rebuilds the same
    // order to find one run's text.
    outputs += r.out + r.err;
    return r;
  }

  // Creates a job and returns its short ID.
  static std::string create(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "create");
    const CommandResult r = ctl(arguments);
    // Being an EXPECT, this records a failure and goes on; the caller may then get an empty ID.
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::string::size_type at = r.out.find("Created job ");
    if (at == std::string::npos) return std::string();
    // "Created job " is 12 characters long and the ID runs up to the next space: in "Created job 7
    // " it starts at 12, the space is at 13, and one character is taken.
    const std::string::size_type from = at + 12;
    return r.out.substr(from, r.out.find(' ', from) - from);
  }

  static void removeAll() {
    // This command prints one short ID to a line. It is left out of what completion offers.
    const CommandResult r = ctl({"__ids"});
    // The list starts with the command word, so a size of 1 below means that there is no job, and
    // delete is not run without an ID.
    std::vector<std::string> ids = {"delete"};
    std::string::size_type start = 0;
    while (start < r.out.size()) {
      const std::string::size_type end = r.out.find('\n', start);
      ids.push_back(r.out.substr(start, end - start));
      start = end + 1;
    }
    if (ids.size() > 1) ctl(ids);
  }

  static std::string root;
  static std::string passwordFile;
  static std::string outputs;  // everything zarnctl printed
  static std::unique_ptr<CimdProcess> host;
  static std::unique_ptr<zarn_test::TlsIdentity> identity;
};

// Static members declared in the class still need one definition each outside it.
std::string Zarnctl::root;
std::string Zarnctl::passwordFile;
std::string Zarnctl::outputs;
std::unique_ptr<CimdProcess> Zarnctl::host;
std::unique_ptr<zarn_test::TlsIdentity> Zarnctl::identity;

TEST_F(Zarnctl, CreateListShowDelete) {
  const std::string id = create({"--weekday", "Mon", "--at", "05:00", "--runs", "3", kTarget, "StartService"});
  ASSERT_FALSE(id.empty());

  // The table: the rule in words, runs left, and the footer.
  CommandResult r = ctl({"list"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("NEXT"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Mon 05:00"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("StartService"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1 job listed."), std::string::npos) << r.out;

  // Options after the command, and JSON read back.
  r = bare({"list", "--output", "json", "--url", url(), "--user", kUser, "--password-file", passwordFile});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  Json list(r.out);
  ASSERT_NE(list.object, nullptr) << r.out;
  // Holds only if the tests before this one left no job behind.
  EXPECT_EQ(json_object_get_int(member(list.object, "count")), 1);
  json_object* job = json_object_array_get_idx(member(list.object, "jobs"), 0);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(textOf(job, "short_id"), id);
  EXPECT_EQ(textOf(job, "id"), "ZARN_ScheduledJob:" + id);
  EXPECT_EQ(textOf(job, "rule"), "Mon 05:00");
  EXPECT_EQ(textOf(job, "state"), "waiting");
  EXPECT_EQ(textOf(job, "time_of_day"), "05:00");
  EXPECT_EQ(textOf(job, "method"), "StartService");
  // The JSON keeps the CIM number, where Monday is 2, beside the wording in "rule".
  EXPECT_EQ(json_object_get_int(member(job, "run_day_of_week")), 2);
  EXPECT_EQ(json_object_get_int(member(job, "runs_left")), 3);
  EXPECT_FALSE(json_object_get_boolean(member(job, "unlimited")));
  // A rule without a month leaves the key out or null instead of giving a number that could be
  // read as January, which is 0.
  EXPECT_EQ(member(job, "run_month"), nullptr);
  EXPECT_GE(json_object_get_int64(member(job, "left_seconds")), 0);
  const std::string next = textOf(job, "next_cim");
  // A CIM datetime is always 25 characters: 14 digits, a point, six digits of microseconds, and a
  // sign with three digits of offset.
  ASSERT_EQ(next.size(), 25u) << next;

  // show: every property; the InstanceID does as well as the short form.
  r = ctl({"show", "ZARN_ScheduledJob:" + id});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Rule: Mon 05:00"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("RunDayOfWeek = 2"), std::string::npos) << r.out;
  // The same text has to come back from show, and below as ScheduledStartTime, so list and show
  // agree on the next run.
  EXPECT_NE(r.out.find("(" + next + ")"), std::string::npos) << r.out;
  r = ctl({"show", id, "-o", "json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  Json shown(r.out);
  ASSERT_NE(shown.object, nullptr) << r.out;
  json_object* properties = member(shown.object, "properties");
  // An interval starts with eight digits of days, so 05:00 is 00000000 followed by 050000.
  EXPECT_EQ(textOf(properties, "RunStartInterval"), "00000000050000.000000:000");
  EXPECT_EQ(textOf(properties, "ScheduledStartTime"), next);
  EXPECT_EQ(textOf(properties, "ObjectPath"), kTarget);

  r = ctl({"delete", id});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Deleted job " + id + ".\n");
  // The second delete must fail: the ID is gone, and that is a CIM error with status 1, not a
  // usage mistake.
  r = ctl({"delete", id});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("no job has that InstanceID"), std::string::npos) << r.err;
  r = ctl({"show", id});
  EXPECT_EQ(r.exitCode, 1);
  // Finding the text at position 0 checks that the error output begins with it, not merely that it
  // occurs somewhere.
  EXPECT_EQ(r.err.find("zarnctl: CIM_ERR_NOT_FOUND: "), 0u) << r.err;
  r = ctl({"list"});
  EXPECT_NE(r.out.find("0 jobs listed."), std::string::npos) << r.out;
}

TEST_F(Zarnctl, CreateSendsTheRuleAsCimPropertiesAndPrintsTheNextRuns) {
  // The typed form is on the left and the CIM property text on the right. Months go out counted
  // from 0, so both "Dec" and "2" drop by one, to 11 and 1, and "mon" becomes 2. An unlimited job
  // is sent as 0 runs, and without --runs it is 1.
  struct Case {
    std::vector<std::string> options;
    const char* words;
    const char* month;  // null: not sent
    const char* day;
    const char* weekday;
    const char* interval;
    const char* runs;
    // The next runs are listed one to a line, at most three and never more than the job has: 1 run
    // gives 1, 2 give 2, and both 5 and unlimited give 3.
    int nextLines;
  };
  const Case cases[] = {
      {{"--at", "12:00"}, "daily 12:00", nullptr, nullptr, nullptr, "00000000120000.000000:000", "1", 1},
      {{"--day", "1", "--weekday", "mon", "--at", "08:00", "--runs", "5"}, "1st Mon of the month 08:00", nullptr, "1", "2",
       "00000000080000.000000:000", "5", 3},
      {{"--month", "Dec", "--day", "25", "--unlimited"}, "Dec 25 00:00", "11", "25", nullptr, "00000000000000.000000:000",
       "0", 3},
      {{"--month", "2", "--day", "29", "--at", "06:30:15", "--runs", "2"}, "Feb 29 06:30:15", "1", "29", nullptr,
       "00000000063015.000000:000", "2", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    std::vector<std::string> arguments = {"create"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(kTarget);
    arguments.push_back("StartService");
    CommandResult r = ctl(arguments);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The colon before and the comma after make sure that the rule is matched whole and not as
    // part of a longer one.
    EXPECT_NE(r.out.find(std::string(": ") + c.words + ", "), std::string::npos) << r.out;
    int lines = 0;
    for (char ch : r.out) lines += ch == '\n';
    // One line reports the job itself; the rest are its next runs.
    EXPECT_EQ(lines, 1 + c.nextLines) << r.out;
    const std::string id = r.out.substr(12, r.out.find(' ', 12) - 12);
    r = ctl({"show", id, "--output", "json"});
    Json shown(r.out);
    ASSERT_NE(shown.object, nullptr) << r.out;
    json_object* p = member(shown.object, "properties");
    // A part that was not given must be absent from the job, not sent as 0 or as empty text.
    EXPECT_EQ(textOf(p, "RunMonth"), c.month ? c.month : "<none>");
    EXPECT_EQ(textOf(p, "RunDay"), c.day ? c.day : "<none>");
    EXPECT_EQ(textOf(p, "RunDayOfWeek"), c.weekday ? c.weekday : "<none>");
    EXPECT_EQ(textOf(p, "RunStartInterval"), c.interval);
    EXPECT_EQ(textOf(p, "JobRunTimes"), c.runs);
    EXPECT_EQ(textOf(shown.object, "rule"), c.words);
    // The first time printed is the host's ScheduledStartTime.
    EXPECT_NE(r.out.find("\"next\": \""), std::string::npos) << r.out;
  }
  CommandResult r = ctl({"list", "-o", "json"});
  Json list(r.out);
  ASSERT_NE(list.object, nullptr) << r.out;
  json_object* jobs = member(list.object, "jobs");
  // One job for each case above, and none left over from other tests.
  ASSERT_EQ(json_object_array_length(jobs), 4u);
  // By next run: nothing later comes first.
  for (size_t i = 1; i < 4; ++i)
    EXPECT_LE(json_object_get_int64(member(json_object_array_get_idx(jobs, i - 1), "left_seconds")),
              json_object_get_int64(member(json_object_array_get_idx(jobs, i), "left_seconds")));
  // The wording comes from the Dec 25 job, the only one here created with --unlimited.
  EXPECT_NE(ctl({"list"}).out.find("unlimited"), std::string::npos);
  removeAll();
}

TEST_F(Zarnctl, ImpossibleValuesAreRefusedBeforeAnythingIsSent) {
  // The message repeats the option as it was typed and then gives the reason, which uses the short
  // month name: "--month april" is answered with "Apr has no day 31". The Feb case uses day 30,
  // because 29 is valid in leap years.
  struct Case {
    std::vector<std::string> options;
    const char* said;
  };
  const Case cases[] = {
      {{"--at", "25:00"}, "--at 25:00: the hour must be 0 to 23"},
      {{"--at", "10:60"}, "--at 10:60: the minute must be 0 to 59"},
      {{"--at", "10:00:61"}, "--at 10:00:61: the second must be 0 to 59"},
      {{"--at", "noon"}, "--at noon: not a time of day"},
      {{"--day", "0"}, "--day 0: the day of the month must be 1 to 31"},
      {{"--day", "32"}, "--day 32: the day of the month must be 1 to 31"},
      {{"--day", "-1"}, "--day -1: the day of the month must be 1 to 31"},
      {{"--day", "30", "--month", "Feb"}, "--day 30 --month Feb: Feb has no day 30"},
      {{"--day", "31", "--month", "april"}, "--day 31 --month april: Apr has no day 31"},
      {{"--weekday", "Funday"}, "--weekday Funday: not a weekday"},
      {{"--weekday", "9"}, "--weekday 9: not a weekday"},
      {{"--month", "Foo", "--day", "1"}, "--month Foo: not a month"},
      {{"--month", "13", "--day", "1"}, "--month 13: not a month"},
      {{"--month", "Jan"}, "--month Jan: a month needs --day"},
      {{"--runs", "0"}, "--runs 0: the number of runs must be 1"},
      {{"--runs", "3", "--unlimited"}, "excludes"},
  };
  // A host nobody listens on: anything sent would end in exit status 3.
  const std::string nowhere = "http://127.0.0.1:" + std::to_string(freePort());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    std::vector<std::string> arguments = {"--url", nowhere, "create"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(kTarget);
    arguments.push_back("StartService");
    const CommandResult r = bare(arguments);
    // Status 2 instead of 3 is the proof that the check came before any attempt to connect.
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("zarnctl: USAGE_ERROR: "), 0u) << r.err;
    // Errors go to the error output only, so a script that reads the normal output gets nothing
    // from a refused command.
    EXPECT_EQ(r.out, "");
  }
  // The target and method are checked too.
  EXPECT_EQ(bare({"--url", nowhere, "create", "not a path", "StartService"}).exitCode, 2);
  // A space inside the method name is refused, and the next line leaves the method out altogether.
  EXPECT_EQ(bare({"--url", nowhere, "create", kTarget, "Start Service"}).exitCode, 2);
  EXPECT_EQ(bare({"--url", nowhere, "create", kTarget}).exitCode, 2);
}

TEST_F(Zarnctl, EveryExitStatus) {
  // 0 and 1: a CIM error is printed with its name.
  EXPECT_EQ(ctl({"list"}).exitCode, 0);
  CommandResult r = ctl({"show", "999999"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.find("zarnctl: CIM_ERR_NOT_FOUND: "), 0u) << r.err;
  // The login succeeds here and the host itself answers with the error, hence status 1 and not 3.
  r = ctl({"--namespace", "root/nowhere", "list"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.find("zarnctl: CIM_ERR_INVALID_NAMESPACE: "), 0u) << r.err;

  // 2: usage mistakes, with nothing sent.
  for (const std::vector<std::string>& usage : std::vector<std::vector<std::string>>{
           {},
           {"frobnicate"},
           {"list", "--output", "yaml"},
           {"show"},
           {"list", "--password", "secret"},
           {"scheduler", "restart"},
           {"--url", "ftp://127.0.0.1/", "list"},
           {"--password-file", root + "/missing", "list"},
       }) {
    // Most of these give no URL and none gives a login, so status 2 also shows that the mistake is
    // found without a host.
    r = bare(usage);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(r.err.find("zarnctl: "), 0u) << r.err;
  }
  // A password file others can read is refused.
  const std::string loose = root + "/loose-password";
  // The password is the right one, so the file mode is the only thing left to refuse.
  ASSERT_TRUE(zarn_test::writeFile(loose, std::string(kPassword) + "\n"));
  ASSERT_EQ(chmod(loose.c_str(), 0644), 0);
  r = bare({"--url", url(), "--user", kUser, "--password-file", loose, "list"});
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_NE(r.err.find("--password-file"), std::string::npos) << r.err;

  // 3: no host, a refused login, an https host whose certificate is not trusted.
  r = bare({"--url", "http://127.0.0.1:" + std::to_string(freePort()), "list"});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.err.find("zarnctl: CONNECTION_ERROR: "), 0u) << r.err;
  const std::string wrong = root + "/wrong-password";
  ASSERT_TRUE(zarn_test::writeFile(wrong, "not-the-password\n"));
  // With this mode the file passes zarnctl's own check, and the wrong password gets as far as the
  // host.
  ASSERT_EQ(chmod(wrong.c_str(), 0600), 0);
  r = bare({"--url", url(), "--user", kUser, "--password-file", wrong, "list"});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.err.find("zarnctl: LOGIN_REFUSED: 401"), 0u) << r.err;
  // The port was left to the system, so a URL built from it is good only if the host really opened
  // one.
  ASSERT_GT(host->httpsPort(), 0);
  const std::string https = "https://127.0.0.1:" + std::to_string(host->httpsPort());
  r = bare({"--url", https, "--user", kUser, "--password-file", passwordFile, "list"});
  // An untrusted certificate counts as a failed connection, not as a refused login, because it
  // fails before any login is sent.
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.err.find("zarnctl: CONNECTION_ERROR: "), 0u) << r.err;
  // Trusted through --cacert, or not checked when asked.
  r = bare({"--url", https, "--cacert", root + "/cert.pem", "--user", kUser, "--password-file", passwordFile, "list"});
  // The host's own certificate is enough as the trusted one, since nothing else signed it.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  r = bare({"--url", https, "--insecure", "--user", kUser, "--password-file", passwordFile, "list"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The command succeeds but still mentions the option on the error output, so skipping the check
  // does not pass silently.
  EXPECT_NE(r.err.find("--insecure"), std::string::npos) << r.err;
}

TEST_F(Zarnctl, ThePasswordComesFromAFileOrTheEnvironmentAndIsNeverShown) {
  setenv("ZARN_PASSWORD", kPassword, 1);
  // Run through bare(), since ctl() would add --password-file and the variable would not be what
  // is tested.
  CommandResult r = bare({"--url", url(), "--user", kUser, "list"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  setenv("ZARN_PASSWORD", "not-the-password", 1);
  r = bare({"--url", url(), "--user", kUser, "list"});
  // The refused login shows that the value of the variable is what reaches the host.
  EXPECT_EQ(r.exitCode, 3) << r.err;
  unsetenv("ZARN_PASSWORD");
  // The command line has no place for it.
  r = bare({"--url", url(), "--user", kUser, "--password", kPassword, "list"});
  EXPECT_EQ(r.exitCode, 2);

  // Nothing zarnctl printed in this suite, nor the host's logs, holds it
  // (the refused --password above names only the option's value, which
  // CLI11 repeats: that output is left out).
  const std::string refusal = r.out + r.err;
  std::string printed = outputs;
  // The text is joined as bare() joined it, so the refused run is found as one piece and only that
  // piece is cut out.
  const std::string::size_type at = printed.find(refusal);
  if (at != std::string::npos) printed.erase(at, refusal.size());
  EXPECT_EQ(printed.find(kPassword), std::string::npos);
  EXPECT_EQ(host->log().find(kPassword), std::string::npos);
  EXPECT_EQ(zarn_test::readFile(root + "/var/log/zarn/zarn.log").find(kPassword), std::string::npos);
}

TEST_F(Zarnctl, DefaultUrlComesFromTheStackSettings) {
  // This file lies under ZARN_ROOT itself, which zarnctl inherits, and not under the suite's own
  // directory, where the host has its root.
  const std::string settings = std::string(std::getenv("ZARN_ROOT")) + "/etc/zarn/zarn.xml";
  ASSERT_TRUE(zarn_test::writeFile(settings, "<ZARN-service><properties><property name=\"cim_url\" value=\"" + url() +
                                                 "\"/></properties></ZARN-service>\n"));
  CommandResult r = bare({"--user", kUser, "--password-file", passwordFile, "list"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The file still names the live host, so the failed connection below shows that the variable
  // wins over it.
  setenv("ZARN_CIM_URL", ("http://127.0.0.1:" + std::to_string(freePort())).c_str(), 1);
  r = bare({"--user", kUser, "--password-file", passwordFile, "list"});
  EXPECT_EQ(r.exitCode, 3) << r.err;
  unsetenv("ZARN_CIM_URL");
  // Left in place, the file would give later runs without --url a default address.
  std::remove(settings.c_str());
}

TEST_F(Zarnctl, ListHidesJobsThatNeverRunAgainUnlessAll) {
  // 29 February on a Thursday: no such day for decades, so no next run.
  const std::string never = create({"--month", "Feb", "--day", "29", "--weekday", "Thu", kTarget, "StartService"});
  // Created second but expected first in the list, so the order checked below cannot be the order
  // of creation.
  const std::string daily = create({"--at", "03:00", kTarget, "StopService"});
  CommandResult r = ctl({"list"});
  EXPECT_NE(r.out.find("1 job listed."), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Thu from Feb 29"), std::string::npos) << r.out;
  r = ctl({"list", "--all"});
  EXPECT_NE(r.out.find("2 jobs listed."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Thu from Feb 29 00:00"), std::string::npos) << r.out;
  // The job without a next run comes last.
  EXPECT_LT(r.out.find("daily 03:00"), r.out.find("Thu from Feb 29")) << r.out;
  removeAll();
}

TEST_F(Zarnctl, TheTableFitsTheWidthAndIsNotColouredWhenPiped) {
  const std::string longTarget =
      "root/cimv2:ZARN_SchedulerService.Name=\"" + std::string(150, 'x') + "\"";
  create({"--at", "04:00", longTarget, "StartService"});
  CommandResult r = ctl({"list"});
  // With neither a terminal nor COLUMNS there is no width to keep to, and the target has to come
  // out whole.
  EXPECT_NE(r.out.find(std::string(150, 'x')), std::string::npos) << "no width, no cut";
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  setenv("COLUMNS", "100", 1);
  r = ctl({"list"});
  // Unset before anything is checked, so that a failure below cannot leave the width set.
  unsetenv("COLUMNS");
  std::string::size_type start = 0;
  while (start < r.out.size()) {
    const std::string::size_type end = r.out.find('\n', start);
    const std::string line = r.out.substr(start, end - start);
    size_t characters = 0;
    // Counts characters, not bytes, by skipping UTF-8 continuation bytes (10xxxxxx). The ellipsis
    // E2 80 A6 counts once, for E2, as it fills one column.
    for (char c : line) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    // The footer is not part of the table and is not held to its width.
    if (line.find("listed.") == std::string::npos) {
      EXPECT_LE(characters, 100u) << line;
    }
    start = end + 1;
  }
  // Shows that something was really cut; the width check alone would also pass for a table that
  // was short to begin with.
  EXPECT_NE(r.out.find("\xE2\x80\xA6"), std::string::npos) << r.out;
  removeAll();
}

TEST_F(Zarnctl, SchedulerStatusStopAndStart) {
  CommandResult r = ctl({"scheduler", "status"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Scheduler Service: running\n");
  r = ctl({"scheduler", "stop"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Scheduler Service: stopped\n");
  r = ctl({"scheduler", "status", "-o", "json"});
  Json stopped(r.out);
  ASSERT_NE(stopped.object, nullptr) << r.out;
  EXPECT_FALSE(json_object_get_boolean(member(stopped.object, "started")));
  // The host is shared, so the scheduler has to be running again for the tests that follow.
  r = ctl({"scheduler", "start"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Scheduler Service: running\n");
}

TEST_F(Zarnctl, CalendarNeedsNoHost) {
  // The zone decides both the times and their offsets, so it is fixed for this one run and unset
  // before the first assertion.
  setenv("TZ", "Europe/Berlin", 1);
  CommandResult r = bare({"--url", "http://127.0.0.1:" + std::to_string(freePort()), "calendar", "--weekday", "Sun",
                          "--at", "02:30", "--count", "2", "--from", "2024-03-20 12:00", "-o", "json"});
  unsetenv("TZ");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  Json calendar(r.out);
  ASSERT_NE(calendar.object, nullptr) << r.out;
  json_object* times = member(calendar.object, "times");
  ASSERT_EQ(json_object_array_length(times), 2u);
  // 02:30 does not exist on 31 March 2024 in Berlin: the run lands at 03:30.
  EXPECT_EQ(textOf(json_object_array_get_idx(times, 0), "cim"), "20240324023000.000000+060");
  EXPECT_EQ(textOf(json_object_array_get_idx(times, 1), "cim"), "20240331033000.000000+120");
  EXPECT_EQ(textOf(calendar.object, "rule"), "Sun 02:30");
}

// What bash completion offers at the end of `words` (the word being
// completed last, "" for a new one).
std::vector<std::string> completions(const std::vector<std::string>& words) {
  std::string array;
  // Each word goes into single quotes, which keeps an empty last word as a word of its own. A word
  // must not contain a single quote itself.
  for (const std::string& w : words) array += " '" + w + "'";
  // Does by hand what bash does on Tab: it fills COMP_WORDS, sets COMP_CWORD to the index of the
  // last word (1 for the program and ""), calls the function and prints COMPREPLY one entry to a
  // line. The list of words must not be empty.
  const std::string script = std::string("source '") + ZARNCTL_COMPLETION + "'; COMP_WORDS=(" + array +
                             "); COMP_CWORD=" + std::to_string(words.size() - 1) +
                             "; _zarnctl; printf '%s\\n' \"${COMPREPLY[@]}\"";
  const CommandResult r = runCommand({"/bin/bash", "-c", script});
  std::vector<std::string> offered;
  std::string::size_type start = 0;
  while (start < r.out.size()) {
    const std::string::size_type end = r.out.find('\n', start);
    // With nothing to offer, printf still prints one empty line, which must not count as an offer.
    if (end > start) offered.push_back(r.out.substr(start, end - start));
    start = end + 1;
  }
  return offered;
}

bool offers(const std::vector<std::string>& offered, const std::string& word) {
  for (const std::string& o : offered)
    if (o == word) return true;
  return false;
}

TEST_F(Zarnctl, BashCompletionOffersCommandsOptionsAndTheHostsJobIds) {
  std::vector<std::string> offered = completions({ZARNCTL_PROGRAM, ""});
  for (const char* command : {"list", "show", "create", "calendar", "run", "suspend", "resume", "terminate", "kill",
                              "delete", "scheduler"})
    EXPECT_TRUE(offers(offered, command)) << command;
  EXPECT_FALSE(offers(offered, "__ids"));
  offered = completions({ZARNCTL_PROGRAM, "create", "--w"});
  // Comparing the whole list also shows that nothing else is offered for this prefix.
  EXPECT_EQ(offered, std::vector<std::string>{"--weekday"});
  offered = completions({ZARNCTL_PROGRAM, "calendar", "--weekday", "T"});
  EXPECT_EQ(offered, (std::vector<std::string>{"Tue", "Thu"}));
  offered = completions({ZARNCTL_PROGRAM, "scheduler", "st"});
  EXPECT_EQ(offered, (std::vector<std::string>{"status", "start", "stop"}));

  const std::string id = create({"--at", "06:00", kTarget, "StartService"});
  // The job IDs come from the host, so the line being completed has to carry the address and the
  // login. The exact match needs this job to be the only one there.
  offered = completions({ZARNCTL_PROGRAM, "--url", url(), "--user", kUser, "--password-file", passwordFile, "show", ""});
  EXPECT_EQ(offered, std::vector<std::string>{id});
  removeAll();
}

// On a host without job control the commands report its refusal.
TEST_F(Zarnctl, ControlOfAJobThatDoesNotExistIsRefused) {
  for (const char* command : {"run", "suspend", "terminate", "kill"}) {
    SCOPED_TRACE(command);
    const CommandResult r = ctl({command, "999999"});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    // Only the start of the error name is compared, since these commands may be refused for
    // different reasons; resume below has to say that the job was not found.
    EXPECT_EQ(r.err.find("zarnctl: CIM_ERR_"), 0u) << r.err;
  }
  const CommandResult r = ctl({"resume", "999999"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.find("zarnctl: CIM_ERR_NOT_FOUND: "), 0u) << r.err;
}

}  // namespace
