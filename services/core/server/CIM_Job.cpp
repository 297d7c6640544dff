/*
 * Describes the abstract class CIM_Job, from which CIM_ConcreteJob derives, as constant tables
 * that tie each CIM property to its place in the struct. The 21 properties and one method defined
 * here are shared: subclasses put the same objects in their own feature lists. That works only
 * while a subclass keeps these members at the same offsets. The KillJob method has a separate
 * record class, which the method description points to.
 */
#include "CIM_Job.h"

#include "CIM_LogicalElement.h"
#include "CIM_ManagedElement.h"
#include "CIM_ManagedSystemElement.h"
#include "ClassLayout.h"
#include "repository.h"

namespace cimple {

CIMPLE_META_BEGIN

// Inherited members keep the base's layout, so the base's descriptions
// (and their offsets) serve this class too.
ZARN_SAME_MEMBER(CIM_Job, CIM_LogicalElement, Caption);
ZARN_SAME_MEMBER(CIM_Job, CIM_LogicalElement, Description);
ZARN_SAME_MEMBER(CIM_Job, CIM_LogicalElement, ElementName);
ZARN_SAME_MEMBER(CIM_Job, CIM_LogicalElement, InstallDate);
// Name keeps the base's description in this class; CIM_ConcreteJob is where it gets one of its
// own.
ZARN_SAME_MEMBER(CIM_Job, CIM_LogicalElement, Name);
ZARN_SAME_MEMBER(CIM_Job, CIM_LogicalElement, OperationalStatus);
ZARN_SAME_MEMBER(CIM_Job, CIM_LogicalElement, StatusDescriptions);
ZARN_SAME_MEMBER(CIM_Job, CIM_LogicalElement, Status);
ZARN_SAME_MEMBER(CIM_Job, CIM_LogicalElement, HealthState);

// Must be a uint32, because the description that points to it declares UINT32. With a narrower
// object, a reader would run past its end.
static const uint32 CIM_Job_JobRunTimes_default = 1;

namespace meta {

// The header declares this object extern, which gives it external linkage despite the const, so
// that CIM_ConcreteJob.cpp can list it. The tables marked static further down are used only in
// this file. The inner braces fill the part common to all features, flags and name; the rest
// belongs to properties.
const Meta_Property CIM_Job_JobStatus = {{CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ, "JobStatus"},
                                         STRING,
                                         0,
                                         CIMPLE_OFFSETOF(CIM_Job, JobStatus),
                                         nullptr};

const Meta_Property CIM_Job_TimeSubmitted = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ, "TimeSubmitted"},
    DATETIME,
    0,
    CIMPLE_OFFSETOF(CIM_Job, TimeSubmitted),
    nullptr};

// READ with WRITE marks a value that clients may set, whereas TimeSubmitted and StartTime around
// it are only reported. The flag describes the access; it does not carry out any write.
const Meta_Property CIM_Job_ScheduledStartTime = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ | CIMPLE_FLAG_WRITE, "ScheduledStartTime"},
    DATETIME,
    0,
    CIMPLE_OFFSETOF(CIM_Job, ScheduledStartTime),
    nullptr};

const Meta_Property CIM_Job_StartTime = {{CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ, "StartTime"},
                                         DATETIME,
                                         0,
                                         CIMPLE_OFFSETOF(CIM_Job, StartTime),
                                         nullptr};

// DATETIME serves for lengths of time as well as for points in time, so the type code alone does
// not tell which of the two a property holds.
const Meta_Property CIM_Job_ElapsedTime = {{CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ, "ElapsedTime"},
                                           DATETIME,
                                           0,
                                           CIMPLE_OFFSETOF(CIM_Job, ElapsedTime),
                                           nullptr};

// The only property in this class with a default, which is 1. The others end in a null pointer.
const Meta_Property CIM_Job_JobRunTimes = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ | CIMPLE_FLAG_WRITE, "JobRunTimes"},
    UINT32,
    0,
    CIMPLE_OFFSETOF(CIM_Job, JobRunTimes),
    &CIM_Job_JobRunTimes_default};

// The type code has to follow the member's C++ type, here uint8, because it decides how many bytes
// are read at the offset.
const Meta_Property CIM_Job_RunMonth = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ | CIMPLE_FLAG_WRITE, "RunMonth"},
    UINT8,
    0,
    CIMPLE_OFFSETOF(CIM_Job, RunMonth),
    nullptr};

// Signed, unlike RunMonth. Described as UINT8, a stored -1 would be read as 255.
const Meta_Property CIM_Job_RunDay = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ | CIMPLE_FLAG_WRITE, "RunDay"},
    SINT8,
    0,
    CIMPLE_OFFSETOF(CIM_Job, RunDay),
    nullptr};

// Signed for the same reason as RunDay; the sint8 member and the SINT8 code must change together.
const Meta_Property CIM_Job_RunDayOfWeek = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ | CIMPLE_FLAG_WRITE, "RunDayOfWeek"},
    SINT8,
    0,
    CIMPLE_OFFSETOF(CIM_Job, RunDayOfWeek),
    nullptr};

const Meta_Property CIM_Job_RunStartInterval = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ | CIMPLE_FLAG_WRITE, "RunStartInterval"},
    DATETIME,
    0,
    CIMPLE_OFFSETOF(CIM_Job, RunStartInterval),
    nullptr};

