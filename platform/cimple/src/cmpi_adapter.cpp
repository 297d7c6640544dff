#include "cimple/cmpi_adapter.h"

extern "C" int cimple_cmpi_adapter(int type, void* state_area,
                                   const cimple::Registration* registration,
                                   const CMPIBroker* broker, const CMPIContext* context,
                                   const char* provider_name, int kind, void** result) {
  (void)type;
  (void)state_area;
  (void)registration;
  (void)broker;
  (void)context;
  (void)provider_name;
  (void)kind;
  if (result) *result = nullptr;
  return -1;
}
