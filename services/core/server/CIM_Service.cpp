/*
 * Describes CIM_Service and the records of its two methods to the cimple runtime as linked
 * constant tables. Checks against CIM_EnabledLogicalElement come first, since the feature table
 * reuses property objects whose offsets were taken in ancestor classes. The class's own properties
 * and methods follow, then a small description for each method record, and last the table and
 * Meta_Class that join everything. The member counts, key count and flags are written by hand in
 * separate places and have to be changed together.
 */
#include "CIM_Service.h"

#include "CIM_EnabledLogicalElement.h"
#include "CIM_ManagedElement.h"
#include "CIM_ManagedSystemElement.h"
#include "ClassLayout.h"
#include "repository.h"

namespace cimple {

CIMPLE_META_BEGIN

// Inherited members keep the base's layout, so the base's descriptions
// (and their offsets) serve this class too.
ZARN_SAME_MEMBER(CIM_Service, CIM_EnabledLogicalElement, Caption);
ZARN_SAME_MEMBER(CIM_Service, CIM_EnabledLogicalElement, Description);
ZARN_SAME_MEMBER(CIM_Service, CIM_EnabledLogicalElement, ElementName);
ZARN_SAME_MEMBER(CIM_Service, CIM_EnabledLogicalElement, InstallDate);
// Name is checked although this class describes it anew: code that handles the object through the
// base's description still looks for it at the base's offset.
ZARN_SAME_MEMBER(CIM_Service, CIM_EnabledLogicalElement, Name);
ZARN_SAME_MEMBER(CIM_Service, CIM_EnabledLogicalElement, OperationalStatus);
ZARN_SAME_MEMBER(CIM_Service, CIM_EnabledLogicalElement, StatusDescriptions);
ZARN_SAME_MEMBER(CIM_Service, CIM_EnabledLogicalElement, Status);
ZARN_SAME_MEMBER(CIM_Service, CIM_EnabledLogicalElement, HealthState);
// From here on the checks cover the members that follow the nine of CIM_ManagedSystemElement.
ZARN_SAME_MEMBER(CIM_Service, CIM_EnabledLogicalElement, EnabledState);
ZARN_SAME_MEMBER(CIM_Service, CIM_EnabledLogicalElement, OtherEnabledState);
ZARN_SAME_MEMBER(CIM_Service, CIM_EnabledLogicalElement, RequestedState);
ZARN_SAME_MEMBER(CIM_Service, CIM_EnabledLogicalElement, EnabledDefault);
// This is the last inherited member. Those that follow it in the struct have no counterpart in the
// base and need no check here.
ZARN_SAME_MEMBER(CIM_Service, CIM_EnabledLogicalElement, TimeOfLastStateChange);

namespace meta {

// The base's description of Name has no key flag, so the class needs its own object to make Name a
// key. This object takes the place of the inherited one in the feature table below.
const Meta_Property CIM_Service_Name = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_KEY | CIMPLE_FLAG_READ, "Name"},
    STRING,
    0,
    CIMPLE_OFFSETOF(CIM_Service, Name),
    nullptr};

// The second of four keys. Together with SystemName, CreationClassName and Name it identifies an
// instance, so an object path for a service needs all four.
const Meta_Property CIM_Service_SystemCreationClassName = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_KEY | CIMPLE_FLAG_READ, "SystemCreationClassName"},
    STRING,
    0,
    CIMPLE_OFFSETOF(CIM_Service, SystemCreationClassName),
    nullptr};

const Meta_Property CIM_Service_SystemName = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_KEY | CIMPLE_FLAG_READ, "SystemName"},
    STRING,
    0,
    CIMPLE_OFFSETOF(CIM_Service, SystemName),
    nullptr};

const Meta_Property CIM_Service_CreationClassName = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_KEY | CIMPLE_FLAG_READ, "CreationClassName"},
    STRING,
    0,
    CIMPLE_OFFSETOF(CIM_Service, CreationClassName),
    nullptr};

// This property and PrimaryOwnerContact carry the write flag besides the read flag; the other
// properties defined here are read-only by their flags.
const Meta_Property CIM_Service_PrimaryOwnerName = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ | CIMPLE_FLAG_WRITE, "PrimaryOwnerName"},
    STRING,
    0,
    CIMPLE_OFFSETOF(CIM_Service, PrimaryOwnerName),
    nullptr};

const Meta_Property CIM_Service_PrimaryOwnerContact = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ | CIMPLE_FLAG_WRITE, "PrimaryOwnerContact"},
    STRING,
    0,
    CIMPLE_OFFSETOF(CIM_Service, PrimaryOwnerContact),
    nullptr};

