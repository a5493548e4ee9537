// A worker thread that takes requests from its owner: the owner posts a
// request and sets the worker's event; the worker wakes, takes the request and
// acts on it, until it is asked to stop.
#include "example.h"
#include "os_costhread.h"

namespace
{
const int32_t s_lRequestAdd = 10;   // our own request numbers: anything but the library's
const DWORD s_dwWaitMs = 10000;

// The worker is handed its COsThread; GetArg gives the argument of Start.
uint32_t Worker(void* a_pvThread)
{
    COsThread* posthread = static_cast<COsThread*>(a_pvThread);
    LONG* plTotal = static_cast<LONG*>(posthread->GetArg());
    while (posthread->WaitEvent(s_dwWaitMs) == OS_STS_SUCCESS)
    {
        int32_t lRequest = posthread->TakeRequest();
        if (lRequest == OS_THREADREQUEST_STOP) break;   // Stop asks this way
        if (lRequest == s_lRequestAdd) InterlockedIncrement(plTotal);
        posthread->SetUserValue(posthread->GetUserValue() + 1);   // requests handled
    }
    return 0;
}
}  // namespace

int main()
{
    if (!ExampleStart("example_worker")) return ExampleFailed("the services did not start");
    LONG lTotal = 0;
    int32_t lHandled = 0;
    {
        COsThread osthread;
        if (osthread.Start("adder", Worker, &lTotal) != OS_STS_SUCCESS) return ExampleFailed("no worker");
        for (int i = 0; i < 5; ++i)
        {
            // One request at a time: 4 means the last one was not taken yet.
            while (osthread.PostRequest(s_lRequestAdd, true) == OS_STS_BUSY) Sleep(1);
        }
        while (osthread.GetUserValue() < 5) Sleep(1);
        lHandled = osthread.GetUserValue();
        osthread.Stop();   // posts the stop request and waits for the worker to end
    }
    printf("%d requests handled, total %ld\n", static_cast<int>(lHandled), lTotal);
    OsServicesStop();
    return lTotal == 5 && lHandled == 5 ? 0 : 1;
}
