// The module's class descriptions: the class tree, every feature of the two
// concrete classes in order with its type and qualifiers, the method records,
// and what creating, cloning and destroying instances make of them.
#include <gtest/gtest.h>

#include <cimple/Value_Types.h>

#include <string>
#include <vector>

#include "CIM_ConcreteJob.h"
#include "CIM_EnabledLogicalElement.h"
#include "CIM_Job.h"
#include "CIM_Service.h"
#include "ZARN_Authentication.h"
#include "ZARN_ScheduledJob.h"
#include "ZARN_SchedulerService.h"
#include "repository.h"

namespace cimple {
namespace {

// "Name type qualifiers" for a property ("R", "RW", "KR", "RQ", ...), or
// "method Name" for a method; "[]" marks an array and "&" a reference.
std::string describe(const Meta_Feature* f) {
  if (const Meta_Method* m = as_method(f)) return std::string("method ") + m->name;
  std::string type;
  if (const Meta_Reference* r = as_reference(f)) {
    type = std::string(r->meta_class->name) + "&";
  } else {
    const Meta_Property* p = as_property(f);
    type = type_name(p->type);
    if (p->subscript) type += "[]";
  }
  std::string q;
  // The letters come in this fixed order, which the expected lists follow: a required input reads
  // "QI" and not "IQ", as in "ObjectPath string QI". A feature with none of these flags would end
  // in a blank.
  if (f->flags & CIMPLE_FLAG_KEY) q += "K";
  if (f->flags & CIMPLE_FLAG_READ) q += "R";
  if (f->flags & CIMPLE_FLAG_WRITE) q += "W";
  if (f->flags & CIMPLE_FLAG_REQUIRED) q += "Q";
  if (f->flags & CIMPLE_FLAG_IN) q += "I";
  if (f->flags & CIMPLE_FLAG_OUT) q += "O";
  return std::string(f->name) + " " + type + " " + q;
}

std::vector<std::string> describeAll(const Meta_Class& mc) {
  std::vector<std::string> out;
  for (uint32 i = 0; i < mc.num_meta_features; ++i) out.push_back(describe(mc.meta_features[i]));
  return out;
}

// Where the null mark lies depends on the value type. dispatch_type() calls the lambda with a tag
// for the C++ type that belongs to the property's type, array or not, and the cast then reads the
// member at the described offset as Property<T>. A wrong offset or type in a description can
// therefore give a wrong answer here, which the offset test relies on.
bool isNull(const Instance* instance, const Meta_Property* p) {
  bool null = false;
  dispatch_type(p->type, p->subscript != 0, [&](auto tag) {
    typedef typename decltype(tag)::type T;
    null = static_cast<const Property<T>*>(feature_address(instance, p->offset))->is_null();
  });
  return null;
}

TEST(ClassDescriptions, RepositoryHoldsTheFifteenClassesInOrder) {
  // The counts include what a class inherits. ZARN_ScheduledJob has the 34 properties and 2
  // methods of CIM_ConcreteJob and adds ObjectPath, MethodName, Create and Delete, which makes 36
  // and 4. A null base stands for a class at the root of the tree.
  struct Row {
    const char* name;
    const char* base;
    bool abstract;
    uint32 properties, methods, keys;
  };
  const Row rows[] = {
      {"CIM_ManagedElement", nullptr, true, 3, 0, 0},
      {"CIM_ManagedSystemElement", "CIM_ManagedElement", true, 9, 0, 0},
      {"CIM_LogicalElement", "CIM_ManagedSystemElement", true, 9, 0, 0},
      {"CIM_Job", "CIM_LogicalElement", true, 30, 1, 0},
      {"CIM_ConcreteJob", "CIM_Job", false, 34, 2, 1},
      {"ZARN_ScheduledJob", "CIM_ConcreteJob", false, 36, 4, 1},
      {"CIM_EnabledLogicalElement", "CIM_LogicalElement", true, 14, 1, 0},
      {"CIM_Service", "CIM_EnabledLogicalElement", true, 21, 3, 4},
      {"ZARN_SchedulerService", "CIM_Service", false, 21, 3, 4},
      {"ZARN_Authentication", nullptr, false, 0, 2, 0},
      {"CIM_Indication", nullptr, true, 8, 0, 0},
      {"CIM_InstIndication", "CIM_Indication", true, 11, 0, 0},
      {"CIM_InstCreation", "CIM_InstIndication", false, 11, 0, 0},
      {"CIM_InstModification", "CIM_InstIndication", false, 12, 0, 0},
      {"CIM_InstDeletion", "CIM_InstIndication", false, 11, 0, 0},
  };
  const Meta_Repository& repo = meta::repository;
  // Ends the test on a difference, since the loop below runs to the repository's count and indexes
  // rows with it.
  ASSERT_EQ(repo.num_meta_classes, sizeof(rows) / sizeof(rows[0]));
  for (uint32 i = 0; i < repo.num_meta_classes; ++i) {
    const Meta_Class* mc = repo.meta_classes[i];
    const Row& row = rows[i];
    SCOPED_TRACE(row.name);
    EXPECT_STREQ(mc->name, row.name);
    // Both sides turn a null base into an empty string, so root classes compare equal and no null
    // pointer is read.
    EXPECT_EQ(mc->super_meta_class ? std::string(mc->super_meta_class->name) : std::string(),
              row.base ? std::string(row.base) : std::string());
    EXPECT_EQ((mc->flags & CIMPLE_FLAG_ABSTRACT) != 0, row.abstract);
    EXPECT_TRUE(mc->flags & CIMPLE_FLAG_CLASS);
    EXPECT_EQ(mc->meta_repository, &repo);
    uint32 properties = 0, methods = 0, keys = 0;
    for (uint32 f = 0; f < mc->num_meta_features; ++f) {
      const Meta_Feature* feature = mc->meta_features[f];
      if (as_method(feature)) ++methods;
      else ++properties;
      if (feature->flags & CIMPLE_FLAG_KEY) ++keys;
    }
    EXPECT_EQ(properties, row.properties);
    EXPECT_EQ(methods, row.methods);
    EXPECT_EQ(keys, row.keys);
    EXPECT_EQ(mc->num_keys, row.keys);
    // A class lists everything of its base, in the base's order.
    if (const Meta_Class* base = mc->super_meta_class) {
      // The base's count is the limit of the loop below, so a shorter derived class has to end the
      // test first.
      ASSERT_GE(mc->num_meta_features, base->num_meta_features);
      // Names alone are compared because a class may declare an inherited feature again with other
      // flags: Name is no key up to CIM_EnabledLogicalElement and a key in CIM_Service, at the
      // same place.
      for (uint32 f = 0; f < base->num_meta_features; ++f)
        EXPECT_STREQ(mc->meta_features[f]->name, base->meta_features[f]->name);
    }
  }
}

// Base features come first, so the list reads as layers: nine properties of the logical element,
// the job's own up to KillJob, those of CIM_ConcreteJob from InstanceID to TimeBeforeRemoval, and
// last the four features of ZARN_ScheduledJob. InstanceID is the one key. A feature added to a
// base class moves everything after it.
TEST(ClassDescriptions, ScheduledJobFeaturesInOrder) {
  const std::vector<std::string> expected = {
      "Caption string R", "Description string R", "ElementName string R",
      "InstallDate datetime R", "Name string RQ", "OperationalStatus uint16[] R",
      "StatusDescriptions string[] R", "Status string R", "HealthState uint16 R",
      "JobStatus string R", "TimeSubmitted datetime R", "ScheduledStartTime datetime RW",
      "StartTime datetime R", "ElapsedTime datetime R", "JobRunTimes uint32 RW",
      "RunMonth uint8 RW", "RunDay sint8 RW", "RunDayOfWeek sint8 RW",
      "RunStartInterval datetime RW", "LocalOrUtcTime uint16 RW", "UntilTime datetime RW",
      "Notify string RW", "Owner string R", "Priority uint32 RW", "PercentComplete uint16 R",
      "DeleteOnCompletion boolean RW", "ErrorCode uint16 R", "ErrorDescription string R",
      "RecoveryAction uint16 R", "OtherRecoveryAction string R", "method KillJob",
      "InstanceID string KR", "JobState uint16 R", "TimeOfLastStateChange datetime R",
      "method RequestStateChange", "TimeBeforeRemoval datetime RWQ", "ObjectPath string R",
      "MethodName string R", "method Create", "method Delete"};
  EXPECT_EQ(describeAll(ZARN_ScheduledJob::static_meta_class), expected);
}

// Name is a key here but not in the job's list above, and it keeps the fifth place it has from the
// base. Together with SystemCreationClassName, SystemName and CreationClassName it makes the four
// keys of a service.
TEST(ClassDescriptions, SchedulerServiceFeaturesInOrder) {
  const std::vector<std::string> expected = {
      "Caption string R", "Description string R", "ElementName string R",
      "InstallDate datetime R", "Name string KR", "OperationalStatus uint16[] R",
      "StatusDescriptions string[] R", "Status string R", "HealthState uint16 R",
      "EnabledState uint16 R", "OtherEnabledState string R", "RequestedState uint16 R",
      "EnabledDefault uint16 RW", "TimeOfLastStateChange datetime R",
      "method RequestStateChange", "SystemCreationClassName string KR", "SystemName string KR",
      "CreationClassName string KR", "PrimaryOwnerName string RW", "PrimaryOwnerContact string RW",
      "StartMode string R", "Started boolean R", "method StartService", "method StopService"};
  EXPECT_EQ(describeAll(ZARN_SchedulerService::static_meta_class), expected);
}

// A method's parameters are described by a Meta_Class of their own, so describeAll() reads them
// like the features of a class. The table names for each method the class that declares it and the
// record it must point to.
TEST(ClassDescriptions, MethodRecords) {
  struct Row {
    const Meta_Class* declaring;
    const char* method;
    const Meta_Class* record;
    bool is_static;
    std::vector<std::string> parameters;  // return_value last
  };
  const std::string rv = "return_value uint32 O";
  // Create is static, so it is called without a job, and its InstanceID goes in and out. Delete
  // belongs to an instance and has no parameter beside the result.
  const Row rows[] = {
      {&CIM_Job::static_meta_class, "KillJob", &CIM_Job_KillJob_method::static_meta_class, false,
       {"DeleteOnKill boolean I", rv}},
      {&CIM_ConcreteJob::static_meta_class, "RequestStateChange",
       &CIM_ConcreteJob_RequestStateChange_method::static_meta_class, false,
       {"RequestedState uint16 I", "TimeoutPeriod datetime I", rv}},
      {&ZARN_ScheduledJob::static_meta_class, "Create",
       &ZARN_ScheduledJob_Create_method::static_meta_class, true,
       {"ObjectPath string QI", "MethodName string QI", "JobRunTimes uint32 I", "RunDay sint8 I",
        "RunDayOfWeek sint8 I", "RunMonth uint8 I", "RunStartInterval datetime I",
        "TimeBeforeRemoval datetime I", "InstanceID string IO", rv}},
      {&ZARN_ScheduledJob::static_meta_class, "Delete",
       &ZARN_ScheduledJob_Delete_method::static_meta_class, false, {rv}},
      {&CIM_EnabledLogicalElement::static_meta_class, "RequestStateChange",
       &CIM_EnabledLogicalElement_RequestStateChange_method::static_meta_class, false,
       {"RequestedState uint16 I", "Job CIM_ConcreteJob& O", "TimeoutPeriod datetime I", rv}},
      {&CIM_Service::static_meta_class, "StartService",
       &CIM_Service_StartService_method::static_meta_class, false, {rv}},
      {&CIM_Service::static_meta_class, "StopService",
       &CIM_Service_StopService_method::static_meta_class, false, {rv}},
      {&ZARN_Authentication::static_meta_class, "CreateSessionToken",
       &ZARN_Authentication_CreateSessionToken_method::static_meta_class, true,
       {"Token string IO", rv}},
      {&ZARN_Authentication::static_meta_class, "DeleteSessionToken",
       &ZARN_Authentication_DeleteSessionToken_method::static_meta_class, true,
       {"Token string I", rv}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.declaring->name) + "." + row.method);
    const Meta_Method* m = find_method(row.declaring, row.method);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->meta_class, row.record);
    EXPECT_EQ(m->return_type, UINT32);
    // The static flag is kept twice, on the method in its class and on the record; both are
    // checked against the row.
    EXPECT_EQ((m->flags & CIMPLE_FLAG_STATIC) != 0, row.is_static);
    // The record's own description names the method and repeats the flag.
    EXPECT_STREQ(row.record->name, row.method);
    EXPECT_TRUE(row.record->flags & CIMPLE_FLAG_METHOD);
    EXPECT_EQ((row.record->flags & CIMPLE_FLAG_STATIC) != 0, row.is_static);
    EXPECT_EQ(describeAll(*row.record), row.parameters);
  }
}

