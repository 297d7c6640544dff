// The indications of a job's life (CIM_InstCreation, CIM_InstModification,
// CIM_InstDeletion with the job as SourceInstance), built while the broker
// has indications enabled and a filter asks for them.
//
// The scheduler calls these under its table mutex, so indications are
// queued in the order things happened; queuing never waits for the broker
// (the framework's handler sends them from a thread of its own). Callers
// ask wanted() first and take no snapshot of a job when nobody listens.
#ifndef ZARN_CORE_JOBINDICATIONS_H
#define ZARN_CORE_JOBINDICATIONS_H

#include <cimple/cimple.h>

#include "ZARN_ScheduledJob.h"

namespace cimple {

enum class Job_Indication { CREATION, MODIFICATION, DELETION };

// The handler the indications go to; null stops them. When this returns
// with null, no call uses the old handler any more.
void set_job_indication_handler(Indication_Handler* handler);

bool job_indication_wanted(Job_Indication kind);

void job_created(const ZARN_ScheduledJob& job);
// `before` is the job as it was before the change.
void job_modified(const ZARN_ScheduledJob& before, const ZARN_ScheduledJob& now);
void job_deleted(const ZARN_ScheduledJob& job);

// The job's object path as indications carry it (SourceInstanceModelPath):
// root/cimv2:ZARN_ScheduledJob.InstanceID="...".
std::string job_model_path(const ZARN_ScheduledJob& job);

}  // namespace cimple

#endif  // ZARN_CORE_JOBINDICATIONS_H
