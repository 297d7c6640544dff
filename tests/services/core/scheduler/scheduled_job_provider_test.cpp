// ZARN_ScheduledJob_Provider: what Create accepts, refuses and builds, and
// the operations that are not served.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SchedulerTestSupport.h"
#include "ZARN_ScheduledJob_Provider.h"

using cimple::Datetime;
using cimple::Property;
using cimple::ZARN_ScheduledJob;
using namespace sched_test;

namespace {

struct Arguments {
  Property<cimple::String> ObjectPath, MethodName;
  Property<cimple::uint32> JobRunTimes;
  Property<cimple::sint8> RunDay, RunDayOfWeek;
  Property<cimple::uint8> RunMonth;
  Property<Datetime> RunStartInterval;
  Property<Datetime> TimeBeforeRemoval;
  Property<cimple::String> InstanceID;
  Property<cimple::uint32> return_value;

  Arguments() {
    ObjectPath.set("root/cimv2:ZARN_Backup.Name=\"nightly\"");
    MethodName.set("Start");
  }
  int create(cimple::ZARN_ScheduledJob_Provider& provider) {
    return provider.Create(ObjectPath, MethodName, JobRunTimes, RunDay, RunDayOfWeek, RunMonth, RunStartInterval,
                           TimeBeforeRemoval, InstanceID, return_value);
  }
};

Datetime interval(cimple::uint32 days, cimple::uint32 hours, cimple::uint32 minutes) {
  Datetime value;
  value.set_interval(days, hours, minutes, 0, 0);
  return value;
}

// The tests count jobs and expect numbering from 0, so they rely on SchedulerTest to start each of
// them with an empty table and store.
class ScheduledJobProvider : public SchedulerTest {
 protected:
  cimple::ZARN_ScheduledJob_Provider provider;
};

TEST_F(ScheduledJobProvider, CreateRefusesIncompleteOrOutOfRangeRequestsAndKeepsNothing) {
  struct Case {
    const char* name;
    // Spoils one thing in a valid request, so that the refusal has a single cause. The month 12
    // case sets a day as well, because a month without a day is refused on its own account.
    void (*change)(Arguments&);
  } cases[] = {
      {"empty method", [](Arguments& a) { a.MethodName.set(""); }},
      {"no object path", [](Arguments& a) { a.ObjectPath.clear(); }},
      {"month without day", [](Arguments& a) { a.RunMonth.set(3); }},
      {"interval of a day", [](Arguments& a) { a.RunStartInterval.set(interval(1, 0, 0)); }},
      {"timestamp as time of day", [](Arguments& a) { a.RunStartInterval.set(Datetime("20240515080000.000000+000")); }},
      {"day 0", [](Arguments& a) { a.RunDay.set(0); }},
      {"day 32", [](Arguments& a) { a.RunDay.set(32); }},
      {"day -1", [](Arguments& a) { a.RunDay.set(-1); }},
      {"month 12", [](Arguments& a) { a.RunDay.set(1), a.RunMonth.set(12); }},
      {"weekday -1", [](Arguments& a) { a.RunDayOfWeek.set(-1); }},
      {"weekday 8", [](Arguments& a) { a.RunDayOfWeek.set(8); }},
  };
  provider.load();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Arguments a;
    // Shows that a refused Create leaves the client's text alone; an accepted one overwrites it,
    // as CreateBuildsANewWaitingJobWithDefaults checks.
    a.InstanceID.set("sent by the client");
    c.change(a);
    EXPECT_EQ(0, a.create(provider));
    EXPECT_EQ(1u, a.return_value.value);
    EXPECT_EQ("sent by the client", a.InstanceID.value.str());
    // Looked at after each case, so that a leftover job is reported under the request that made
    // it.
    EXPECT_TRUE(tableIds().empty());
    EXPECT_TRUE(storedIds().empty());
  }
}

