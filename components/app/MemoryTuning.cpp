// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/app/MemoryTuning.h"

#include <cstdlib> // defines __GLIBC__ where it applies

#ifdef __GLIBC__
#include <malloc.h>
#endif

void keepFreedMemoryForReuse()
{
#ifdef __GLIBC__
    // Freed memory at the top of the heap is returned only beyond this size.
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
}
