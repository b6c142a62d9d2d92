// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/app/LocalTimeZone.h"
#include "components/app/MemoryTuning.h"

#include <benchmark/benchmark.h>

// Measured as the program runs, with its memory tuning.
int main(int argc, char **argv)
{
    keepFreedMemoryForReuse();
    readLocalTimeZoneOnce();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
