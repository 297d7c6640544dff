// A private installation root for every test and benchmark binary.
//
// The system reads ZARN_ROOT once when its libraries load, and binaries that
// link the module's code construct the core service during their own static
// initialisation, before main. Linking the object library zarn_private_root
// into a binary makes it, when ZARN_ROOT is not set, create a fresh temporary
// root first thing (before any of the binary's other static initialisers),
// run itself again as a child with ZARN_ROOT pointing there, remove the root
// afterwards (unless ZARN_TEST_KEEP_ROOT is set) and exit with the child's
// status. So no test or benchmark ever touches the real installation.
#ifndef ZARN_TESTS_SUPPORT_PRIVATEROOT_H
#define ZARN_TESTS_SUPPORT_PRIVATEROOT_H

// A binary may define this to lay files into the new root before the child
// starts (for example the core service's description files). It runs in the
// parent, in the early start-up, so it must use nothing of the system.
extern "C" void zarn_prepare_private_root(const char* root) __attribute__((weak));

#endif
