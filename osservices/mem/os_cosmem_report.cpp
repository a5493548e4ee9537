// What the manager leaves behind when a source gives no memory: the whole
// tracking table in the log and the memory report "OrbMemCrash.txt".
#include "os_cosmem_internal.h"

void COsMemImpl::ReportAllocationFailure()
{
    // Runs with the manager's lock held: neither step allocates through the manager.
    OsMemList(nullptr);
    DumpSystem("OrbMemCrash.txt");
}