const Meta_Property CIM_Service_StartMode = {{CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ, "StartMode"},
                                             STRING,
                                             0,
                                             CIMPLE_OFFSETOF(CIM_Service, StartMode),
                                             nullptr};

// BOOLEAN must match the Property<boolean> member, as the type tag tells the runtime how to read
// the bytes at the offset.
const Meta_Property CIM_Service_Started = {{CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ, "Started"},
                                           BOOLEAN,
                                           0,
                                           CIMPLE_OFFSETOF(CIM_Service, Started),
                                           nullptr};

// Refers to the record's Meta_Class by address, which is why that class may be defined further
// down. UINT32 is the return type and must agree with the record's return_value.
const Meta_Method CIM_Service_StartService = {{CIMPLE_FLAG_METHOD, "StartService"},
                                              &CIM_Service_StartService_method::static_meta_class,
                                              UINT32};

const Meta_Method CIM_Service_StopService = {{CIMPLE_FLAG_METHOD, "StopService"},
                                             &CIM_Service_StopService_method::static_meta_class,
                                             UINT32};

}  // namespace meta

// CIM_Service_StartService_method
static const Meta_Property CIM_Service_StartService_method_return_value = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_OUT, "return_value"},
    UINT32,
    0,
    CIMPLE_OFFSETOF(CIM_Service_StartService_method, return_value),
    nullptr};
// The result is listed as an ordinary feature with the out flag. The method takes no parameters,
// so it is the sole entry.
static const Meta_Feature* const CIM_Service_StartService_method_features[] = {
    &CIM_Service_StartService_method_return_value,
};
// A method record is described by a Meta_Class too, but flagged as a method and without superclass
// or keys. Its name is the plain CIM method name, not that of the C++ struct, and it matches the
// name in the Meta_Method above.
const Meta_Class CIM_Service_StartService_method::static_meta_class = {
    CIMPLE_FLAG_METHOD,
    "StartService",
    CIM_Service_StartService_method_features,
    1,
    sizeof(CIM_Service_StartService_method),
    nullptr,
    0,
    &meta::repository};

// CIM_Service_StopService_method
static const Meta_Property CIM_Service_StopService_method_return_value = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_OUT, "return_value"},
    UINT32,
    0,
    CIMPLE_OFFSETOF(CIM_Service_StopService_method, return_value),
    nullptr};
// A parameter added to StopService would need a member in the record, a property object, an entry
// here and a higher count below.
static const Meta_Feature* const CIM_Service_StopService_method_features[] = {
    &CIM_Service_StopService_method_return_value,
};
// The size lets the runtime allocate a record knowing nothing but this description, so it must be
// taken from this struct and not from the similar StartService record.
const Meta_Class CIM_Service_StopService_method::static_meta_class = {
    CIMPLE_FLAG_METHOD,
    "StopService",
    CIM_Service_StopService_method_features,
    1,
    sizeof(CIM_Service_StopService_method),
    nullptr,
    0,
    &meta::repository};

// CIM_Service
static const Meta_Feature* const CIM_Service_features[] = {
    &meta::CIM_ManagedElement_Caption,
    &meta::CIM_ManagedElement_Description,
    &meta::CIM_ManagedElement_ElementName,
    &meta::CIM_ManagedSystemElement_InstallDate,
    &meta::CIM_Service_Name,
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
    &meta::CIM_Service_SystemCreationClassName,
    &meta::CIM_Service_SystemName,
    &meta::CIM_Service_CreationClassName,
    &meta::CIM_Service_PrimaryOwnerName,
    &meta::CIM_Service_PrimaryOwnerContact,
    &meta::CIM_Service_StartMode,
    &meta::CIM_Service_Started,
    &meta::CIM_Service_StartService,
    &meta::CIM_Service_StopService,
};
// The 24 counts properties and methods together: 21 properties, the inherited RequestStateChange,
// and the two methods defined here. The 4 is the number of entries with the key flag: Name,
// SystemCreationClassName, SystemName and CreationClassName. A number that is too low hides
// features or keys from code that walks the table, and one that is too high makes it read past the
// end.
const Meta_Class CIM_Service::static_meta_class = {CIMPLE_FLAG_CLASS | CIMPLE_FLAG_ABSTRACT,
                                                   "CIM_Service",
                                                   CIM_Service_features,
                                                   24,
                                                   sizeof(CIM_Service),
                                                   &CIM_EnabledLogicalElement::static_meta_class,
                                                   4,
                                                   &meta::repository};

CIMPLE_META_END

}  // namespace cimple
