/*
 * Builds the runtime description of CIM_LogicalElement, a class that adds no feature of its own.
 * The compile-time checks come first and prove that its nine members lie where
 * CIM_ManagedSystemElement keeps them. The feature table can then point at objects defined for the
 * two ancestor classes, and the Meta_Class ties that table to the superclass and the repository.
 */
#include "CIM_LogicalElement.h"

#include "CIM_ManagedElement.h"
#include "CIM_ManagedSystemElement.h"
#include "ClassLayout.h"
#include "repository.h"

namespace cimple {

CIMPLE_META_BEGIN

// Inherited members keep the base's layout, so the base's descriptions
// (and their offsets) serve this class too.
ZARN_SAME_MEMBER(CIM_LogicalElement, CIM_ManagedSystemElement, Caption);
ZARN_SAME_MEMBER(CIM_LogicalElement, CIM_ManagedSystemElement, Description);
ZARN_SAME_MEMBER(CIM_LogicalElement, CIM_ManagedSystemElement, ElementName);
ZARN_SAME_MEMBER(CIM_LogicalElement, CIM_ManagedSystemElement, InstallDate);
ZARN_SAME_MEMBER(CIM_LogicalElement, CIM_ManagedSystemElement, Name);
// Both the offset and the type are compared, so changing the element type of this array in one
// class alone stops the build.
ZARN_SAME_MEMBER(CIM_LogicalElement, CIM_ManagedSystemElement, OperationalStatus);
ZARN_SAME_MEMBER(CIM_LogicalElement, CIM_ManagedSystemElement, StatusDescriptions);
ZARN_SAME_MEMBER(CIM_LogicalElement, CIM_ManagedSystemElement, Status);
ZARN_SAME_MEMBER(CIM_LogicalElement, CIM_ManagedSystemElement, HealthState);

// CIM_LogicalElement
static const Meta_Feature* const CIM_LogicalElement_features[] = {
    &meta::CIM_ManagedElement_Caption,
    &meta::CIM_ManagedElement_Description,
    &meta::CIM_ManagedElement_ElementName,
    &meta::CIM_ManagedSystemElement_InstallDate,
    &meta::CIM_ManagedSystemElement_Name,
    &meta::CIM_ManagedSystemElement_OperationalStatus,
    &meta::CIM_ManagedSystemElement_StatusDescriptions,
    &meta::CIM_ManagedSystemElement_Status,
    &meta::CIM_ManagedSystemElement_HealthState,
};
// The 9 must equal the length of the feature table: three entries from CIM_ManagedElement and six
// from CIM_ManagedSystemElement. The 0 is the number of keys, as none of these properties carries
// the key flag.
const Meta_Class CIM_LogicalElement::static_meta_class = {
    CIMPLE_FLAG_CLASS | CIMPLE_FLAG_ABSTRACT,
    "CIM_LogicalElement",
    CIM_LogicalElement_features,
    9,
    sizeof(CIM_LogicalElement),
    &CIM_ManagedSystemElement::static_meta_class,
    0,
    &meta::repository};

CIMPLE_META_END

}  // namespace cimple
