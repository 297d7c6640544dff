// A scheduled job: at each run time the scheduler invokes the extrinsic
// method MethodName on the CIM object ObjectPath.
#ifndef ZARN_CORE_ZARN_SCHEDULEDJOB_H
#define ZARN_CORE_ZARN_SCHEDULEDJOB_H

#include <cimple/cimple.h>

namespace cimple {

struct ZARN_ScheduledJob : Instance {
  Property<String> Caption;
  Property<String> Description;
  Property<String> ElementName;
  Property<Datetime> InstallDate;
  Property<String> Name;
  Property<Array_uint16> OperationalStatus;
  Property<Array_String> StatusDescriptions;
  Property<String> Status;
  Property<uint16> HealthState;
  Property<String> JobStatus;
  Property<Datetime> TimeSubmitted;
  Property<Datetime> ScheduledStartTime;
  Property<Datetime> StartTime;
  Property<Datetime> ElapsedTime;
  Property<uint32> JobRunTimes;
  Property<uint8> RunMonth;
  Property<sint8> RunDay;
  Property<sint8> RunDayOfWeek;
  Property<Datetime> RunStartInterval;
  Property<uint16> LocalOrUtcTime;
  Property<Datetime> UntilTime;
  Property<String> Notify;
  Property<String> Owner;
  Property<uint32> Priority;
  Property<uint16> PercentComplete;
  Property<boolean> DeleteOnCompletion;
  Property<uint16> ErrorCode;
  Property<String> ErrorDescription;
  Property<uint16> RecoveryAction;
  Property<String> OtherRecoveryAction;
  Property<String> InstanceID;
  Property<uint16> JobState;
  Property<Datetime> TimeOfLastStateChange;
  Property<Datetime> TimeBeforeRemoval;
  Property<String> ObjectPath;
  Property<String> MethodName;

  static const Meta_Class static_meta_class;
  CIMPLE_INSTANCE_OPS(ZARN_ScheduledJob)
};

// The record of the static method Create.
struct ZARN_ScheduledJob_Create_method : Instance {
  Property<String> ObjectPath;
  Property<String> MethodName;
  Property<uint32> JobRunTimes;
  Property<sint8> RunDay;
  Property<sint8> RunDayOfWeek;
  Property<uint8> RunMonth;
  Property<Datetime> RunStartInterval;
  Property<Datetime> TimeBeforeRemoval;
  Property<String> InstanceID;
  Property<uint32> return_value;

  static const Meta_Class static_meta_class;
  CIMPLE_INSTANCE_OPS(ZARN_ScheduledJob_Create_method)
};

// The record of Delete.
struct ZARN_ScheduledJob_Delete_method : Instance {
  Property<uint32> return_value;

  static const Meta_Class static_meta_class;
  CIMPLE_INSTANCE_OPS(ZARN_ScheduledJob_Delete_method)
};

namespace meta {
// Descriptions of the features ZARN_ScheduledJob declares; its subclasses list the same
// objects for what they inherit.
extern const Meta_Property ZARN_ScheduledJob_ObjectPath;
extern const Meta_Property ZARN_ScheduledJob_MethodName;
extern const Meta_Method ZARN_ScheduledJob_Create;
extern const Meta_Method ZARN_ScheduledJob_Delete;
extern const Meta_Method ZARN_ScheduledJob_KillJob;
extern const Meta_Method ZARN_ScheduledJob_RequestStateChange;
}  // namespace meta

}  // namespace cimple

#endif
