/*
 * Builds the constant description tables through which generic code can read, write and print a
 * CIM_ConcreteJob without knowing its C++ type. Each property description ties a CIM name, flags
 * and a type code to a byte offset in the struct, and the class description gathers them in one
 * feature list. Inherited entries point to the objects defined for the base classes, while the
 * entries defined here are new or override a base entry. The RequestStateChange method has a
 * record class of its own, described in the same way.
 */
#include "CIM_ConcreteJob.h"

#include "CIM_Job.h"
#include "CIM_ManagedElement.h"
#include "CIM_ManagedSystemElement.h"
#include "ClassLayout.h"
#include "repository.h"

namespace cimple {

CIMPLE_META_BEGIN

// Inherited members keep the base's layout, so the base's descriptions
// (and their offsets) serve this class too.
ZARN_SAME_MEMBER(CIM_ConcreteJob, CIM_Job, Caption);
ZARN_SAME_MEMBER(CIM_ConcreteJob, CIM_Job, Description);
ZARN_SAME_MEMBER(CIM_ConcreteJob, CIM_Job, ElementName);
ZARN_SAME_MEMBER(CIM_ConcreteJob, CIM_Job, InstallDate);
ZARN_SAME_MEMBER(CIM_ConcreteJob, CIM_Job, Name);
// Name is paired with the base as well, although its description is overridden below: the override
// changes the flags used for this class, not the place where the value is stored.
ZARN_SAME_MEMBER(CIM_ConcreteJob, CIM_Job, OperationalStatus);
ZARN_SAME_MEMBER(CIM_ConcreteJob, CIM_Job, StatusDescriptions);
ZARN_SAME_MEMBER(CIM_ConcreteJob, CIM_Job, Status);
ZARN_SAME_MEMBER(CIM_ConcreteJob, CIM_Job, HealthState);
// CIM_Job introduces the members from here on. The nine above reach it from its own bases, and
// CIM_Job.cpp pairs them with CIM_LogicalElement in turn.
ZARN_SAME_MEMBER(CIM_ConcreteJob, CIM_Job, JobStatus);
ZARN_SAME_MEMBER(CIM_ConcreteJob, CIM_Job, TimeSubmitted);
ZARN_SAME_MEMBER(CIM_ConcreteJob, CIM_Job, ScheduledStartTime);
ZARN_SAME_MEMBER(CIM_ConcreteJob, CIM_Job, StartTime);
ZARN_SAME_MEMBER(CIM_ConcreteJob, CIM_Job, ElapsedTime);
ZARN_SAME_MEMBER(CIM_ConcreteJob, CIM_Job, JobRunTimes);
ZARN_SAME_MEMBER(CIM_ConcreteJob, CIM_Job, RunMonth);
ZARN_SAME_MEMBER(CIM_ConcreteJob, CIM_Job, RunDay);
ZARN_SAME_MEMBER(CIM_ConcreteJob, CIM_Job, RunDayOfWeek);
ZARN_SAME_MEMBER(CIM_ConcreteJob, CIM_Job, RunStartInterval);
ZARN_SAME_MEMBER(CIM_ConcreteJob, CIM_Job, LocalOrUtcTime);
ZARN_SAME_MEMBER(CIM_ConcreteJob, CIM_Job, UntilTime);
ZARN_SAME_MEMBER(CIM_ConcreteJob, CIM_Job, Notify);
ZARN_SAME_MEMBER(CIM_ConcreteJob, CIM_Job, Owner);
ZARN_SAME_MEMBER(CIM_ConcreteJob, CIM_Job, Priority);
ZARN_SAME_MEMBER(CIM_ConcreteJob, CIM_Job, PercentComplete);
ZARN_SAME_MEMBER(CIM_ConcreteJob, CIM_Job, DeleteOnCompletion);
ZARN_SAME_MEMBER(CIM_ConcreteJob, CIM_Job, ErrorCode);
ZARN_SAME_MEMBER(CIM_ConcreteJob, CIM_Job, ErrorDescription);
ZARN_SAME_MEMBER(CIM_ConcreteJob, CIM_Job, RecoveryAction);
// The list ends with the last inherited property. KillJob is inherited too but needs no entry,
// because a method takes up no storage in the instance.
ZARN_SAME_MEMBER(CIM_ConcreteJob, CIM_Job, OtherRecoveryAction);

// A CIM interval, written as eight digits of days, then hours, minutes and seconds: 00000000 00 05
// 00 is five minutes. The ":000" ending marks it as an interval and not a point in time. Unlike
// numeric defaults, a datetime default is kept as text.
static const char CIM_ConcreteJob_TimeBeforeRemoval_default[] = "00000000000500.000000:000";

namespace meta {

// This object takes the place of CIM_ManagedSystemElement_Name in the feature list below, and
// carries the REQUIRED flag. Because it is a different object from the base's, the MOF writer
// treats Name as an override and declares it again for this class.
const Meta_Property CIM_ConcreteJob_Name = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ | CIMPLE_FLAG_REQUIRED, "Name"},
    STRING,
    0,
    CIMPLE_OFFSETOF(CIM_ConcreteJob, Name),
    nullptr};

