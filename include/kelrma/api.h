// kelrma: symbol visibility of the array interface.
#pragma once

#if defined(KELRMA_STATIC)
#  define KELRMA_BATCH_API
#elif defined(_WIN32)
#  if defined(KELRMA_BUILDING)
#    define KELRMA_BATCH_API __declspec(dllexport)
#  else
#    define KELRMA_BATCH_API __declspec(dllimport)
#  endif
#else
#  define KELRMA_BATCH_API __attribute__((visibility("default")))
#endif
