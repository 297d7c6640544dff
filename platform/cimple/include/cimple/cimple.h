// Everything a provider module needs of the framework.
#ifndef CIMPLE_CIMPLE_H
#define CIMPLE_CIMPLE_H

#include "cimple/Array.h"
#include "cimple/Atomic_Counter.h"
#include "cimple/Auto_Mutex.h"
#include "cimple/CMPI_Thread_Context.h"
#include "cimple/Datetime.h"
#include "cimple/Enum_Instances_Handler.h"
#include "cimple/Flags.h"
#include "cimple/Indication_Handler.h"
#include "cimple/Instance.h"
#include "cimple/Instance_Provider_Proc_T.h"
#include "cimple/Meta_Class.h"
#include "cimple/Mutex.h"
#include "cimple/Operations.h"
#include "cimple/Property.h"
#include "cimple/Provider_Proc_Common_T.h"
#include "cimple/Provider_Proc_T.h"
#include "cimple/Ref.h"
#include "cimple/Registration.h"
#include "cimple/String.h"
#include "cimple/Thread.h"
#include "cimple/Thread_Context.h"
#include "cimple/Time.h"
#include "cimple/Types.h"
#include "cimple/cimom.h"
#include "cimple/cmpi_adapter.h"
#include "cimple/version.h"

#endif  // CIMPLE_CIMPLE_H
