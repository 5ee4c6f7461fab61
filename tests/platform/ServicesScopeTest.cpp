// A services scope installs what it is given for as long as it lives and gives back what
// was there before, so no test or run leaves pointers to its own stand-ins behind.

#include <gtest/gtest.h>

#include "platform/Services.h"
#include "platform/ServicesScope.h"
#include "platform/Settings.h"
#include "platform/signin/Reachability.h"

namespace {

using platform::Services;
using platform::ServicesScope;

TEST(ServicesScope, NestedScopesInstallTheirsAndRestoreInOrder) {
    platform::Settings outerSettings;
    platform::Settings innerSettings;
    platform::Reachability reachability(innerSettings);
    ASSERT_EQ(platform::services().settings, nullptr) << "no scope is live between tests";
    {
        const ServicesScope outer(Services{.settings = &outerSettings});
        EXPECT_EQ(platform::services().settings, &outerSettings);
        {
            // The inner scope replaces the whole set: what it leaves out is null while it lives.
            Services inner;
            inner.settings = &innerSettings;
            inner.reachability = &reachability;
            const ServicesScope scope(inner);
            inner.settings = nullptr;  // the scope keeps its own copy
            EXPECT_EQ(platform::services().settings, &innerSettings);
            EXPECT_EQ(platform::services().reachability, &reachability);
            {
                const ServicesScope none(Services{});
                EXPECT_EQ(platform::services().settings, nullptr);
            }
            EXPECT_EQ(platform::services().settings, &innerSettings);
        }
        EXPECT_EQ(platform::services().settings, &outerSettings);
        EXPECT_EQ(platform::services().reachability, nullptr);
    }
    EXPECT_EQ(platform::services().settings, nullptr);
    EXPECT_EQ(platform::services().reachability, nullptr);
}

}  // namespace
