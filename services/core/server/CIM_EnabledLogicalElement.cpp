/*
 * Describes CIM_EnabledLogicalElement and the record of its RequestStateChange method as constant
 * tables of names, flags, types and offsets. The defaults come first, then the features the class
 * declares, then the method record, and last the class description that lists inherited and own
 * features together. The tables refer to one another by address alone, so they do not depend on
 * the order in which source files are initialised.
 */
#include "CIM_EnabledLogicalElement.h"

#include "CIM_LogicalElement.h"
#include "CIM_ManagedElement.h"
#include "CIM_ManagedSystemElement.h"
#include "ClassLayout.h"
#include "repository.h"

namespace cimple {

CIMPLE_META_BEGIN

// Inherited members keep the base's layout, so the base's descriptions
// (and their offsets) serve this class too.
ZARN_SAME_MEMBER(CIM_EnabledLogicalElement, CIM_LogicalElement, Caption);
// Reordering, removing or retyping one of these nine members in either struct breaks the match on
// which the shared descriptions rely.
ZARN_SAME_MEMBER(CIM_EnabledLogicalElement, CIM_LogicalElement, Description);
ZARN_SAME_MEMBER(CIM_EnabledLogicalElement, CIM_LogicalElement, ElementName);
ZARN_SAME_MEMBER(CIM_EnabledLogicalElement, CIM_LogicalElement, InstallDate);
ZARN_SAME_MEMBER(CIM_EnabledLogicalElement, CIM_LogicalElement, Name);
ZARN_SAME_MEMBER(CIM_EnabledLogicalElement, CIM_LogicalElement, OperationalStatus);
ZARN_SAME_MEMBER(CIM_EnabledLogicalElement, CIM_LogicalElement, StatusDescriptions);
ZARN_SAME_MEMBER(CIM_EnabledLogicalElement, CIM_LogicalElement, Status);
ZARN_SAME_MEMBER(CIM_EnabledLogicalElement, CIM_LogicalElement, HealthState);

// The defaults are named objects because a description stores a pointer to its default, not the
// value. Their C++ type must fit the type code beside that pointer: a UINT16 property needs a
// uint16 here, since a reader goes by the code.
static const uint16 CIM_EnabledLogicalElement_EnabledState_default = 5;

static const uint16 CIM_EnabledLogicalElement_RequestedState_default = 12;

static const uint16 CIM_EnabledLogicalElement_EnabledDefault_default = 2;

namespace meta {

const Meta_Property CIM_EnabledLogicalElement_EnabledState = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ, "EnabledState"},
    UINT16,
    0,
    CIMPLE_OFFSETOF(CIM_EnabledLogicalElement, EnabledState),
    &CIM_EnabledLogicalElement_EnabledState_default};

// The null pointer means that no default is declared, which is different from a default of empty
// text.
const Meta_Property CIM_EnabledLogicalElement_OtherEnabledState = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ, "OtherEnabledState"},
    STRING,
    0,
    CIMPLE_OFFSETOF(CIM_EnabledLogicalElement, OtherEnabledState),
    nullptr};

// Read-only as a property: a client asks for a new state through the RequestStateChange method,
// whose RequestedState parameter has a separate description below.
const Meta_Property CIM_EnabledLogicalElement_RequestedState = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ, "RequestedState"},
    UINT16,
    0,
    CIMPLE_OFFSETOF(CIM_EnabledLogicalElement, RequestedState),
    &CIM_EnabledLogicalElement_RequestedState_default};

// The only property declared by this class that carries the WRITE flag.
const Meta_Property CIM_EnabledLogicalElement_EnabledDefault = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ | CIMPLE_FLAG_WRITE, "EnabledDefault"},
    UINT16,
    0,
    CIMPLE_OFFSETOF(CIM_EnabledLogicalElement, EnabledDefault),
    &CIM_EnabledLogicalElement_EnabledDefault_default};

const Meta_Property CIM_EnabledLogicalElement_TimeOfLastStateChange = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ, "TimeOfLastStateChange"},
    DATETIME,
    0,
    CIMPLE_OFFSETOF(CIM_EnabledLogicalElement, TimeOfLastStateChange),
    nullptr};

// The method shares its CIM name with the one in CIM_ConcreteJob but has a different signature,
// with an added Job output. The class prefix in the C++ names keeps the two records apart.
const Meta_Method CIM_EnabledLogicalElement_RequestStateChange = {
    {CIMPLE_FLAG_METHOD, "RequestStateChange"},
    &CIM_EnabledLogicalElement_RequestStateChange_method::static_meta_class,
    UINT32};

}  // namespace meta

