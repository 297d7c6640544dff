// The job scheduler shown as a CIM service.
#ifndef ZARN_CORE_ZARN_SCHEDULERSERVICE_H
#define ZARN_CORE_ZARN_SCHEDULERSERVICE_H

#include <cimple/cimple.h>

namespace cimple {

// Derives from Instance alone and writes out the CIM_Service members itself. Their order and types
// must stay as they are there, because the borrowed property descriptions carry that class's
// offsets.
struct ZARN_SchedulerService : Instance {
  Property<String> Caption;
  Property<String> Description;
  Property<String> ElementName;
  Property<Datetime> InstallDate;
  Property<String> Name;
  Property<Array_uint16> OperationalStatus;
  Property<Array_String> StatusDescriptions;
  Property<String> Status;
  Property<uint16> HealthState;
  Property<uint16> EnabledState;
  Property<String> OtherEnabledState;
  Property<uint16> RequestedState;
  Property<uint16> EnabledDefault;
  Property<Datetime> TimeOfLastStateChange;
  Property<String> SystemCreationClassName;
  Property<String> SystemName;
  Property<String> CreationClassName;
  Property<String> PrimaryOwnerName;
  Property<String> PrimaryOwnerContact;
  Property<String> StartMode;
  // A snapshot taken from SchedulerImpl::isRunning() during enumeration; after a start or stop a
  // client has to read the instance again.
  Property<boolean> Started;

  static const Meta_Class static_meta_class;
  CIMPLE_INSTANCE_OPS(ZARN_SchedulerService)
};

}  // namespace cimple

#endif
