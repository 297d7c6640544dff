// DMTF CIM_EnabledLogicalElement, reduced to what the module uses.
#ifndef ZARN_CORE_CIM_ENABLEDLOGICALELEMENT_H
#define ZARN_CORE_CIM_ENABLEDLOGICALELEMENT_H

#include <cimple/cimple.h>

#include "CIM_ConcreteJob.h"

namespace cimple {

// Lays out the inherited members first, then the five this class adds. A subclass that reuses
// these descriptions must repeat all fourteen in this order before its own members, or the stored
// offsets will point at the wrong fields.
struct CIM_EnabledLogicalElement : Instance {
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

  static const Meta_Class static_meta_class;
  CIMPLE_INSTANCE_OPS(CIM_EnabledLogicalElement)
};

// The record of RequestStateChange.
struct CIM_EnabledLogicalElement_RequestStateChange_method : Instance {
  Property<uint16> RequestedState;
  // A handle to a job instance, not an embedded copy. It is the reason this header includes
  // CIM_ConcreteJob.h.
  Ref<CIM_ConcreteJob> Job;
  Property<Datetime> TimeoutPeriod;
  // Kept apart from Job: the numeric result and the job reference are separate outputs of the same
  // call.
  Property<uint32> return_value;

  static const Meta_Class static_meta_class;
  CIMPLE_INSTANCE_OPS(CIM_EnabledLogicalElement_RequestStateChange_method)
};

namespace meta {
// Descriptions of the features CIM_EnabledLogicalElement declares; its subclasses list the same
// objects for what they inherit.
extern const Meta_Property CIM_EnabledLogicalElement_EnabledState;
extern const Meta_Property CIM_EnabledLogicalElement_OtherEnabledState;
extern const Meta_Property CIM_EnabledLogicalElement_RequestedState;
extern const Meta_Property CIM_EnabledLogicalElement_EnabledDefault;
extern const Meta_Property CIM_EnabledLogicalElement_TimeOfLastStateChange;
// The method is listed among the class's features like a property, but there is no matching member
// in the struct.
extern const Meta_Method CIM_EnabledLogicalElement_RequestStateChange;
}  // namespace meta

}  // namespace cimple

#endif