// The only feature in this class with the KEY flag, so it alone identifies an instance. The key
// count in the class description must agree with it.
const Meta_Property CIM_ConcreteJob_InstanceID = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_KEY | CIMPLE_FLAG_READ, "InstanceID"},
    STRING,
    0,
    CIMPLE_OFFSETOF(CIM_ConcreteJob, InstanceID),
    nullptr};

const Meta_Property CIM_ConcreteJob_JobState = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ, "JobState"},
    UINT16,
    0,
    CIMPLE_OFFSETOF(CIM_ConcreteJob, JobState),
    nullptr};

// CIM_EnabledLogicalElement has a property of the same name with its own description. The two are
// not interchangeable, since each holds an offset into its own struct.
const Meta_Property CIM_ConcreteJob_TimeOfLastStateChange = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ, "TimeOfLastStateChange"},
    DATETIME,
    0,
    CIMPLE_OFFSETOF(CIM_ConcreteJob, TimeOfLastStateChange),
    nullptr};

// The parameters are not listed here but in the record class this points to. UINT32 is the return
// type and has to match the type of return_value in that record.
const Meta_Method CIM_ConcreteJob_RequestStateChange = {
    {CIMPLE_FLAG_METHOD, "RequestStateChange"},
    &CIM_ConcreteJob_RequestStateChange_method::static_meta_class,
    UINT32};

// The one property declared here that clients may write, and the only one with a default.
const Meta_Property CIM_ConcreteJob_TimeBeforeRemoval = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ | CIMPLE_FLAG_WRITE | CIMPLE_FLAG_REQUIRED,
     "TimeBeforeRemoval"},
    DATETIME,
    0,
    CIMPLE_OFFSETOF(CIM_ConcreteJob, TimeBeforeRemoval),
    CIM_ConcreteJob_TimeBeforeRemoval_default};

}  // namespace meta

// CIM_ConcreteJob_RequestStateChange_method
static const Meta_Property CIM_ConcreteJob_RequestStateChange_method_RequestedState = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_IN, "RequestedState"},
    UINT16,
    0,
    CIMPLE_OFFSETOF(CIM_ConcreteJob_RequestStateChange_method, RequestedState),
    nullptr};
static const Meta_Property CIM_ConcreteJob_RequestStateChange_method_TimeoutPeriod = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_IN, "TimeoutPeriod"},
    DATETIME,
    0,
    CIMPLE_OFFSETOF(CIM_ConcreteJob_RequestStateChange_method, TimeoutPeriod),
    nullptr};
// The result travels in the record as an OUT feature beside the parameters, so one record carries
// both the call and its answer.
static const Meta_Property CIM_ConcreteJob_RequestStateChange_method_return_value = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_OUT, "return_value"},
    UINT32,
    0,
    CIMPLE_OFFSETOF(CIM_ConcreteJob_RequestStateChange_method, return_value),
    nullptr};
