/* A stand-in banner program: shows "logo(LABEL): " and the banner text it
   is given (80 characters, trailing spaces dropped). Built as showlogo and,
   with an entry clisup of its own, as the library clisup.lbr. */
#include <stdint.h>
#include <stdio.h>

#ifdef _WIN32
#define LOGO_EXPORT __declspec(dllexport)
#else
#define LOGO_EXPORT __attribute__((visibility("default")))
#endif

LOGO_EXPORT int32_t showlogo(int32_t count, void** params) {
  const char* text = count > 0 ? (const char*)params[0] : "";
  int length = 80;
  while (length > 0 && text[length - 1] == ' ') --length;
  printf("logo(%s): %.*s\n", LOGO_LABEL, length, text);
  fflush(stdout);
  return 0;
}

#ifdef LOGO_LIBRARY_ENTRY
LOGO_EXPORT int32_t clisup(int32_t count, void** params) {
  (void)count;
  (void)params;
  return 0;
}
#endif
