/*
 * Describes the root class to the cimple runtime as constant data. Three property objects record
 * name, type and offset, the feature table collects them, and the Meta_Class points at the table.
 * Subclasses put the same property objects in their own tables, so a change here reaches them too.
 */
#include "CIM_ManagedElement.h"

#include "repository.h"

namespace cimple {

CIMPLE_META_BEGIN

namespace meta {

// The 0 after the type marks a single value rather than an array, and the final nullptr means
// there is no default value. A namespace-scope const is local to its source file unless it was
// declared extern before, so the header must stay included for subclasses to link to this object.
const Meta_Property CIM_ManagedElement_Caption = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ, "Caption"},
    STRING,
    0,
    CIMPLE_OFFSETOF(CIM_ManagedElement, Caption),
    nullptr};

const Meta_Property CIM_ManagedElement_Description = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ, "Description"},
    STRING,
    0,
    CIMPLE_OFFSETOF(CIM_ManagedElement, Description),
    nullptr};

const Meta_Property CIM_ManagedElement_ElementName = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ, "ElementName"},
    STRING,
    0,
    CIMPLE_OFFSETOF(CIM_ManagedElement, ElementName),
    nullptr};

}  // namespace meta

// CIM_ManagedElement
static const Meta_Feature* const CIM_ManagedElement_features[] = {
    &meta::CIM_ManagedElement_Caption,
    &meta::CIM_ManagedElement_Description,
    &meta::CIM_ManagedElement_ElementName,
};
// The first nullptr stands for the superclass, which a root does not have. The 3 must match the
// feature table.
const Meta_Class CIM_ManagedElement::static_meta_class = {CIMPLE_FLAG_CLASS | CIMPLE_FLAG_ABSTRACT,
                                                          "CIM_ManagedElement",
                                                          CIM_ManagedElement_features,
                                                          3,
                                                          sizeof(CIM_ManagedElement),
                                                          nullptr,
                                                          0,
                                                          &meta::repository};

CIMPLE_META_END

}  // namespace cimple
