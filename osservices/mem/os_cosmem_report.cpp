// What the manager leaves behind when a source gives no memory.
#include "os_cosmem_internal.h"

void COsMemImpl::ReportAllocationFailure()
{
    // Call seam: the listing of the whole tracking table and the memory report
    // "OrbMemCrash.txt" are written here once the memory diagnostics exist.
    // Runs with the manager's lock held, so it must not allocate through it.
}
