/*
 * Checks how one application's version entry is picked out of a property list keyed by application
 * identifier. Each row builds a nested list with the text and dict helpers, and the single test
 * looks up kId in it and compares the whole optional result, so presence, version and address are
 * all covered.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "update/VersionEntry.h"

namespace lumiwand {
namespace {

constexpr const char* kId = "example.lumiwand.Lumiwand";

PlistValue text(std::string s) { return PlistValue{std::move(s)}; }
PlistValue dict(PlistDict d) { return PlistValue{std::move(d)}; }

// An expected value of nullopt means no usable entry at all, which differs from a VersionEntry
// whose address alone is nullopt.
struct EntryCase {
  const char* label;
  PlistValue list;
  std::optional<VersionEntry> expected;
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.label; }

class VersionEntryTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(VersionEntryTest, ReadsOnlyTheOwnEntry) {
  EXPECT_EQ(findVersionEntry(GetParam().list, kId), GetParam().expected);
}

// The two keys fail differently. A url of the wrong type is dropped and the version kept, while a
// missing or non-text version discards the entry: the number 1.5 gives nullopt, not "1.5". A root
// or entry that is not a dictionary also gives nullopt, as does a list naming only other
// applications, so their 9.9 never appears.
INSTANTIATE_TEST_SUITE_P(
    Table, VersionEntryTest,
    ::testing::Values(
        EntryCase{
            "VersionAndUrl",
            dict({{kId, dict({{"version", text("1.1")}, {"url", text("https://d.example")}})}}),
            VersionEntry{"1.1", "https://d.example"}},
        EntryCase{"NoUrl", dict({{kId, dict({{"version", text("1.1")}})}}),
                  VersionEntry{"1.1", std::nullopt}},
        EntryCase{"OtherApplicationsAndKeysIgnored",
                  dict({{"example.other.App", dict({{"version", text("9.9")}})},
                        {kId, dict({{"version", text("1.1")}, {"notes", text("x")}})},
                        {"generated", PlistValue{std::int64_t{2026}}}}),
                  VersionEntry{"1.1", std::nullopt}},
        EntryCase{"UrlNotText",
                  dict({{kId, dict({{"version", text("1.1")}, {"url", PlistValue{true}}})}}),
                  VersionEntry{"1.1", std::nullopt}},
        EntryCase{"OnlyOtherApplications",
                  dict({{"example.other.App", dict({{"version", text("9.9")}})}}), std::nullopt},
        EntryCase{"EntryNotADictionary", dict({{kId, text("1.1")}}), std::nullopt},
        EntryCase{"EntryIsAnArray", dict({{kId, PlistValue{PlistArray{text("1.1")}}}}),
                  std::nullopt},
        EntryCase{"VersionMissing", dict({{kId, dict({{"url", text("https://d.example")}})}}),
                  std::nullopt},
        EntryCase{"VersionIsANumber", dict({{kId, dict({{"version", PlistValue{1.5}}})}}),
                  std::nullopt},
        EntryCase{"VersionIsADictionary", dict({{kId, dict({{"version", dict({})}})}}),
                  std::nullopt},
        EntryCase{"RootNotADictionary", text("1.1"), std::nullopt},
        EntryCase{"EmptyList", dict({}), std::nullopt}),
    [](const auto& testCase) { return std::string(testCase.param.label); });

}  // namespace
}  // namespace lumiwand
