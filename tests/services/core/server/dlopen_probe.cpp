// Loads one shared object with every symbol resolved and prints the path of
// each library the loader brought in for it, one per line. Exit status 1
// when it cannot be loaded. Links nothing of the project, so whatever it
// prints was found through the object's own search path.
#include <dlfcn.h>
#include <link.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dlopen_probe LIBRARY\n");
    return 2;
  }
  void* handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  struct link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0) return 1;
  while (map && map->l_prev) map = map->l_prev;
  for (; map; map = map->l_next)
    if (map->l_name && map->l_name[0]) std::printf("%s\n", map->l_name);
  return 0;
}
