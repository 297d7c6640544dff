/*
 * Describes CIM_ManagedSystemElement, which adds six properties to the three of
 * CIM_ManagedElement. Static checks first confirm that the inherited members have kept their place
 * and type. New property objects are then defined for the added members, and the feature table
 * lists the inherited objects followed by the new ones. Subclasses reuse these objects, so the
 * offsets taken here must hold for them as well.
 */
#include "CIM_ManagedSystemElement.h"

#include "CIM_ManagedElement.h"
#include "ClassLayout.h"
#include "repository.h"

namespace cimple {

CIMPLE_META_BEGIN

// Inherited members keep the base's layout, so the base's descriptions
// (and their offsets) serve this class too.
ZARN_SAME_MEMBER(CIM_ManagedSystemElement, CIM_ManagedElement, Caption);
// The check compares offsets from the start of the object, so a member inserted ahead of this one
// here but not in the base stops the build.
ZARN_SAME_MEMBER(CIM_ManagedSystemElement, CIM_ManagedElement, Description);
ZARN_SAME_MEMBER(CIM_ManagedSystemElement, CIM_ManagedElement, ElementName);

namespace meta {

// The offset is taken in this class, the first to have the member. A subclass that lists this
// object must keep InstallDate at the same place.
const Meta_Property CIM_ManagedSystemElement_InstallDate = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ, "InstallDate"},
    DATETIME,
    0,
    CIMPLE_OFFSETOF(CIM_ManagedSystemElement, InstallDate),
    nullptr};

const Meta_Property CIM_ManagedSystemElement_Name = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ, "Name"},
    STRING,
    0,
    CIMPLE_OFFSETOF(CIM_ManagedSystemElement, Name),
    nullptr};

// The -1 marks an array without a fixed length, and UINT16 is then the type of one element. It has
// to agree with Property<Array_uint16> in the struct, because the runtime reads the member by this
// description.
const Meta_Property CIM_ManagedSystemElement_OperationalStatus = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ, "OperationalStatus"},
    UINT16,
    -1,
    CIMPLE_OFFSETOF(CIM_ManagedSystemElement, OperationalStatus),
    nullptr};

// Also an array of open length, here with strings as elements.
const Meta_Property CIM_ManagedSystemElement_StatusDescriptions = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ, "StatusDescriptions"},
    STRING,
    -1,
    CIMPLE_OFFSETOF(CIM_ManagedSystemElement, StatusDescriptions),
    nullptr};

const Meta_Property CIM_ManagedSystemElement_Status = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ, "Status"},
    STRING,
    0,
    CIMPLE_OFFSETOF(CIM_ManagedSystemElement, Status),
    nullptr};

const Meta_Property CIM_ManagedSystemElement_HealthState = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ, "HealthState"},
    UINT16,
    0,
    CIMPLE_OFFSETOF(CIM_ManagedSystemElement, HealthState),
    nullptr};

}  // namespace meta

// CIM_ManagedSystemElement
static const Meta_Feature* const CIM_ManagedSystemElement_features[] = {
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
// The 9 is three inherited entries plus six new ones and must grow with the table. No key is
// declared at this level, hence the 0. The abstract flag marks a class that has no instances of
// its own.
const Meta_Class CIM_ManagedSystemElement::static_meta_class = {
    CIMPLE_FLAG_CLASS | CIMPLE_FLAG_ABSTRACT,
    "CIM_ManagedSystemElement",
    CIM_ManagedSystemElement_features,
    9,
    sizeof(CIM_ManagedSystemElement),
    &CIM_ManagedElement::static_meta_class,
    0,
    &meta::repository};

CIMPLE_META_END

}  // namespace cimple
