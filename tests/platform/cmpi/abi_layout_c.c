/* The declarations must compile as plain C (providers and brokers written in
 * C include them) and give the same layout there as in C++. */
#include "zcmpi/cmpi.h"

#include "abi_layout_c.h"

#define ROW(T, F) {#T "." #F, offsetof(T, F)}

static const struct ZcmpiLayoutRow rows[] = {
    {"sizeof CMPIValue", sizeof(CMPIValue)},
    {"sizeof CMPIData", sizeof(CMPIData)},
    {"sizeof CMPIStatus", sizeof(CMPIStatus)},
    {"sizeof CMPIBroker", sizeof(CMPIBroker)},
    {"sizeof CMPIrc", sizeof(CMPIrc)},
    ROW(CMPIData, value),
    ROW(CMPIStatus, msg),
    ROW(CMPIBrokerFT, getProperty),
    ROW(CMPIBrokerEncFT, getMessage2),
    ROW(CMPIBrokerExtFT, signalCondition),
    ROW(CMPIBrokerMemFT, freeSelectExp),
    ROW(CMPIInstanceFT, setPropertyWithOrigin),
    ROW(CMPIObjectPathFT, toString),
    ROW(CMPIInstanceMIFT, execQuery),
    ROW(CMPIMethodMIFT, invokeMethod),
    ROW(CMPIIndicationMIFT, disableIndications),
    ROW(CMPIErrorFT, setMessageArguments),
};

const struct ZcmpiLayoutRow* zcmpi_c_layout(size_t* count) {
  *count = sizeof(rows) / sizeof(rows[0]);
  return rows;
}
