// The sample version list that ships for makers must stay a list the app can read.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "BuildInfo.h"
#include "platform/qt/PropertyListReader.h"
#include "update/VersionEntry.h"

namespace lumiwand {
namespace {

TEST(SampleVersionList, HoldsAReadableEntryForThisApplication) {
  const std::string path = std::string(build::kSourceDir) + "/resources/version-list.plist";
  std::ifstream file(path, std::ios::binary);
  ASSERT_TRUE(file) << "cannot open " << path;
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};

  const auto list = qt::parsePropertyList(bytes);
  ASSERT_TRUE(list.has_value()) << path << " is not a readable version list";
  const auto entry = findVersionEntry(*list, "example.lumiwand.Lumiwand");
  ASSERT_TRUE(entry.has_value());
  EXPECT_FALSE(entry->version.empty());
  ASSERT_TRUE(entry->url.has_value());
  EXPECT_TRUE(entry->url->starts_with("https://"));
}

}  // namespace
}  // namespace lumiwand