// No default is declared, so a provider that leaves this unset gives the client no hint which kind
// of time is meant.
const Meta_Property CIM_Job_LocalOrUtcTime = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ | CIMPLE_FLAG_WRITE, "LocalOrUtcTime"},
    UINT16,
    0,
    CIMPLE_OFFSETOF(CIM_Job, LocalOrUtcTime),
    nullptr};

const Meta_Property CIM_Job_UntilTime = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ | CIMPLE_FLAG_WRITE, "UntilTime"},
    DATETIME,
    0,
    CIMPLE_OFFSETOF(CIM_Job, UntilTime),
    nullptr};

const Meta_Property CIM_Job_Notify = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ | CIMPLE_FLAG_WRITE, "Notify"},
    STRING,
    0,
    CIMPLE_OFFSETOF(CIM_Job, Notify),
    nullptr};

// Owner can only be read, while Notify just above can also be written.
const Meta_Property CIM_Job_Owner = {{CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ, "Owner"},
                                     STRING,
                                     0,
                                     CIMPLE_OFFSETOF(CIM_Job, Owner),
                                     nullptr};

const Meta_Property CIM_Job_Priority = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ | CIMPLE_FLAG_WRITE, "Priority"},
    UINT32,
    0,
    CIMPLE_OFFSETOF(CIM_Job, Priority),
    nullptr};

// The description holds a type but no range, so nothing in this table keeps the value at or below
// 100.
const Meta_Property CIM_Job_PercentComplete = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ, "PercentComplete"},
    UINT16,
    0,
    CIMPLE_OFFSETOF(CIM_Job, PercentComplete),
    nullptr};

// Without a default, an unset value is not the same as false.
const Meta_Property CIM_Job_DeleteOnCompletion = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ | CIMPLE_FLAG_WRITE, "DeleteOnCompletion"},
    BOOLEAN,
    0,
    CIMPLE_OFFSETOF(CIM_Job, DeleteOnCompletion),
    nullptr};

const Meta_Property CIM_Job_ErrorCode = {{CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ, "ErrorCode"},
                                         UINT16,
                                         0,
                                         CIMPLE_OFFSETOF(CIM_Job, ErrorCode),
                                         nullptr};

const Meta_Property CIM_Job_ErrorDescription = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ, "ErrorDescription"},
    STRING,
    0,
    CIMPLE_OFFSETOF(CIM_Job, ErrorDescription),
    nullptr};

const Meta_Property CIM_Job_RecoveryAction = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ, "RecoveryAction"},
    UINT16,
    0,
    CIMPLE_OFFSETOF(CIM_Job, RecoveryAction),
    nullptr};

// Free text with its own offset and no link to RecoveryAction; the tables do not express that one
// might depend on the other.
const Meta_Property CIM_Job_OtherRecoveryAction = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ, "OtherRecoveryAction"},
    STRING,
    0,
    CIMPLE_OFFSETOF(CIM_Job, OtherRecoveryAction),
    nullptr};

// The description stands for the method in the feature lists of this class and of CIM_ConcreteJob,
// so both share one KillJob record.
const Meta_Method CIM_Job_KillJob = {
    {CIMPLE_FLAG_METHOD, "KillJob"}, &CIM_Job_KillJob_method::static_meta_class, UINT32};

}  // namespace meta

// CIM_Job_KillJob_method
static const Meta_Property CIM_Job_KillJob_method_DeleteOnKill = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_IN, "DeleteOnKill"},
    BOOLEAN,
    0,
    CIMPLE_OFFSETOF(CIM_Job_KillJob_method, DeleteOnKill),
    nullptr};
// Described as a property of the record so that generic code can reach the result by offset, just
// as it reaches DeleteOnKill.
static const Meta_Property CIM_Job_KillJob_method_return_value = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_OUT, "return_value"},
    UINT32,
    0,
    CIMPLE_OFFSETOF(CIM_Job_KillJob_method, return_value),
    nullptr};
// One input and the result, in the order of the record's members.
static const Meta_Feature* const CIM_Job_KillJob_method_features[] = {
    &CIM_Job_KillJob_method_DeleteOnKill,
    &CIM_Job_KillJob_method_return_value,
};
// Flagged METHOD and not CLASS, which tells a call record from a real CIM class. Its count of 2
// matches the list above.
const Meta_Class CIM_Job_KillJob_method::static_meta_class = {CIMPLE_FLAG_METHOD,
                                                              "KillJob",
                                                              CIM_Job_KillJob_method_features,
                                                              2,
                                                              sizeof(CIM_Job_KillJob_method),
                                                              nullptr,
                                                              0,
                                                              &meta::repository};

// CIM_Job
static const Meta_Feature* const CIM_Job_features[] = {
    &meta::CIM_ManagedElement_Caption,
    &meta::CIM_ManagedElement_Description,
    &meta::CIM_ManagedElement_ElementName,
    &meta::CIM_ManagedSystemElement_InstallDate,
    &meta::CIM_ManagedSystemElement_Name,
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
};
// 31 is nine inherited properties, 21 own properties and KillJob; keep it in step with the list.
// The key count is 0 because no property here is a key: CIM_ConcreteJob adds InstanceID for that.
const Meta_Class CIM_Job::static_meta_class = {
    CIMPLE_FLAG_CLASS | CIMPLE_FLAG_ABSTRACT, "CIM_Job", CIM_Job_features, 31, sizeof(CIM_Job),
    &CIM_LogicalElement::static_meta_class,   0,         &meta::repository};

CIMPLE_META_END

}  // namespace cimple