TEST_F(ScheduledJobProvider, CreateAcceptsTheEdgesOfEveryRange) {
  struct Case {
    const char* name;
    // The refusals next to these edges are tested above: day 0, weekday 8, month 12 and an
    // interval of a full day. 90 minutes make 01:30, still below a day.
    void (*change)(Arguments&);
  } cases[] = {
      {"23:30", [](Arguments& a) { a.RunStartInterval.set(interval(0, 23, 30)); }},
      {"minutes beyond 59", [](Arguments& a) { a.RunStartInterval.set(interval(0, 0, 90)); }},
      {"month and day", [](Arguments& a) { a.RunMonth.set(11), a.RunDay.set(31); }},
      {"day 1", [](Arguments& a) { a.RunDay.set(1); }},
      {"weekday 0", [](Arguments& a) { a.RunDayOfWeek.set(0); }},
      {"weekday 7", [](Arguments& a) { a.RunDayOfWeek.set(7); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Arguments a;
    c.change(a);
    EXPECT_EQ(0, a.create(provider));
    EXPECT_EQ(0u, a.return_value.value);
    // Asked separately, since a 0 in `value` alone does not show that Create set it.
    EXPECT_FALSE(a.return_value.is_null());
  }
  // The cases share one provider and nothing is deleted between them, so each of the six must have
  // added one job.
  EXPECT_EQ(6u, tableIds().size());
}

TEST_F(ScheduledJobProvider, CreateBuildsANewWaitingJobWithDefaults) {
  Arguments a;
  a.InstanceID.set("ignored");
  const Datetime before = Datetime::now();
  ASSERT_EQ(0, a.create(provider));
  EXPECT_EQ("ZARN_ScheduledJob:0", a.InstanceID.value.str());

  std::vector<ZARN_ScheduledJob*> jobs = tableJobs();
  ASSERT_EQ(1u, jobs.size());
  const ZARN_ScheduledJob* job = jobs[0];
  EXPECT_EQ("ZARN_ScheduledJob:0", job->InstanceID.value.str());
  EXPECT_EQ(a.ObjectPath.value, job->ObjectPath.value);
  EXPECT_EQ("Start", job->MethodName.value.str());
  EXPECT_EQ(2, job->JobState.value);
  EXPECT_EQ(1u, job->JobRunTimes.value);
  EXPECT_TRUE(job->RunStartInterval.value.is_interval());
  EXPECT_EQ(0u, job->RunStartInterval.value.usec());
  EXPECT_FALSE(job->RunStartInterval.is_null());
  EXPECT_TRUE(job->RunDay.is_null() && job->RunDayOfWeek.is_null() && job->RunMonth.is_null());
  EXPECT_GE(job->TimeSubmitted.value.usec(), before.usec());
  // Midnight, the zero time of day, has passed: tomorrow's.
  EXPECT_EQ("20240516000000.000000+120", job->ScheduledStartTime.value.ascii(false));
  // An ended job stays five minutes, the schema's default.
  EXPECT_EQ("00000000000500.000000:000", job->TimeBeforeRemoval.value.ascii(false));
  EXPECT_TRUE(job->Name.is_null() && job->JobStatus.is_null());
  destroyJobs(jobs);
  EXPECT_EQ(1u, cimple::SchedulerImpl::threadValid.get());

  Arguments b;
  b.JobRunTimes.set(0);
  b.RunDay.set(20);
  ASSERT_EQ(0, b.create(provider));
  EXPECT_EQ("ZARN_ScheduledJob:1", b.InstanceID.value.str());
  EXPECT_EQ((std::vector<std::string>{"ZARN_ScheduledJob:0", "ZARN_ScheduledJob:1"}), storedIds());
}

TEST_F(ScheduledJobProvider, EnumerateAndDelete) {
  Arguments a, b;
  a.create(provider);
  b.create(provider);
  std::vector<ZARN_ScheduledJob*> seen;
  cimple::Enum_Instances_Handler<ZARN_ScheduledJob> handler(
      [](cimple::Instance* i, cimple::Enum_Instances_Status, void* d) {
        // `d` is the &seen handed to the handler below. The collected instances are the test's to
        // destroy at the end.
        static_cast<std::vector<ZARN_ScheduledJob*>*>(d)->push_back(static_cast<ZARN_ScheduledJob*>(i));
        return true;
      },
      &seen);
  EXPECT_EQ(0, provider.enum_instances(nullptr, &handler));
  ASSERT_EQ(2u, seen.size());
  // The second instance is the job of `b`, so seen[0], deleted below, is the job of `a`.
  EXPECT_EQ(b.InstanceID.value, seen[1]->InstanceID.value);

  Property<cimple::uint32> result;
  EXPECT_EQ(0, provider.Delete(seen[0], result));
  EXPECT_EQ(0u, result.value);
  // Cleared so that the 1 checked next must come from the second call. seen[0] is the test's own
  // object and outlives the deleted job, so it can be passed again.
  result.clear();
  EXPECT_EQ(0, provider.Delete(seen[0], result));  // already gone: no such job
  EXPECT_EQ(1u, result.value);
  EXPECT_FALSE(result.is_null());
  EXPECT_EQ(std::vector<std::string>{b.InstanceID.value.str()}, storedIds());
  result.clear();
  EXPECT_EQ(0, provider.Delete(nullptr, result));  // invoked on the class
  EXPECT_EQ(1u, result.value);
  destroyJobs(seen);
}

TEST_F(ScheduledJobProvider, GetInstanceFindsTheJobByItsInstanceID) {
  Arguments a, b;
  a.create(provider);
  b.create(provider);
  auto get = [this](const cimple::String& id, ZARN_ScheduledJob*& out) {
    ZARN_ScheduledJob* model = ZARN_ScheduledJob::create(false);
    model->InstanceID.set(id);
    const int status = provider.get_instance(model, out);
    ZARN_ScheduledJob::destroy(model);
    return status;
  };
  ZARN_ScheduledJob* out = nullptr;
  ASSERT_EQ(0, get(b.InstanceID.value, out));
  ASSERT_NE(nullptr, out);
  EXPECT_EQ(b.InstanceID.value, out->InstanceID.value);
  EXPECT_FALSE(out->ScheduledStartTime.null);
  ZARN_ScheduledJob::destroy(out);

  Property<cimple::uint32> result;
  ZARN_ScheduledJob* key = ZARN_ScheduledJob::create(false);
  key->InstanceID.set(b.InstanceID.value);
  EXPECT_EQ(0, provider.Delete(key, result));
  ZARN_ScheduledJob::destroy(key);
  out = nullptr;
  EXPECT_EQ(cimple::NOT_FOUND, get(b.InstanceID.value, out));
  EXPECT_EQ(nullptr, out);
  ASSERT_EQ(0, get(a.InstanceID.value, out));
  EXPECT_EQ(a.InstanceID.value, out->InstanceID.value);
  ZARN_ScheduledJob::destroy(out);
  out = nullptr;
  EXPECT_EQ(cimple::NOT_FOUND, get(cimple::String("ZARN_ScheduledJob:999"), out));
}

TEST_F(ScheduledJobProvider, UnservedOperations) {
  ZARN_ScheduledJob* model = ZARN_ScheduledJob::create(false);
  ZARN_ScheduledJob* out = nullptr;
  Property<cimple::uint32> result;
  // Job control of a job that does not exist: no such instance, no answer.
  EXPECT_EQ(cimple::NOT_FOUND, provider.KillJob(model, Property<bool>(), result));
  EXPECT_EQ(cimple::NOT_FOUND,
            provider.RequestStateChange(model, Property<cimple::uint16>(), Property<Datetime>(), result));
  EXPECT_EQ(cimple::NOT_FOUND, provider.KillJob(nullptr, Property<bool>(), result));
  EXPECT_TRUE(result.is_null());
  EXPECT_EQ(cimple::NOT_FOUND, provider.get_instance(model, out));  // no key: no job
  EXPECT_EQ(cimple::CREATE_INSTANCE_UNSUPPORTED, provider.create_instance(model));
  EXPECT_EQ(cimple::DELETE_INSTANCE_UNSUPPORTED, provider.delete_instance(model));
  EXPECT_EQ(cimple::MODIFY_INSTANCE_UNSUPPORTED, provider.modify_instance(model, model));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(0, provider.load());
  EXPECT_FALSE(cimple::cimom::unload_allowed());
  EXPECT_EQ(0, provider.unload());
  ZARN_ScheduledJob::destroy(model);
}

}  // namespace
