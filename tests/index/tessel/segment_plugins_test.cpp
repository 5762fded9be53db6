/*
 * Checks the registry of segment format plugins: the only type supported is "plinth", at version
 * 15 only, and it is the default. Looking it up by type and version returns that same plugin
 * object, and a wrong type or version reports what is supported.
 */
#include "index/tessel/segment_plugins.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace nimbo::tessel {
namespace {

using ::testing::ElementsAre;

TEST(SegmentPlugins, PlinthVersion15IsTheDefault) {
  EXPECT_THAT(SupportedSegmentTypes(), ElementsAre("plinth"));
  EXPECT_THAT(SupportedSegmentTypeVersions("plinth"), ElementsAre(15u));
  EXPECT_TRUE(SupportedSegmentTypeVersions("lattice").empty());

  segment::SegmentPlugin& plugin = DefaultSegmentPlugin();
  EXPECT_EQ(plugin.Type(), "plinth");
  EXPECT_EQ(plugin.Version(), 15u);
  auto found = SegmentPluginFor("plinth", 15);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, &plugin);
}

TEST(SegmentPlugins, UnsupportedTypeOrVersionListsWhatIsSupported) {
  auto type = SegmentPluginFor("lattice", 15);
  ASSERT_FALSE(type.has_value());
  EXPECT_EQ(type.error().message(), "unsupported segment type: lattice, supported: [plinth]");

  auto version = SegmentPluginFor("plinth", 12);
  ASSERT_FALSE(version.has_value());
  // For a known type with the wrong version, the error lists that type's supported versions.
  EXPECT_EQ(version.error().message(), "unsupported version 12 for segment type: plinth, supported: [15]");
}

}  // namespace
}  // namespace nimbo::tessel
