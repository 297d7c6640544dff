// DMTF CIM_LogicalElement; it adds nothing the module uses.
#ifndef ZARN_CORE_CIM_LOGICALELEMENT_H
#define ZARN_CORE_CIM_LOGICALELEMENT_H

#include <cimple/cimple.h>

namespace cimple {

// The members repeat those of CIM_ManagedSystemElement in the same order and with the same types.
// The checks in the .cpp file fail to compile if a member is moved or retyped.
struct CIM_LogicalElement : Instance {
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
  CIMPLE_INSTANCE_OPS(CIM_LogicalElement)
};

}  // namespace cimple

#endif
