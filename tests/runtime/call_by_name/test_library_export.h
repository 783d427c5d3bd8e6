/* How the test libraries export an entry. */
#ifndef TEST_LIBRARY_EXPORT_H
#define TEST_LIBRARY_EXPORT_H
#ifdef _WIN32
#define TEST_EXPORT __declspec(dllexport)
#else
#define TEST_EXPORT __attribute__((visibility("default")))
#endif
#endif