// Addresses are compared, so a derived class has to share the record and not hold an equal copy.
// RequestStateChange exists twice: jobs take the one of CIM_ConcreteJob, with two inputs, and
// services the one of CIM_EnabledLogicalElement, which has a Job output between them.
TEST(ClassDescriptions, InheritedMethodsAreTheDeclaringClassesRecords) {
  const Meta_Class& job = ZARN_ScheduledJob::static_meta_class;
  EXPECT_EQ(find_method(&job, "KillJob")->meta_class, &CIM_Job_KillJob_method::static_meta_class);
  EXPECT_EQ(find_method(&job, "RequestStateChange")->meta_class,
            &CIM_ConcreteJob_RequestStateChange_method::static_meta_class);
  const Meta_Class& service = ZARN_SchedulerService::static_meta_class;
  EXPECT_EQ(find_method(&service, "RequestStateChange")->meta_class,
            &CIM_EnabledLogicalElement_RequestStateChange_method::static_meta_class);
  EXPECT_EQ(find_method(&service, "StopService")->meta_class,
            &CIM_Service_StopService_method::static_meta_class);
}

TEST(ClassDescriptions, ScheduledJobDefaults) {
  ZARN_ScheduledJob* bare = ZARN_ScheduledJob::create(false);
  ASSERT_NE(bare, nullptr);
  EXPECT_TRUE(bare->JobRunTimes.is_null());
  EXPECT_TRUE(bare->TimeBeforeRemoval.is_null());
  ZARN_ScheduledJob::destroy(bare);

  ZARN_ScheduledJob* job = ZARN_ScheduledJob::create(true);
  ASSERT_NE(job, nullptr);
  ASSERT_FALSE(job->JobRunTimes.is_null());
  EXPECT_EQ(job->JobRunTimes.value, 1u);
  ASSERT_FALSE(job->TimeBeforeRemoval.is_null());
  EXPECT_TRUE(job->TimeBeforeRemoval.value.is_interval());
  EXPECT_EQ(job->TimeBeforeRemoval.value.usec(), 5u * 60u * 1000000u);
  // An interval is written as eight digits of days, then hours, minutes and seconds: here 0 days
  // and 00:05:00. The ending :000 marks it as an interval.
  EXPECT_EQ(job->TimeBeforeRemoval.value.ascii(), "00000000000500.000000:000");
  // Nothing else has a default.
  const Meta_Class& mc = ZARN_ScheduledJob::static_meta_class;
  // The rest is checked through the descriptions and not member by member, so a property that
  // gains a default later fails here until it is listed.
  for (uint32 i = 0; i < mc.num_meta_features; ++i) {
    const Meta_Property* p = as_property(mc.meta_features[i]);
    if (!p || std::string(p->name) == "JobRunTimes" || std::string(p->name) == "TimeBeforeRemoval")
      continue;
    EXPECT_TRUE(isNull(job, p)) << p->name;
  }
  ZARN_ScheduledJob::destroy(job);
}

