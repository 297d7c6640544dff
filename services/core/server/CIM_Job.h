// DMTF CIM_Job, reduced to what the module uses.
#ifndef ZARN_CORE_CIM_JOB_H
#define ZARN_CORE_CIM_JOB_H

#include <cimple/cimple.h>

namespace cimple {

// It derives directly from Instance and repeats the inherited members instead of using C++
// inheritance. The first nine have the names, types and order of CIM_LogicalElement, so property
// descriptions that hold offsets into that class fit this one too. Keep that block first and
// unchanged, and add new members after it.
struct CIM_Job : Instance {
  Property<String> Caption;
  Property<String> Description;
  Property<String> ElementName;
  Property<Datetime> InstallDate;
  Property<String> Name;
  Property<Array_uint16> OperationalStatus;
  Property<Array_String> StatusDescriptions;
  Property<String> Status;
  Property<uint16> HealthState;
  // The class's own members start here. Each has a description object in the meta namespace below,
  // so a new member needs a new object there as well.
  Property<String> JobStatus;
  Property<Datetime> TimeSubmitted;
  Property<Datetime> ScheduledStartTime;
  Property<Datetime> StartTime;
  // A Datetime can hold this because a CIM datetime is either a point in time or an interval.
  Property<Datetime> ElapsedTime;
  Property<uint32> JobRunTimes;
  Property<uint8> RunMonth;
  // Signed, unlike RunMonth, so the member can also hold negative values.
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

  static const Meta_Class static_meta_class;
  CIMPLE_INSTANCE_OPS(CIM_Job)
};

// The record of KillJob.
struct CIM_Job_KillJob_method : Instance {
  // The argument of the call. It shares the record with the result, which comes back in
  // return_value.
  Property<boolean> DeleteOnKill;
  Property<uint32> return_value;

  static const Meta_Class static_meta_class;
  CIMPLE_INSTANCE_OPS(CIM_Job_KillJob_method)
};

namespace meta {
// Descriptions of the features CIM_Job declares; its subclasses list the same
// objects for what they inherit.
extern const Meta_Property CIM_Job_JobStatus;
extern const Meta_Property CIM_Job_TimeSubmitted;
extern const Meta_Property CIM_Job_ScheduledStartTime;
extern const Meta_Property CIM_Job_StartTime;
extern const Meta_Property CIM_Job_ElapsedTime;
extern const Meta_Property CIM_Job_JobRunTimes;
extern const Meta_Property CIM_Job_RunMonth;
extern const Meta_Property CIM_Job_RunDay;
extern const Meta_Property CIM_Job_RunDayOfWeek;
extern const Meta_Property CIM_Job_RunStartInterval;
extern const Meta_Property CIM_Job_LocalOrUtcTime;
extern const Meta_Property CIM_Job_UntilTime;
extern const Meta_Property CIM_Job_Notify;
extern const Meta_Property CIM_Job_Owner;
extern const Meta_Property CIM_Job_Priority;
extern const Meta_Property CIM_Job_PercentComplete;
extern const Meta_Property CIM_Job_DeleteOnCompletion;
extern const Meta_Property CIM_Job_ErrorCode;
extern const Meta_Property CIM_Job_ErrorDescription;
extern const Meta_Property CIM_Job_RecoveryAction;
extern const Meta_Property CIM_Job_OtherRecoveryAction;
// A method is described by a Meta_Method, but it goes into the same feature list as the
// properties.
extern const Meta_Method CIM_Job_KillJob;
}  // namespace meta

}  // namespace cimple

#endif
