// A process killed while it is a member of a group, holding its slot, or
// holding the group's lock as well: the others go on joining, waiting and
// leaving, the dead member's slot is reclaimed, and the lock is not held for good.
#include "test_dying.h"

#include "os_coscfg.h"
#include "os_coscfg_services.h"
#include "os_cossync.h"

#include <memory>
#include <vector>

using dyingtest::DyingChild;
using dyingtest::Unique;

namespace
{
class DyingGroup : public dyingtest::ServicesInTempFolder
{
};
}  // namespace

// A dead member is judged by its process: a live member that waits on the
// group holds the dead one's event open by name, and its slot must be
// reclaimed all the same.
TEST_F(DyingGroup, AMemberKilledInsideTheGroupLeavesItUsableAndItsSlotIsReclaimed)
{
    struct Case
    {
        const char* m_szMoment;
        bool m_bWaitedOn;   // a live member holds the dead one's event, as a wait does
    };
    for (const Case c : {Case{"slot", false}, Case{"lock", false}, Case{"slot", true}})
    {
        const std::string strMoment = c.m_szMoment;
        const std::string strTag = strMoment + (c.m_bWaitedOn ? ".waited" : "");
        SCOPED_TRACE(strTag);
        const std::string strGroup = Unique("group." + strTag);
        const std::string strTheirs = Unique("theirs." + strTag);
        auto OurName = [&](int i) { return Unique("ours." + strTag + "." + std::to_string(i)); };
        // Our first member keeps the group's file while the child comes and dies.
        std::vector<std::unique_ptr<COsSync>> aposours;
        aposours.emplace_back(new COsSync);
        ASSERT_EQ(OS_STS_SUCCESS, aposours[0]->EventCreate(OurName(0).c_str(), strGroup.c_str()));
        const OsSyncGroup& block = *aposours[0]->m_possyncimpl->pod.m_possyncgroupShared;

        DyingChild child("group " + strTheirs + " " + strGroup + " " + strMoment);
        ASSERT_TRUE(child.StartAndWaitUntilHeld()) << "exit " << child.ExitCode();
        EXPECT_EQ(strTheirs, block.m_aszName[1]);
        HANDLE hwaited = c.m_bWaitedOn ? OpenEventA(SYNCHRONIZE, FALSE, ("Global\\" + strTheirs).c_str()) : nullptr;
        EXPECT_EQ(c.m_bWaitedOn, hwaited != nullptr);
        child.Kill();

        // Others join until the block is full; the dead member's slot is the last one taken.
        for (int i = 1; i < OS_SYNC_GROUPSLOTS; ++i)
        {
            aposours.emplace_back(new COsSync);
            ASSERT_EQ(OS_STS_SUCCESS, aposours[i]->EventCreate(OurName(i).c_str(), strGroup.c_str())) << i;
        }
        EXPECT_EQ(1, aposours.back()->m_possyncimpl->pod.m_lSlot);
        EXPECT_EQ(OurName(OS_SYNC_GROUPSLOTS - 1), block.m_aszName[1]);

        // A wait over the group names the member that was set.
        ASSERT_EQ(OS_STS_SUCCESS, aposours[3]->EventSet());
        char szName[MAX_PATH] = "";
        EXPECT_EQ(OS_STS_SUCCESS, aposours[0]->EventWait(dyingtest::s_dwLongMs, szName, sizeof(szName)));
        EXPECT_EQ(OurName(3), szName);

        // Leaving frees a slot for the next member.
        int32_t lLeft = aposours[5]->m_possyncimpl->pod.m_lSlot;
        aposours[5].reset();
        EXPECT_EQ(0u, block.m_au32Handle[lLeft]);
        COsSync osnext;
        ASSERT_EQ(OS_STS_SUCCESS, osnext.EventCreate(Unique("next." + strMoment).c_str(), strGroup.c_str()));
        EXPECT_EQ(lLeft, osnext.m_possyncimpl->pod.m_lSlot);
        EXPECT_EQ(0, block.m_lLock) << "the lock is free between operations";
        if (hwaited) CloseHandle(hwaited);
    }
}
