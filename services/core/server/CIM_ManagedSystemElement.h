// DMTF CIM_ManagedSystemElement, reduced to what the module uses.
#ifndef ZARN_CORE_CIM_MANAGEDSYSTEMELEMENT_H
#define ZARN_CORE_CIM_MANAGEDSYSTEMELEMENT_H

#include <cimple/cimple.h>

namespace cimple {

struct CIM_ManagedSystemElement : Instance {
  Property<String> Caption;
  Property<String> Description;
  Property<String> ElementName;
  Property<Datetime> InstallDate;
  Property<String> Name;
  Property<Array_uint16> OperationalStatus;
  Property<Array_String> StatusDescriptions;
  Property<String> Status;
  Property<uint16> HealthState;

  static const Meta_Class static_meta_class;
  CIMPLE_INSTANCE_OPS(CIM_ManagedSystemElement)
};

namespace meta {
// Descriptions of the features CIM_ManagedSystemElement declares; its subclasses list the same
// objects for what they inherit.
extern const Meta_Property CIM_ManagedSystemElement_InstallDate;
extern const Meta_Property CIM_ManagedSystemElement_Name;
extern const Meta_Property CIM_ManagedSystemElement_OperationalStatus;
extern const Meta_Property CIM_ManagedSystemElement_StatusDescriptions;
extern const Meta_Property CIM_ManagedSystemElement_Status;
extern const Meta_Property CIM_ManagedSystemElement_HealthState;
}  // namespace meta

}  // namespace cimple

#endif
