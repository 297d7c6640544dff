/*
 * Gathers the static class descriptors of the module into one array and wraps it, with its length,
 * in the constant that the header declares.
 */
#include "repository.h"

#include "CIM_ConcreteJob.h"
#include "CIM_EnabledLogicalElement.h"
#include "CIM_Job.h"
#include "CIM_LogicalElement.h"
#include "CIM_ManagedElement.h"
#include "CIM_ManagedSystemElement.h"
#include "CIM_Service.h"
#include "ZARN_Authentication.h"
#include "ZARN_ScheduledJob.h"
#include "ZARN_SchedulerService.h"

namespace cimple {
namespace meta {

static const Meta_Class* const repository_classes[] = {
    &CIM_ManagedElement::static_meta_class,
    &CIM_ManagedSystemElement::static_meta_class,
    &CIM_LogicalElement::static_meta_class,
    &CIM_Job::static_meta_class,
    &CIM_ConcreteJob::static_meta_class,
    &ZARN_ScheduledJob::static_meta_class,
    &CIM_EnabledLogicalElement::static_meta_class,
    &CIM_Service::static_meta_class,
    &ZARN_SchedulerService::static_meta_class,
    &ZARN_Authentication::static_meta_class,
};

// The count is taken from the array itself: ten pointers divided by the size of one give 10, so an
// added entry is counted with no second edit.
const Meta_Repository repository = {repository_classes,
                                    sizeof(repository_classes) / sizeof(repository_classes[0])};

}  // namespace meta
}  // namespace cimple
