/*
 * Fills CpuidWords from CPUID leaf 1 on x86 builds; elsewhere all four words stay zero.
 */
#include "platform/processor_words.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace tarsel::platform {

CpuidWords ReadCpuidLeaf1() {
  CpuidWords words;
#if defined(__x86_64__) || defined(__i386__)
  __cpuid_count(1, 0, words.eax, words.ebx, words.ecx, words.edx);
#endif
  return words;
}

}  // namespace tarsel::platform
