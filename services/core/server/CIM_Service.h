// DMTF CIM_Service, reduced to what the module uses.
#ifndef ZARN_CORE_CIM_SERVICE_H
#define ZARN_CORE_CIM_SERVICE_H

#include <cimple/cimple.h>

namespace cimple {

// The first fourteen members repeat CIM_EnabledLogicalElement and are checked against it at
// compile time. The seven from SystemCreationClassName on belong to this class, so new members go
// after them or between them, not before.
struct CIM_Service : Instance {
  Property<String> Caption;
  Property<String> Description;
  Property<String> ElementName;
  Property<Datetime> InstallDate;
  // Part of the inherited block by position, but a key in this class.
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
  // This and the next two members complete the four-part key with Name.
  Property<String> SystemCreationClassName;
  Property<String> SystemName;
  Property<String> CreationClassName;
  Property<String> PrimaryOwnerName;
  Property<String> PrimaryOwnerContact;
  Property<String> StartMode;
  Property<boolean> Started;

  static const Meta_Class static_meta_class;
  CIMPLE_INSTANCE_OPS(CIM_Service)
};

// The record of StartService.
struct CIM_Service_StartService_method : Instance {
  // The method has no parameters, so the record carries just the result.
  Property<uint32> return_value;

  static const Meta_Class static_meta_class;
  CIMPLE_INSTANCE_OPS(CIM_Service_StartService_method)
};

// The record of StopService.
struct CIM_Service_StopService_method : Instance {
  Property<uint32> return_value;

  static const Meta_Class static_meta_class;
  CIMPLE_INSTANCE_OPS(CIM_Service_StopService_method)
};

namespace meta {
// Descriptions of the features CIM_Service declares; its subclasses list the same
// objects for what they inherit.
extern const Meta_Property CIM_Service_Name;
// Name is declared again for this class because its key flag differs from the base's object; a
// subclass should list this one to stay keyed by Name.
extern const Meta_Property CIM_Service_SystemCreationClassName;
extern const Meta_Property CIM_Service_SystemName;
extern const Meta_Property CIM_Service_CreationClassName;
extern const Meta_Property CIM_Service_PrimaryOwnerName;
extern const Meta_Property CIM_Service_PrimaryOwnerContact;
extern const Meta_Property CIM_Service_StartMode;
extern const Meta_Property CIM_Service_Started;
// Each method object points at the description of its record struct above.
extern const Meta_Method CIM_Service_StartService;
extern const Meta_Method CIM_Service_StopService;
}  // namespace meta

}  // namespace cimple

#endif
