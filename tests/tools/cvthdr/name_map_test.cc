// The converter's name map against an ordinary map: entering, finding,
// removing and entering again, through many growths of the slot array.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "tools/cvthdr/name_map.h"

namespace {

using qx::cvthdr::NameMap;

TEST(NameMap, BehavesAsAMapThroughGrowthAndRemovals) {
  NameMap<int> names;
  std::map<std::string, int> reference;
  std::mt19937 random(12345);
  // Few distinct names, so that removed names come back often and the
  // removed slots are used again.
  auto name = [&] { return "n" + std::to_string(random() % 6000); };
  for (int step = 0; step < 200000; ++step) {
    std::string n = name();
    switch (random() % 4) {
      case 0:
      case 1: {
        auto [value, entered] = names.try_emplace(n, step);
        auto [it, expected_entered] = reference.emplace(n, step);
        ASSERT_EQ(entered, expected_entered) << n;
        ASSERT_EQ(*value, it->second) << n;
        break;
      }
      case 2:
        ASSERT_EQ(names.erase(n), reference.erase(n) == 1) << n;
        break;
      default: {
        const int* found = names.find(n);
        auto it = reference.find(n);
        ASSERT_EQ(found != nullptr, it != reference.end()) << n;
        if (found) {
          ASSERT_EQ(*found, it->second) << n;
        }
      }
    }
    ASSERT_EQ(names.size(), reference.size());
  }
  for (const auto& [n, v] : reference) {
    ASSERT_NE(names.find(n), nullptr) << n;
    EXPECT_EQ(*names.find(n), v) << n;
  }
}

TEST(NameMap, ValuesKeepTheirAddressesAndClearEmpties) {
  NameMap<std::string> names;
  std::string* first = &names["first"];
  *first = "kept";
  for (int i = 0; i < 50000; ++i) names["name" + std::to_string(i)] = "x";
  EXPECT_EQ(names.find("first"), first);
  EXPECT_EQ(*first, "kept");
  EXPECT_EQ(names.find(""), nullptr);
  names[""] = "empty name";
  EXPECT_EQ(*names.find(""), "empty name");
  names.clear();
  EXPECT_EQ(names.size(), 0u);
  EXPECT_EQ(names.find("first"), nullptr);
  EXPECT_TRUE(names.try_emplace("first", "again").second);
}

}  // namespace
