// DMTF CIM_ConcreteJob, reduced to what the module uses.
#ifndef ZARN_CORE_CIM_CONCRETEJOB_H
#define ZARN_CORE_CIM_CONCRETEJOB_H

#include <cimple/cimple.h>

namespace cimple {

// Derives from Instance and not from CIM_Job, so the inherited members are written out again in
// the base's order and with its types. The CIM inheritance exists only in static_meta_class; C++
// will not convert a pointer to this struct into a CIM_Job pointer.
struct CIM_ConcreteJob : Instance {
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
  // The members this class adds start here. They must stay behind the inherited ones: placed
  // earlier, they would shift the later members away from the offsets recorded in the base's
  // descriptions.
  Property<String> InstanceID;
  Property<uint16> JobState;
  Property<Datetime> TimeOfLastStateChange;
  Property<Datetime> TimeBeforeRemoval;

  static const Meta_Class static_meta_class;
  CIMPLE_INSTANCE_OPS(CIM_ConcreteJob)
};

// The record of RequestStateChange.
struct CIM_ConcreteJob_RequestStateChange_method : Instance {
  Property<uint16> RequestedState;
  Property<Datetime> TimeoutPeriod;
  // Holds the method's result, described as an OUT feature like an output parameter.
  Property<uint32> return_value;

  static const Meta_Class static_meta_class;
  CIMPLE_INSTANCE_OPS(CIM_ConcreteJob_RequestStateChange_method)
};

namespace meta {
// Descriptions of the features CIM_ConcreteJob declares; its subclasses list the same
// objects for what they inherit.
extern const Meta_Property CIM_ConcreteJob_Name;
// These names are linked from other source files, so the extern matters: a namespace-scope const
// would otherwise be private to its own file.
extern const Meta_Property CIM_ConcreteJob_InstanceID;
extern const Meta_Property CIM_ConcreteJob_JobState;
extern const Meta_Property CIM_ConcreteJob_TimeOfLastStateChange;
extern const Meta_Method CIM_ConcreteJob_RequestStateChange;
extern const Meta_Property CIM_ConcreteJob_TimeBeforeRemoval;
}  // namespace meta

}  // namespace cimple

#endif
