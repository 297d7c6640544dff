#include "ZARN_ScheduledJob.h"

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
ZARN_SAME_MEMBER(ZARN_ScheduledJob, CIM_ConcreteJob, Caption);
// One line for each of the 34 inherited properties in the feature table at the end. The inherited
// methods KillJob and RequestStateChange are missing here because a method has no offset in the
// instance. A property added to the table from a base needs its line here as well.
ZARN_SAME_MEMBER(ZARN_ScheduledJob, CIM_ConcreteJob, Description);
ZARN_SAME_MEMBER(ZARN_ScheduledJob, CIM_ConcreteJob, ElementName);
ZARN_SAME_MEMBER(ZARN_ScheduledJob, CIM_ConcreteJob, InstallDate);
// The feature table takes this description from CIM_ConcreteJob, whereas InstallDate, Status and
// the other neighbours come from CIM_ManagedSystemElement.
ZARN_SAME_MEMBER(ZARN_ScheduledJob, CIM_ConcreteJob, Name);
ZARN_SAME_MEMBER(ZARN_ScheduledJob, CIM_ConcreteJob, OperationalStatus);
ZARN_SAME_MEMBER(ZARN_ScheduledJob, CIM_ConcreteJob, StatusDescriptions);
ZARN_SAME_MEMBER(ZARN_ScheduledJob, CIM_ConcreteJob, Status);
ZARN_SAME_MEMBER(ZARN_ScheduledJob, CIM_ConcreteJob, HealthState);
// From here to OtherRecoveryAction the feature table uses the descriptions of CIM_Job, so their
// offsets were computed further up the hierarchy than the class compared here.
ZARN_SAME_MEMBER(ZARN_ScheduledJob, CIM_ConcreteJob, JobStatus);
ZARN_SAME_MEMBER(ZARN_ScheduledJob, CIM_ConcreteJob, TimeSubmitted);
ZARN_SAME_MEMBER(ZARN_ScheduledJob, CIM_ConcreteJob, ScheduledStartTime);
ZARN_SAME_MEMBER(ZARN_ScheduledJob, CIM_ConcreteJob, StartTime);
ZARN_SAME_MEMBER(ZARN_ScheduledJob, CIM_ConcreteJob, ElapsedTime);
ZARN_SAME_MEMBER(ZARN_ScheduledJob, CIM_ConcreteJob, JobRunTimes);
ZARN_SAME_MEMBER(ZARN_ScheduledJob, CIM_ConcreteJob, RunMonth);
ZARN_SAME_MEMBER(ZARN_ScheduledJob, CIM_ConcreteJob, RunDay);
ZARN_SAME_MEMBER(ZARN_ScheduledJob, CIM_ConcreteJob, RunDayOfWeek);
ZARN_SAME_MEMBER(ZARN_ScheduledJob, CIM_ConcreteJob, RunStartInterval);
ZARN_SAME_MEMBER(ZARN_ScheduledJob, CIM_ConcreteJob, LocalOrUtcTime);
ZARN_SAME_MEMBER(ZARN_ScheduledJob, CIM_ConcreteJob, UntilTime);
ZARN_SAME_MEMBER(ZARN_ScheduledJob, CIM_ConcreteJob, Notify);
ZARN_SAME_MEMBER(ZARN_ScheduledJob, CIM_ConcreteJob, Owner);
ZARN_SAME_MEMBER(ZARN_ScheduledJob, CIM_ConcreteJob, Priority);
ZARN_SAME_MEMBER(ZARN_ScheduledJob, CIM_ConcreteJob, PercentComplete);
ZARN_SAME_MEMBER(ZARN_ScheduledJob, CIM_ConcreteJob, DeleteOnCompletion);
ZARN_SAME_MEMBER(ZARN_ScheduledJob, CIM_ConcreteJob, ErrorCode);
ZARN_SAME_MEMBER(ZARN_ScheduledJob, CIM_ConcreteJob, ErrorDescription);
ZARN_SAME_MEMBER(ZARN_ScheduledJob, CIM_ConcreteJob, RecoveryAction);
ZARN_SAME_MEMBER(ZARN_ScheduledJob, CIM_ConcreteJob, OtherRecoveryAction);
// This and the three members after it are described by CIM_ConcreteJob itself.
ZARN_SAME_MEMBER(ZARN_ScheduledJob, CIM_ConcreteJob, InstanceID);
ZARN_SAME_MEMBER(ZARN_ScheduledJob, CIM_ConcreteJob, JobState);
ZARN_SAME_MEMBER(ZARN_ScheduledJob, CIM_ConcreteJob, TimeOfLastStateChange);
ZARN_SAME_MEMBER(ZARN_ScheduledJob, CIM_ConcreteJob, TimeBeforeRemoval);

namespace meta {

// ObjectPath and MethodName are the properties this class adds itself, so they need descriptions
// with offsets into ZARN_ScheduledJob instead of borrowed ones. Both are flagged as readable only.
const Meta_Property ZARN_ScheduledJob_ObjectPath = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ, "ObjectPath"},
    STRING,
    0,
    CIMPLE_OFFSETOF(ZARN_ScheduledJob, ObjectPath),
    nullptr};

