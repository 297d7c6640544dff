/* Layout facts as a C compiler sees them (computed in abi_layout_c.c). */
#ifndef ZARN_TESTS_ABI_LAYOUT_C_H
#define ZARN_TESTS_ABI_LAYOUT_C_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

struct ZcmpiLayoutRow {
  const char* what;
  size_t value;
};

const struct ZcmpiLayoutRow* zcmpi_c_layout(size_t* count);

#ifdef __cplusplus
}
#endif

#endif
