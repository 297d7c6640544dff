#include "cimple/version.h"

// 1.1.0 as 0xMMmmpp.
extern "C" const int __cimple_version_1_1_0 = 0x010100;
