// The "jobList" text: what is written, what is read back, and what a damaged
// text still gives.
#include <gtest/gtest.h>
#include <json-c/json.h>

#include <string>
#include <vector>

#include "JobStoreCodec.h"

using cimple::Datetime;
using cimple::ZARN_ScheduledJob;

namespace {

// Owns the jobs in its list and destroys them even when a failed ASSERT leaves the test early. A
// pointer may sit in only one Jobs, and a Jobs must not be copied, or a job would be destroyed
// twice.
struct Jobs {
  std::vector<ZARN_ScheduledJob*> list;
  ~Jobs() {
    for (ZARN_ScheduledJob* job : list) ZARN_ScheduledJob::destroy(job);
  }
};

TEST(JobStoreCodec, EmptyTableIsAnEmptyArray) {
  // An empty table still writes the member "jobList", because a document without it counts as
  // damaged, as the case {"other":[]} further down shows.
  EXPECT_EQ("{\"jobList\":[]}", cimple::encode_job_list({}));
  cimple::Decoded_Job_List decoded = cimple::decode_job_list("{\"jobList\":[]}");
  EXPECT_TRUE(decoded.intact);
  EXPECT_EQ(0u, decoded.listed);
  EXPECT_TRUE(decoded.jobs.empty());
}

TEST(JobStoreCodec, WritesOnlyPropertiesThatAreSetInTheirOrder) {
  Jobs jobs;
  ZARN_ScheduledJob* job = ZARN_ScheduledJob::create(false);
  jobs.list.push_back(job);
  // Set in another order than the members are written in.
  job->JobRunTimes.set(1);
  job->RunStartInterval.set(Datetime("00000000083000.000000:000"));
  job->TimeSubmitted.set(Datetime("20240515103000.000000+120"));
  job->MethodName.set("Start");
  job->ObjectPath.set("root/cimv2:X.Name=\"a/b\"");
  job->InstanceID.set("ZARN_ScheduledJob:3");
  job->JobState.set(4);              // never stored
  job->Caption.set("not stored");    // neither
  // Comparing the whole text also proves that unset properties are left out rather than written as
  // null, and that quotes are escaped while the slash in a/b is not.
  EXPECT_EQ(
      "{\"jobList\":[{\"InstanceID\":\"ZARN_ScheduledJob:3\",\"ObjectPath\":\"root/cimv2:X.Name=\\\"a/b\\\"\","
      "\"MethodName\":\"Start\",\"TimeSubmitted\":\"20240515103000.000000+120\","
      "\"RunStartInterval\":\"00000000083000.000000:000\",\"JobRunTimes\":1}]}",
      cimple::encode_job_list(jobs.list));
}

TEST(JobStoreCodec, RoundTripKeepsEveryStoredPropertyAndItsBits) {
  Jobs jobs;
  ZARN_ScheduledJob* job = ZARN_ScheduledJob::create(false);
  jobs.list.push_back(job);
  job->InstanceID.set("ZARN_ScheduledJob:9");
  // Quotes, a backslash, a line break and a two-byte UTF-8 character must all survive the JSON
  // escaping.
  job->ObjectPath.set("p \"q\" 'r' \\ \n\xc3\xa9");
  job->MethodName.set("m");
  job->TimeSubmitted.set(Datetime("20240515103000.123456+120"));
  job->ScheduledStartTime.set(Datetime("20240516080000.000000-300"));
  job->RunStartInterval.set(Datetime("00000000235959.999999:000"));
  // The largest unsigned 32-bit count is written as -1, its signed reading, and must come back as
  // 4294967295.
  job->JobRunTimes.set(4294967295u);
  job->RunDay.set(-1);
  job->RunDayOfWeek.set(127);
  // Above the signed 8-bit range: a reader that kept only a signed byte would give -56. The -1 in
  // RunDay checks the opposite case, that a sign is kept.
  job->RunMonth.set(200);
  job->JobStatus.set("line 1\nline 2\n");
  job->TimeOfLastStateChange.set(Datetime("20240516080012.345678+120"));
  job->Owner.set("alice");
  const std::string text = cimple::encode_job_list(jobs.list);
  EXPECT_NE(std::string::npos, text.find("\"JobRunTimes\":-1,\"RunDay\":-1,\"RunDayOfWeek\":127,\"RunMonth\":200"));

  cimple::Decoded_Job_List decoded = cimple::decode_job_list(text);
  Jobs read;
  // The decoded jobs are taken over before the first ASSERT, so they are freed even if that check
  // ends the test.
  read.list = decoded.jobs;
  ASSERT_TRUE(decoded.intact);
  ASSERT_EQ(1u, read.list.size());
  const ZARN_ScheduledJob* back = read.list[0];
  EXPECT_EQ(job->InstanceID.value, back->InstanceID.value);
  EXPECT_EQ(job->ObjectPath.value, back->ObjectPath.value);
  EXPECT_EQ(job->MethodName.value, back->MethodName.value);
  EXPECT_EQ(job->TimeSubmitted.value, back->TimeSubmitted.value);
  EXPECT_EQ(job->ScheduledStartTime.value, back->ScheduledStartTime.value);
  EXPECT_EQ(job->RunStartInterval.value, back->RunStartInterval.value);
  EXPECT_EQ(4294967295u, back->JobRunTimes.value);
  EXPECT_EQ(-1, back->RunDay.value);
  EXPECT_EQ(127, back->RunDayOfWeek.value);
  EXPECT_EQ(200, back->RunMonth.value);
  EXPECT_EQ(job->JobStatus.value, back->JobStatus.value);
  EXPECT_EQ(job->TimeOfLastStateChange.value, back->TimeOfLastStateChange.value);
  EXPECT_EQ("alice", back->Owner.value.str());
  // JobState is not part of the stored text, so this 2 is what decoding gives every job it reads,
  // whatever state the job was in when saved.
  EXPECT_EQ(2, back->JobState.value);
  EXPECT_FALSE(back->JobState.is_null());
}

// Parses the encoder's text with json-c and prints it again, which must give the same bytes. Three
// jobs bring in the separators between entries, and the second id holds a quote, a slash and a
// backslash, the characters where escaping could differ.
TEST(JobStoreCodec, JoinedTextIsWhatJsonCPrintsForTheWholeDocument) {
  Jobs jobs;
  for (const char* id : {"a", "b\"/\\", "c"}) {
    ZARN_ScheduledJob* job = ZARN_ScheduledJob::create(false);
    job->InstanceID.set(id);
    job->RunDay.set(3);
    jobs.list.push_back(job);
  }
  const std::string text = cimple::encode_job_list(jobs.list);
  json_object* parsed = json_tokener_parse(text.c_str());
  ASSERT_NE(nullptr, parsed);
  // The printed string belongs to the parsed object, so it has to be compared before
  // json_object_put releases that object.
  EXPECT_EQ(text, json_object_to_json_string_ext(parsed, JSON_C_TO_STRING_PLAIN | JSON_C_TO_STRING_NOSLASHESCAPE));
  json_object_put(parsed);
}

TEST(JobStoreCodec, MembersOfAnotherTypeStayNullWithoutDamage) {
  // Only the shape of the list decides whether a text is intact; a member of the wrong type merely
  // leaves its property null. Nothing is converted: the string "3" and the floating-point 3.0 do
  // not become integers, "yesterday" is no timestamp, and the unknown member Extra is ignored. An
  // integer that is too large is cut instead: 300 is 256 + 44, so 44 remains.
  const std::string text =
      "{ \"jobList\" : [ { \"InstanceID\" : \"a\\/b\", \"RunDay\" : 300, \"RunDayOfWeek\" : \"3\","
      " \"RunMonth\" : 3.0, \"TimeSubmitted\" : \"yesterday\", \"ScheduledStartTime\" : 17,"
      " \"Extra\" : [1, 2], \"JobStatus\" : null } ] }";
  cimple::Decoded_Job_List decoded = cimple::decode_job_list(text);
  Jobs read;
  read.list = decoded.jobs;
  EXPECT_TRUE(decoded.intact);
  ASSERT_EQ(1u, read.list.size());
  const ZARN_ScheduledJob* job = read.list[0];
  EXPECT_EQ("a/b", job->InstanceID.value.str());
  EXPECT_EQ(44, job->RunDay.value);  // the low 8 bits of 300
  EXPECT_TRUE(job->RunDayOfWeek.is_null());
  EXPECT_TRUE(job->RunMonth.is_null());
  EXPECT_TRUE(job->TimeSubmitted.is_null());
  EXPECT_TRUE(job->ScheduledStartTime.is_null());
  EXPECT_TRUE(job->JobStatus.is_null());
  EXPECT_TRUE(job->ObjectPath.is_null());
  // Without a count a job runs once.
  EXPECT_EQ(1u, job->JobRunTimes.value);
}

// Intact means one complete document whose "jobList" is an array of objects. Entries of another
// type are skipped, so 1 and "x" fall away while a and b stay. An entry cut off midway is dropped
// even though its id had begun, so the text ending in c gives two jobs. Text after the document or
// a missing last brace costs no job but still marks the list as damaged.
TEST(JobStoreCodec, DamagedTextsGiveWhatCanBeReadAndSaySo) {
  struct Case {
    const char* text;
    size_t jobs;
  } cases[] = {
      {"garbage", 0},
      {"null", 0},
      {"[]", 0},
      {"\"jobList\"", 0},
      {"{\"other\":[]}", 0},
      {"{\"jobList\":{}}", 0},
      {"{\"jobList\":[1,{\"InstanceID\":\"a\"},\"x\",{\"InstanceID\":\"b\"}]}", 2},
      {"{\"jobList\":[{\"InstanceID\":\"a\"},{\"InstanceID\":\"b\"},{\"InstanceID\":\"c", 2},
      {"{\"jobList\":[{\"InstanceID\":\"a\"}]} trailing", 1},
      {"{\"jobList\":[{\"InstanceID\":\"a\"}]", 1},
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    cimple::Decoded_Job_List decoded = cimple::decode_job_list(c.text);
    Jobs read;
    read.list = decoded.jobs;
    EXPECT_FALSE(decoded.intact);
    EXPECT_FALSE(decoded.problem.empty());
    EXPECT_EQ(c.jobs, read.list.size());
    // In each case that yields jobs the first one is a, so this also checks that the surviving
    // jobs keep their order at the front.
    if (!read.list.empty()) {
      EXPECT_EQ("a", read.list[0]->InstanceID.value.str());
    }
  }
}

TEST(JobStoreCodec, DeepNestingIsRefusedNotFollowed) {
  std::string text = "{\"jobList\":[";
  // What counts is that the call returns at all: a reader that went one call deeper for each of
  // the 100000 brackets could exhaust the stack.
  for (int i = 0; i < 100000; ++i) text += "[";
  cimple::Decoded_Job_List decoded = cimple::decode_job_list(text);
  EXPECT_FALSE(decoded.intact);
  EXPECT_TRUE(decoded.jobs.empty());
}

}  // namespace
