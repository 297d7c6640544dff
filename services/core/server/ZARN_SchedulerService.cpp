/*
 * Builds the class description through which cimple handles ZARN_SchedulerService instances at run
 * time: name, size, superclass, properties and methods. The properties borrow their descriptions
 * from the CIM base classes, which works only while the struct lays out its members as CIM_Service
 * does. StartService and StopService are described afresh but keep the base's record types, and
 * the dispatcher in module.cpp casts incoming records to those same types. The table at the end
 * ties the lists together by pointer and by hand-written counts.
 */
#include "ZARN_SchedulerService.h"

#include "CIM_EnabledLogicalElement.h"
#include "CIM_ManagedElement.h"
#include "CIM_ManagedSystemElement.h"
#include "CIM_Service.h"
#include "ClassLayout.h"
#include "repository.h"

namespace cimple {

CIMPLE_META_BEGIN

// Inherited members keep the base's layout, so the base's descriptions
// (and their offsets) serve this class too.
ZARN_SAME_MEMBER(ZARN_SchedulerService, CIM_Service, Caption);
ZARN_SAME_MEMBER(ZARN_SchedulerService, CIM_Service, Description);
ZARN_SAME_MEMBER(ZARN_SchedulerService, CIM_Service, ElementName);
ZARN_SAME_MEMBER(ZARN_SchedulerService, CIM_Service, InstallDate);
ZARN_SAME_MEMBER(ZARN_SchedulerService, CIM_Service, Name);
ZARN_SAME_MEMBER(ZARN_SchedulerService, CIM_Service, OperationalStatus);
ZARN_SAME_MEMBER(ZARN_SchedulerService, CIM_Service, StatusDescriptions);
ZARN_SAME_MEMBER(ZARN_SchedulerService, CIM_Service, Status);
ZARN_SAME_MEMBER(ZARN_SchedulerService, CIM_Service, HealthState);
ZARN_SAME_MEMBER(ZARN_SchedulerService, CIM_Service, EnabledState);
ZARN_SAME_MEMBER(ZARN_SchedulerService, CIM_Service, OtherEnabledState);
ZARN_SAME_MEMBER(ZARN_SchedulerService, CIM_Service, RequestedState);
ZARN_SAME_MEMBER(ZARN_SchedulerService, CIM_Service, EnabledDefault);
ZARN_SAME_MEMBER(ZARN_SchedulerService, CIM_Service, TimeOfLastStateChange);
ZARN_SAME_MEMBER(ZARN_SchedulerService, CIM_Service, SystemCreationClassName);
ZARN_SAME_MEMBER(ZARN_SchedulerService, CIM_Service, SystemName);
ZARN_SAME_MEMBER(ZARN_SchedulerService, CIM_Service, CreationClassName);
ZARN_SAME_MEMBER(ZARN_SchedulerService, CIM_Service, PrimaryOwnerName);
ZARN_SAME_MEMBER(ZARN_SchedulerService, CIM_Service, PrimaryOwnerContact);
ZARN_SAME_MEMBER(ZARN_SchedulerService, CIM_Service, StartMode);
// Started is the last of the 21 properties. A property added to the struct needs its line here and
// its entry in the features list below.
ZARN_SAME_MEMBER(ZARN_SchedulerService, CIM_Service, Started);

// The service's start and stop are the base's methods, described again only
// to say what they return. Both answer 0 once the scheduler has been asked;
// Started then tells whether it runs.
static const Meta_Return_Value ZARN_SchedulerService_StartService_returns[] = {
    {0, "Start requested; Started tells whether the scheduler runs"},
};
// The record type must stay CIM_Service_StartService_method, since module.cpp casts the incoming
// record to it without a check. The closing 1 counts the entries of the returns table above and
// has to grow with it.
static const Meta_Method ZARN_SchedulerService_StartService = {
    {CIMPLE_FLAG_METHOD, "StartService"},
    &CIM_Service_StartService_method::static_meta_class,
    UINT32,
    ZARN_SchedulerService_StartService_returns,
    1};

static const Meta_Return_Value ZARN_SchedulerService_StopService_returns[] = {
    {0, "Stop requested; Started tells whether the scheduler runs"},
};
// module.cpp picks the method by the name in the record's own meta class, so the string given here
// does not decide where a call goes.
static const Meta_Method ZARN_SchedulerService_StopService = {
    {CIMPLE_FLAG_METHOD, "StopService"},
    &CIM_Service_StopService_method::static_meta_class,
    UINT32,
    ZARN_SchedulerService_StopService_returns,
    1};

// ZARN_SchedulerService
static const Meta_Feature* const ZARN_SchedulerService_features[] = {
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
    &ZARN_SchedulerService_StartService,
    &ZARN_SchedulerService_StopService,
};
// The 24 must equal the length of the features list: 21 properties plus RequestStateChange,
// StartService and StopService. Too high a count would let readers run past the end of the array,
// too low a one would hide the last features. The link to CIM_Service exists only through the
// superclass pointer here, as the C++ struct derives from Instance alone.
const Meta_Class ZARN_SchedulerService::static_meta_class = {CIMPLE_FLAG_CLASS,
                                                             "ZARN_SchedulerService",
                                                             ZARN_SchedulerService_features,
                                                             24,
                                                             sizeof(ZARN_SchedulerService),
                                                             &CIM_Service::static_meta_class,
                                                             4,
                                                             &meta::repository};

CIMPLE_META_END

}  // namespace cimple
