/*
 * The whole CMPI 2.0 interface as this tree declares it: include this one
 * header from a provider module, an adapter or a broker.
 *
 *   zcmpi/types.h    scalars, type codes, return codes, CMPIValue/CMPIData/CMPIStatus
 *   zcmpi/objects.h  encapsulated data types and their function tables
 *   zcmpi/broker.h   CMPIBroker and the broker function tables
 *   zcmpi/mi.h       MI structures, their tables and the factory signatures
 */
#ifndef ZCMPI_CMPI_H
#define ZCMPI_CMPI_H

#include "zcmpi/types.h"
#include "zcmpi/objects.h"
#include "zcmpi/broker.h"
#include "zcmpi/mi.h"

#endif /* ZCMPI_CMPI_H */