// Create has a parameter of the same name with a separate description: that one holds an offset
// into the argument record and must not be swapped with this one.
const Meta_Property ZARN_ScheduledJob_MethodName = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ, "MethodName"},
    STRING,
    0,
    CIMPLE_OFFSETOF(ZARN_ScheduledJob, MethodName),
    nullptr};

// The codes let a client tell bad arguments (1), which fail again when repeated unchanged, from a
// failure to store the job (2). The 3 in the method entry below is the length of this array.
static const Meta_Return_Value ZARN_ScheduledJob_Create_returns[] = {
    {0, "Scheduled"},
    {1, "Refused: invalid or impossible arguments"},
    {2, "Not stored: nothing of the job is kept"},
};
// Static, so it is called on the class: no job exists yet that it could be called on. The same
// flags are repeated in the class description of the argument record, and both places have to
// agree.
const Meta_Method ZARN_ScheduledJob_Create = {{CIMPLE_FLAG_METHOD | CIMPLE_FLAG_STATIC, "Create"},
                                              &ZARN_ScheduledJob_Create_method::static_meta_class,
                                              UINT32,
                                              ZARN_ScheduledJob_Create_returns,
                                              3};

// Delete takes no parameters, so the InstanceID meant in the text for 1 is that of the instance
// the method is called on.
static const Meta_Return_Value ZARN_ScheduledJob_Delete_returns[] = {
    {0, "Deleted"},
    {1, "No job has that InstanceID; nothing changed"},
    {2, "Not stored: the job stays"},
};
// Without the static flag, in contrast to Create, because it acts on one existing job.
const Meta_Method ZARN_ScheduledJob_Delete = {{CIMPLE_FLAG_METHOD, "Delete"},
                                              &ZARN_ScheduledJob_Delete_method::static_meta_class,
                                              UINT32,
                                              ZARN_ScheduledJob_Delete_returns,
                                              3};

// The inherited job control methods, with what this class answers.
static const Meta_Return_Value ZARN_ScheduledJob_KillJob_returns[] = {
    {0, "Killed: the job is Killed (9), a run in progress got SIGKILL; with DeleteOnKill the job is removed"},
    {4, "Failed: the change could not be stored; nothing changed"},
    {4097, "Invalid state transition: the job has already ended; nothing changed"},
};
const Meta_Method ZARN_ScheduledJob_KillJob = {{CIMPLE_FLAG_METHOD, "KillJob"},
                                               &CIM_Job_KillJob_method::static_meta_class,
                                               UINT32,
                                               ZARN_ScheduledJob_KillJob_returns,
                                               3};

static const Meta_Return_Value ZARN_ScheduledJob_RequestStateChange_returns[] = {
    {0, "Done: the new state is stored"},
    {4, "Failed: the change could not be stored; nothing changed"},
    {5, "Invalid parameter: RequestedState is not 2 (Start), 3 (Suspend), 4 (Terminate) or 5 (Kill); nothing changed"},
    {4096, "Transition started: the job has a run in progress; Suspend takes effect when the run ends, "
           "Terminate and Kill are stored and the run's process group was signalled"},
    {4097, "Invalid state transition for the job's state; nothing changed"},
    {4098, "TimeoutPeriod not supported: only null or a zero interval; nothing changed"},
};
const Meta_Method ZARN_ScheduledJob_RequestStateChange = {
    {CIMPLE_FLAG_METHOD, "RequestStateChange"},
    &CIM_ConcreteJob_RequestStateChange_method::static_meta_class,
    UINT32,
    ZARN_ScheduledJob_RequestStateChange_returns,
    6};

}  // namespace meta

// ZARN_ScheduledJob_Create_method
static const Meta_Property ZARN_ScheduledJob_Create_method_ObjectPath = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_IN | CIMPLE_FLAG_REQUIRED, "ObjectPath"},
    STRING,
    0,
    CIMPLE_OFFSETOF(ZARN_ScheduledJob_Create_method, ObjectPath),
    nullptr};
static const Meta_Property ZARN_ScheduledJob_Create_method_MethodName = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_IN | CIMPLE_FLAG_REQUIRED, "MethodName"},
    STRING,
    0,
    CIMPLE_OFFSETOF(ZARN_ScheduledJob_Create_method, MethodName),
    nullptr};
static const Meta_Property ZARN_ScheduledJob_Create_method_JobRunTimes = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_IN, "JobRunTimes"},
    UINT32,
    0,
    CIMPLE_OFFSETOF(ZARN_ScheduledJob_Create_method, JobRunTimes),
    nullptr};
static const Meta_Property ZARN_ScheduledJob_Create_method_RunDay = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_IN, "RunDay"},
    SINT8,
    0,
    CIMPLE_OFFSETOF(ZARN_ScheduledJob_Create_method, RunDay),
    nullptr};
static const Meta_Property ZARN_ScheduledJob_Create_method_RunDayOfWeek = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_IN, "RunDayOfWeek"},
    SINT8,
    0,
    CIMPLE_OFFSETOF(ZARN_ScheduledJob_Create_method, RunDayOfWeek),
    nullptr};