// The order follows the members of the record struct. Property descriptions convert to
// Meta_Feature pointers, so one list can mix properties, references and methods.
static const Meta_Feature* const CIM_ConcreteJob_RequestStateChange_method_features[] = {
    &CIM_ConcreteJob_RequestStateChange_method_RequestedState,
    &CIM_ConcreteJob_RequestStateChange_method_TimeoutPeriod,
    &CIM_ConcreteJob_RequestStateChange_method_return_value,
};
// The name is the bare CIM method name, without the class prefix of the C++ struct. A record has
// no superclass and no keys, hence the null pointer and the 0.
const Meta_Class CIM_ConcreteJob_RequestStateChange_method::static_meta_class = {
    CIMPLE_FLAG_METHOD,
    "RequestStateChange",
    CIM_ConcreteJob_RequestStateChange_method_features,
    3,
    sizeof(CIM_ConcreteJob_RequestStateChange_method),
    nullptr,
    0,
    &meta::repository};

// CIM_ConcreteJob
static const Meta_Feature* const CIM_ConcreteJob_features[] = {
    &meta::CIM_ManagedElement_Caption,
    &meta::CIM_ManagedElement_Description,
    &meta::CIM_ManagedElement_ElementName,
    &meta::CIM_ManagedSystemElement_InstallDate,
    &meta::CIM_ConcreteJob_Name,
    &meta::CIM_ManagedSystemElement_OperationalStatus,
    &meta::CIM_ManagedSystemElement_StatusDescriptions,
    &meta::CIM_ManagedSystemElement_Status,
    &meta::CIM_ManagedSystemElement_HealthState,
    &meta::CIM_Job_JobStatus,
    &meta::CIM_Job_TimeSubmitted,
    &meta::CIM_Job_ScheduledStartTime,
    &meta::CIM_Job_StartTime,
    &meta::CIM_Job_ElapsedTime,
    &meta::CIM_Job_JobRunTimes,
    &meta::CIM_Job_RunMonth,
    &meta::CIM_Job_RunDay,
    &meta::CIM_Job_RunDayOfWeek,
    &meta::CIM_Job_RunStartInterval,
    &meta::CIM_Job_LocalOrUtcTime,
    &meta::CIM_Job_UntilTime,
    &meta::CIM_Job_Notify,
    &meta::CIM_Job_Owner,
    &meta::CIM_Job_Priority,
    &meta::CIM_Job_PercentComplete,
    &meta::CIM_Job_DeleteOnCompletion,
    &meta::CIM_Job_ErrorCode,
    &meta::CIM_Job_ErrorDescription,
    &meta::CIM_Job_RecoveryAction,
    &meta::CIM_Job_OtherRecoveryAction,
    &meta::CIM_Job_KillJob,
    &meta::CIM_ConcreteJob_InstanceID,
    &meta::CIM_ConcreteJob_JobState,
    &meta::CIM_ConcreteJob_TimeOfLastStateChange,
    &meta::CIM_ConcreteJob_RequestStateChange,
    &meta::CIM_ConcreteJob_TimeBeforeRemoval,
};
// 36 is the length of the list above: 34 properties and 2 methods. It is a literal, so adding a
// feature means changing it too, or the last entry would go unseen. The 1 after the superclass
// counts the keys, here InstanceID. There is no ABSTRACT flag, unlike in CIM_Job.
const Meta_Class CIM_ConcreteJob::static_meta_class = {CIMPLE_FLAG_CLASS,
                                                       "CIM_ConcreteJob",
                                                       CIM_ConcreteJob_features,
                                                       36,
                                                       sizeof(CIM_ConcreteJob),
                                                       &CIM_Job::static_meta_class,
                                                       1,
                                                       &meta::repository};

CIMPLE_META_END

}  // namespace cimple
