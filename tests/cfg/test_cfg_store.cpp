#include "os_coscfg.h"

#include <gtest/gtest.h>

TEST(CfgStore, Smoke)
{
    COsCfgImpl* p = new COsCfgImpl("x", OS_CFGENTITY_APPLICATION);
    EXPECT_STREQ("", p->Get(1, 1));
    delete p;
}