static const Meta_Property ZARN_ScheduledJob_Create_method_RunMonth = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_IN, "RunMonth"},
    UINT8,
    0,
    CIMPLE_OFFSETOF(ZARN_ScheduledJob_Create_method, RunMonth),
    nullptr};
static const Meta_Property ZARN_ScheduledJob_Create_method_RunStartInterval = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_IN, "RunStartInterval"},
    DATETIME,
    0,
    CIMPLE_OFFSETOF(ZARN_ScheduledJob_Create_method, RunStartInterval),
    nullptr};
static const Meta_Property ZARN_ScheduledJob_Create_method_TimeBeforeRemoval = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_IN, "TimeBeforeRemoval"},
    DATETIME,
    0,
    CIMPLE_OFFSETOF(ZARN_ScheduledJob_Create_method, TimeBeforeRemoval),
    nullptr};
static const Meta_Property ZARN_ScheduledJob_Create_method_InstanceID = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_IN | CIMPLE_FLAG_OUT, "InstanceID"},
    STRING,
    0,
    CIMPLE_OFFSETOF(ZARN_ScheduledJob_Create_method, InstanceID),
    nullptr};
static const Meta_Property ZARN_ScheduledJob_Create_method_return_value = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_OUT, "return_value"},
    UINT32,
    0,
    CIMPLE_OFFSETOF(ZARN_ScheduledJob_Create_method, return_value),
    nullptr};
static const Meta_Feature* const ZARN_ScheduledJob_Create_method_features[] = {
    &ZARN_ScheduledJob_Create_method_ObjectPath,       &ZARN_ScheduledJob_Create_method_MethodName,
    &ZARN_ScheduledJob_Create_method_JobRunTimes,      &ZARN_ScheduledJob_Create_method_RunDay,
    &ZARN_ScheduledJob_Create_method_RunDayOfWeek,     &ZARN_ScheduledJob_Create_method_RunMonth,
    &ZARN_ScheduledJob_Create_method_RunStartInterval, &ZARN_ScheduledJob_Create_method_TimeBeforeRemoval,
    &ZARN_ScheduledJob_Create_method_InstanceID,       &ZARN_ScheduledJob_Create_method_return_value,
};
const Meta_Class ZARN_ScheduledJob_Create_method::static_meta_class = {
    CIMPLE_FLAG_METHOD | CIMPLE_FLAG_STATIC,
    "Create",
    ZARN_ScheduledJob_Create_method_features,
    10,
    sizeof(ZARN_ScheduledJob_Create_method),
    nullptr,
    0,
    &meta::repository};

// ZARN_ScheduledJob_Delete_method
static const Meta_Property ZARN_ScheduledJob_Delete_method_return_value = {
    {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_OUT, "return_value"},
    UINT32,
    0,
    CIMPLE_OFFSETOF(ZARN_ScheduledJob_Delete_method, return_value),
    nullptr};
// The return value is the only entry, as the method has no arguments; hence the count of 1 below.
static const Meta_Feature* const ZARN_ScheduledJob_Delete_method_features[] = {
    &ZARN_ScheduledJob_Delete_method_return_value,
};
// The flags repeat those of the method entry, again without the static one.
const Meta_Class ZARN_ScheduledJob_Delete_method::static_meta_class = {
    CIMPLE_FLAG_METHOD,
    "Delete",
    ZARN_ScheduledJob_Delete_method_features,
    1,
    sizeof(ZARN_ScheduledJob_Delete_method),
    nullptr,
    0,
    &meta::repository};

// ZARN_ScheduledJob
static const Meta_Feature* const ZARN_ScheduledJob_features[] = {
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
    &meta::ZARN_ScheduledJob_KillJob,
    &meta::CIM_ConcreteJob_InstanceID,
    &meta::CIM_ConcreteJob_JobState,
    &meta::CIM_ConcreteJob_TimeOfLastStateChange,
    &meta::ZARN_ScheduledJob_RequestStateChange,
    &meta::CIM_ConcreteJob_TimeBeforeRemoval,
    &meta::ZARN_ScheduledJob_ObjectPath,
    &meta::ZARN_ScheduledJob_MethodName,
    &meta::ZARN_ScheduledJob_Create,
    &meta::ZARN_ScheduledJob_Delete,
};
// The 40 is made up of 34 inherited properties, the 2 inherited methods KillJob and
// RequestStateChange, the 2 properties added here and the methods Create and Delete. The table
// names inherited features in full, so the link to CIM_ConcreteJob does not replace any of them: a
// feature added to a base has to be entered in this table too, and the count raised.
const Meta_Class ZARN_ScheduledJob::static_meta_class = {CIMPLE_FLAG_CLASS,
                                                         "ZARN_ScheduledJob",
                                                         ZARN_ScheduledJob_features,
                                                         40,
                                                         sizeof(ZARN_ScheduledJob),
                                                         &CIM_ConcreteJob::static_meta_class,
                                                         1,
                                                         &meta::repository};

CIMPLE_META_END

}  // namespace cimple
