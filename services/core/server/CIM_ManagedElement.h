// The root of the DMTF class tree, reduced to what the module uses.
#ifndef ZARN_CORE_CIM_MANAGEDELEMENT_H
#define ZARN_CORE_CIM_MANAGEDELEMENT_H

#include <cimple/cimple.h>

namespace cimple {

struct CIM_ManagedElement : Instance {
  Property<String> Caption;
  Property<String> Description;
  Property<String> ElementName;

  static const Meta_Class static_meta_class;
  CIMPLE_INSTANCE_OPS(CIM_ManagedElement)
};

namespace meta {
// Descriptions of the features CIM_ManagedElement declares; its subclasses list the same
// objects for what they inherit.
extern const Meta_Property CIM_ManagedElement_Caption;
extern const Meta_Property CIM_ManagedElement_Description;
extern const Meta_Property CIM_ManagedElement_ElementName;
}  // namespace meta

}  // namespace cimple

#endif
