// COsTime: the periodic timer and its worker procedure.
#include "os_costime.h"

namespace
{
// Waits out each period and runs the callback; false when an exception ended it.
bool RunTimerLoop(COsThread* a_posthread, COsTimeImpl* a_pimpl)
{
    // Logged here as well as in OsTimerProcStart, so one start writes two such debug lines.
    OSLOG_DEBUG("OsTimerProcStart started...");
    try
    {
        for (;;)
        {
            // Checked before waiting, so a stop posted before the first period ends the worker
            // without running the callback.
            if (a_posthread->TakeRequest() != OS_THREADREQUEST_NONE) break;
            // The wait starts after the previous callback returned, so the period runs from one
            // callback's end to the next one's start; a timeout means a full period passed.
            EOSSTS sts = a_posthread->WaitEvent(static_cast<DWORD>(a_pimpl->m_lPeriod));
            // Checked again after the wait, because StopTimer posts the request and then sets the
            // event; taking the request here ends the loop whatever the wait answered.
            if (a_posthread->TakeRequest() != OS_THREADREQUEST_NONE) break;
            // An event set with no request still pending also ends the loop without a callback.
            if (sts == OS_STS_SUCCESS) break;
            if (sts == OS_STS_FAILURE)
            {
                OSLOG(OS_LOG_ERROR, "OsTimerProcStart failed...");
                return true;
            }
            if (sts != OS_STS_TIMEOUT)
            {
                OSLOG(OS_LOG_ERROR, "OsTimerProcStart unknown error...%d", static_cast<int>(sts));
                return true;
            }
            OSLOG_DEBUG("OsTimerProcStart running callback...");
            if (a_pimpl->m_oscallbackTimer) a_pimpl->m_oscallbackTimer(a_pimpl->m_u32Data);
        }
        OSLOG_DEBUG("OsTimerProcStart exiting...");
        return true;
    }
    catch (...)
    {
        // Returning false makes OsTimerProcStart skip its clearing and Exit; the object stays
        // running with open handles until StartTimer or the destructor cleans it up.
        OSLOG(OS_LOG_ERROR, "Exception in OsTimerProcStart...");
        return false;
    }
}
}  // namespace

uint32_t OsTimerProcStart(void* a_pvArg)
{
    OSLOG_DEBUG("OsTimerProcStart started...");
    COsThread* posthread = static_cast<COsThread*>(a_pvArg);
    if (!posthread)
    {
        OSLOG(OS_LOG_ERROR, "a_pvArg is NULL...");
        return 0;
    }
    // The thread's argument is the COsTime that StartTimer handed to Start.
    COsTime* postime = static_cast<COsTime*>(posthread->GetArg());
    COsTimeImpl* pimpl = postime ? postime->m_postimeimpl : nullptr;
    if (!pimpl) return 0;
    if (!RunTimerLoop(posthread, pimpl)) return 0;
    // Cleared before Exit, so once the object has turned idle the getters already answer null and
    // 0.
    pimpl->m_lPeriod = 0;
    pimpl->m_u32Data = 0;
    pimpl->m_oscallbackTimer = nullptr;
    posthread->Exit();
    return 0;
}

// OsMemNew may give null; the constructor then leaves the fields unset, and every method checks
// the pointer and answers its failure value.
COsTime::COsTime() : m_postimeimpl(OsMemNew<COsTimeImpl>(OS_HERE, "COsTimeImpl"))
{
    if (!m_postimeimpl) return;
    m_postimeimpl->m_lPeriod = 0;
    m_postimeimpl->m_oscallbackTimer = nullptr;
    m_postimeimpl->m_u32Data = 0;
}

COsTime::~COsTime()
{
    // Destroying the thread object stops a running timer thread.
    OsMemDelete(OS_HERE, m_postimeimpl);
}

EOSSTS COsTime::StartTimer(int32_t a_lPeriod, OsTimerCallback a_oscallbackTimer, uint32_t a_u32Data)
{
    if (a_lPeriod <= 0)
    {
        OSLOG(OS_LOG_WARNING, "we don't timetravel, and we don't do a timer of 0...");
        return OS_STS_FAILURE;
    }
    if (!a_oscallbackTimer)
    {
        OSLOG(OS_LOG_WARNING, "a_oscallbackTimer is null");
        return OS_STS_FAILURE;
    }
    if (!m_postimeimpl) return OS_STS_FAILURE;
    COsThread& osthread = m_postimeimpl->m_osthread;
    // A worker whose procedure ended without its exit step is cleaned up first.
    if (osthread.GetState() != OS_THREADSTATE_IDLE && osthread.IsAlive() != OS_THREAD_ALIVE) osthread.WaitForEnd(0);
    // A refused start leaves the running timer as it is.
    if (osthread.GetState() != OS_THREADSTATE_IDLE)
    {
        OSLOG(OS_LOG_ERROR, "There's already a timer started on this object...");
        return OS_STS_FAILURE;
    }
    // Stored before Start, since the worker reads the period at its first wait and the callback
    // after it.
    m_postimeimpl->m_lPeriod = a_lPeriod;
    m_postimeimpl->m_oscallbackTimer = a_oscallbackTimer;
    m_postimeimpl->m_u32Data = a_u32Data;
    osthread.Start("Timer", OsTimerProcStart, this);
    return OS_STS_SUCCESS;
}

EOSSTS COsTime::StopTimer()
{
    // PostRequest's answer is ignored: it refuses when the thread is idle or another request is
    // pending. Setting the event cuts the current wait short, so the stop need not wait out the
    // period.
    if (m_postimeimpl) m_postimeimpl->m_osthread.PostRequest(OS_THREADREQUEST_STOP, true);
    return OS_STS_SUCCESS;
}

int32_t COsTime::IsTimerRunning()
{
    return m_postimeimpl ? m_postimeimpl->m_osthread.IsAlive() : OS_THREAD_NOTALIVE;
}

OsTimerCallback COsTime::GetTimerCallback()
{
    return m_postimeimpl ? m_postimeimpl->m_oscallbackTimer : nullptr;
}

uint32_t COsTime::GetTimerData()
{
    return m_postimeimpl ? m_postimeimpl->m_u32Data : 0;
}
