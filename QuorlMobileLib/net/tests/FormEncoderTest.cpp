#include "QuorlMobileLib/net/FormEncoder.h"

#include <gtest/gtest.h>

namespace {

TEST(FormEncoderTest, MembersAreSortedByNameAndListsRepeatTheirBracketedName)
{
    zun::FormEncoder form;
    form.Add("refresh_token", "r/t+1=");
    form.Add("grant_type", "refresh_token");
    form.AddList("scope", {"openid", "offline access"});
    form.Add("redirect_uri", "quorl-jav://oauth/callback?x=1&y");
    EXPECT_EQ(form.Encode(), "grant_type=refresh_token"
                             "&redirect_uri=quorl-jav%3A%2F%2Foauth%2Fcallback%3Fx%3D1%26y"
                             "&refresh_token=r%2Ft%2B1%3D"
                             "&scope%5B%5D=openid&scope%5B%5D=offline%20access");
}

TEST(FormEncoderTest, AnEmptyListAddsNoPair)
{
    zun::FormEncoder form;
    form.AddList("scope", {});
    form.Add("token", "t");
    EXPECT_EQ(form.Encode(), "token=t");
}

} // namespace