TEST(ClassDescriptions, SchedulerServiceDefaults) {
  ZARN_SchedulerService* service = ZARN_SchedulerService::create(true);
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(service->EnabledState.value, 5);
  EXPECT_EQ(service->RequestedState.value, 12);
  EXPECT_EQ(service->EnabledDefault.value, 2);
  const Meta_Class& mc = ZARN_SchedulerService::static_meta_class;
  for (uint32 i = 0; i < mc.num_meta_features; ++i) {
    const Meta_Property* p = as_property(mc.meta_features[i]);
    if (!p) continue;
    std::string name = p->name;
    bool defaulted = name == "EnabledState" || name == "RequestedState" || name == "EnabledDefault";
    // One comparison covers both directions: the three named properties must have a value and the
    // others must be null.
    EXPECT_EQ(isNull(service, p), !defaulted) << name;
  }
  ZARN_SchedulerService::destroy(service);

  ZARN_SchedulerService* bare = ZARN_SchedulerService::create(false);
  ASSERT_NE(bare, nullptr);
  EXPECT_TRUE(bare->EnabledState.is_null());
  EXPECT_TRUE(bare->EnabledDefault.is_null());
  ZARN_SchedulerService::destroy(bare);
}

// Each description's offset must land on the member of the same name: a
// value written through the struct is seen through the description.
TEST(ClassDescriptions, OffsetsLandOnTheirMembers) {
  ZARN_ScheduledJob* job = ZARN_ScheduledJob::create(false);
  ASSERT_NE(job, nullptr);
  // Two strings and a signed 8-bit number, set at different places of the class. An offset that
  // pointed to a neighbour could report null for a set member or a value for an unset one.
  job->InstanceID.set("ZARN_ScheduledJob:7");
  job->RunDay.set(-1);
  job->MethodName.set("RequestStateChange");
  const Meta_Class& mc = ZARN_ScheduledJob::static_meta_class;
  for (uint32 i = 0; i < mc.num_meta_features; ++i) {
    const Meta_Property* p = as_property(mc.meta_features[i]);
    if (!p) continue;
    std::string name = p->name;
    bool set = name == "InstanceID" || name == "RunDay" || name == "MethodName";
    EXPECT_EQ(isNull(job, p), !set) << name;
  }
  const Meta_Property* id = find_property(&mc, "InstanceID");
  // The null mark alone would not show that the value lies where it is described, so one value is
  // read as well.
  EXPECT_EQ(static_cast<const Property<String>*>(feature_address(job, id->offset))->value,
            "ZARN_ScheduledJob:7");
  ZARN_ScheduledJob::destroy(job);
}