// CIM_EnabledLogicalElement_RequestStateChange_method
static const Meta_Property CIM_EnabledLogicalElement_RequestStateChange_method_RequestedState = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_IN, "RequestedState"},
    UINT16,
    0,
    CIMPLE_OFFSETOF(CIM_EnabledLogicalElement_RequestStateChange_method, RequestedState),
    nullptr};
// A reference names the class it points to where a property has a type code, and it has no
// default. OUT means the method fills it in, so a caller finds the job here after the call.
static const Meta_Reference CIM_EnabledLogicalElement_RequestStateChange_method_Job = {
    {CIMPLE_FLAG_REFERENCE | CIMPLE_FLAG_OUT, "Job"},
    &CIM_ConcreteJob::static_meta_class,
    CIMPLE_OFFSETOF(CIM_EnabledLogicalElement_RequestStateChange_method, Job)};
static const Meta_Property CIM_EnabledLogicalElement_RequestStateChange_method_TimeoutPeriod = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_IN, "TimeoutPeriod"},
    DATETIME,
    0,
    CIMPLE_OFFSETOF(CIM_EnabledLogicalElement_RequestStateChange_method, TimeoutPeriod),
    nullptr};
// Has the same type as the UINT32 given in the method description above; change both together.
static const Meta_Property CIM_EnabledLogicalElement_RequestStateChange_method_return_value = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_OUT, "return_value"},
    UINT32,
    0,
    CIMPLE_OFFSETOF(CIM_EnabledLogicalElement_RequestStateChange_method, return_value),
    nullptr};
// The entries follow the CIM parameter order, with Job between the two inputs, and the return
// value comes last.
static const Meta_Feature* const CIM_EnabledLogicalElement_RequestStateChange_method_features[] = {
    &CIM_EnabledLogicalElement_RequestStateChange_method_RequestedState,
    &CIM_EnabledLogicalElement_RequestStateChange_method_Job,
    &CIM_EnabledLogicalElement_RequestStateChange_method_TimeoutPeriod,
    &CIM_EnabledLogicalElement_RequestStateChange_method_return_value,
};
// The count 4 covers three parameters and the return value.
const Meta_Class CIM_EnabledLogicalElement_RequestStateChange_method::static_meta_class = {
    CIMPLE_FLAG_METHOD,
    "RequestStateChange",
    CIM_EnabledLogicalElement_RequestStateChange_method_features,
    4,
    sizeof(CIM_EnabledLogicalElement_RequestStateChange_method),
    nullptr,
    0,
    &meta::repository};

// CIM_EnabledLogicalElement
static const Meta_Feature* const CIM_EnabledLogicalElement_features[] = {
    &meta::CIM_ManagedElement_Caption,
    &meta::CIM_ManagedElement_Description,
    &meta::CIM_ManagedElement_ElementName,
    &meta::CIM_ManagedSystemElement_InstallDate,
    &meta::CIM_ManagedSystemElement_Name,
    &meta::CIM_ManagedSystemElement_OperationalStatus,
    &meta::CIM_ManagedSystemElement_StatusDescriptions,
    &meta::CIM_ManagedSystemElement_Status,
    &meta::CIM_ManagedSystemElement_HealthState,
    &meta::CIM_EnabledLogicalElement_EnabledState,
    &meta::CIM_EnabledLogicalElement_OtherEnabledState,
    &meta::CIM_EnabledLogicalElement_RequestedState,
    &meta::CIM_EnabledLogicalElement_EnabledDefault,
    &meta::CIM_EnabledLogicalElement_TimeOfLastStateChange,
    &meta::CIM_EnabledLogicalElement_RequestStateChange,
};
// 15 is nine inherited properties, five own properties and one method. The superclass is
// CIM_LogicalElement, yet the inherited entries bear the names of the classes further up that
// first declared them. The class is abstract and has no key, so a concrete subclass has to supply
// one.
const Meta_Class CIM_EnabledLogicalElement::static_meta_class = {
    CIMPLE_FLAG_CLASS | CIMPLE_FLAG_ABSTRACT,
    "CIM_EnabledLogicalElement",
    CIM_EnabledLogicalElement_features,
    15,
    sizeof(CIM_EnabledLogicalElement),
    &CIM_LogicalElement::static_meta_class,
    0,
    &meta::repository};

// Closes the region opened above the first table; descriptions that use CIMPLE_OFFSETOF belong
// inside it.
CIMPLE_META_END

}  // namespace cimple
