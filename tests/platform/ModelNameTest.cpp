/*
 * Checks how a machine's model name is read from the two places Linux offers it, using a small
 * fake file tree instead of the real one. For each case SetUp builds the tree under a temporary
 * root of its own and writes the files the case provides. The one test hands that root to
 * readModelName and compares the answer, and TearDown removes the tree.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/qt/ModelName.h"

namespace lumiwand::qt {
namespace {

namespace fs = std::filesystem;

struct ModelCase {
  const char* name;
  std::optional<std::string> productName;  // /sys/class/dmi/id/product_name
  std::optional<std::string> deviceTree;   // /proc/device-tree/model
  std::string expected;
};

void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.name; }

class ModelNameTest : public ::testing::TestWithParam<ModelCase> {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("lumiwand-model-" + std::to_string(::getpid()) + "-" + GetParam().name);
    fs::remove_all(root);
    write("sys/class/dmi/id/product_name", GetParam().productName);
    write("proc/device-tree/model", GetParam().deviceTree);
  }
  void TearDown() override { fs::remove_all(root); }

  void write(const std::string& relative, const std::optional<std::string>& content) {
    // An absent value leaves the file out altogether, which is a different case from a file
    // holding only blanks.
    if (!content) return;
    const fs::path path = root / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << *content;
  }

  fs::path root;
};

TEST_P(ModelNameTest, ReadsTheFirstNameTheMachineGives) {
  EXPECT_EQ(readModelName(root.string()), GetParam().expected);
}

// The explicit length 13 keeps the trailing NUL after the twelve characters of the name; a string
// built from the bare literal would stop before it.
INSTANTIATE_TEST_SUITE_P(
    Table, ModelNameTest,
    ::testing::Values(
        ModelCase{"DmiName", "MacBookPro5,4\n", std::nullopt, "MacBookPro5,4"},
        ModelCase{"DmiWinsOverDeviceTree", "MacBook2,1\n", std::string("PowerBook5,6\0", 13),
                  "MacBook2,1"},
        ModelCase{"DeviceTreeWithTrailingNul", std::nullopt, std::string("PowerBook5,6\0", 13),
                  "PowerBook5,6"},
        ModelCase{"EmptyDmiFallsBack", " \n", std::string("PowerBook6,8\0", 13), "PowerBook6,8"},
        ModelCase{"InnerSpacesKept", "ThinkPad X1 Carbon \t\n", std::nullopt, "ThinkPad X1 Carbon"},
        ModelCase{"Neither", std::nullopt, std::nullopt, ""}),
    [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace lumiwand::qt