TEST(ClassDescriptions, CloneIsDeep) {
  ZARN_ScheduledJob* job = ZARN_ScheduledJob::create(true);
  ASSERT_NE(job, nullptr);
  job->ObjectPath.set("root/cimv2:ZARN_SchedulerService.Name=\"Scheduler Service\"");
  // 90 minutes are 5400000000 microseconds, more than 32 bits hold, so the first factor is widened
  // to 64 bits before multiplying.
  job->RunStartInterval.set(Datetime(uint64(90) * 60 * 1000000));
  Array_uint16 status;
  status.append(2);
  job->OperationalStatus.set(status);

  ZARN_ScheduledJob* copy = job->clone();
  ASSERT_NE(copy, nullptr);
  job->ObjectPath.set("changed");
  // The array grows in place after the cloning. Storage shared with the copy would show two
  // elements there instead of one.
  job->OperationalStatus.value.append(3);
  EXPECT_EQ(copy->ObjectPath.value, "root/cimv2:ZARN_SchedulerService.Name=\"Scheduler Service\"");
  EXPECT_EQ(copy->OperationalStatus.value.size(), 1u);
  EXPECT_EQ(copy->RunStartInterval.value, job->RunStartInterval.value);
  // The clone also takes over the default set by create(true), and a member that was null stays
  // null.
  EXPECT_EQ(copy->JobRunTimes.value, 1u);
  EXPECT_TRUE(copy->Name.is_null());
  ZARN_ScheduledJob::destroy(job);
  ZARN_ScheduledJob::destroy(copy);
}

// The class has no keys that could tell one instance from another, and each method must be
// callable without an instance. A property among the features would make as_method() return null
// and end the test.
TEST(ClassDescriptions, AuthenticationHasNoPropertiesAndOnlyStaticMethods) {
  const Meta_Class& mc = ZARN_Authentication::static_meta_class;
  EXPECT_EQ(mc.num_keys, 0u);
  for (uint32 i = 0; i < mc.num_meta_features; ++i) {
    const Meta_Method* m = as_method(mc.meta_features[i]);
    ASSERT_NE(m, nullptr) << mc.meta_features[i]->name;
    EXPECT_TRUE(m->flags & CIMPLE_FLAG_STATIC) << m->name;
  }
}

}  // namespace
}  // namespace cimple
