/*
 * Pins the layout of two three-line banners: an 80-column one with its title at index 29, and a
 * 77-column one with the same title one place further left.
 */
#include "launcher/banner.h"

#include <gtest/gtest.h>

namespace cadencer {
namespace {

TEST(Banner, TitleColumnsAndWidths) {
    ASSERT_EQ(welcomeBanner()[0].size(), 80u);
    EXPECT_EQ(welcomeBanner()[0].substr(29, 14), "Cadencer v.2.0");
    EXPECT_EQ(welcomeBanner()[0].find_first_not_of(' '), 29u);
    ASSERT_EQ(noticeBanner()[0].size(), 77u);
    EXPECT_EQ(noticeBanner()[0].substr(28, 14), "Cadencer v.2.0");
    EXPECT_EQ(noticeBanner()[0].find_first_not_of(' '), 28u);
    for (int line = 1; line < 3; ++line) {
        EXPECT_EQ(welcomeBanner()[line].size(), 80u);
        EXPECT_EQ(noticeBanner()[line].size(), 77u);
    }
}

}  // namespace
}  // namespace cadencer
