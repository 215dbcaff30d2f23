// Assets by path: a loader may load other assets, the same path gives the
// same asset while it is in use, and paths stay inside the content folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/assets.h"

namespace mp {
namespace {

struct Leaf {
  std::string text;
};
struct Holder {
  std::shared_ptr<Leaf> leaf;
};

int gLeafLoads = 0;

TEST(Assets, LoadersMayLoadOtherAssetsAndLoadsAreShared) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(MP_BINARY_DIR) / "assets-test";
  fs::create_directories(dir);
  std::ofstream(dir / "leaf.txt") << "hello";
  std::ofstream(dir / "holder.txt") << "leaf.txt";
  Assets::setContentRoot(dir.string());
  Assets::registerLoader<Leaf>([](const std::string& path) {
    ++gLeafLoads;
    std::ifstream f(path);
    auto l = std::make_shared<Leaf>();
    std::getline(f, l->text);
    return l;
  });
  Assets::registerLoader<Holder>([](const std::string& path) {
    std::ifstream f(path);
    std::string rel;
    std::getline(f, rel);
    auto h = std::make_shared<Holder>();
    h->leaf = Assets::load<Leaf>(rel);  // nested load through the same cache
    return h;
  });

  auto h = Assets::load<Holder>("holder.txt");
  ASSERT_TRUE(h->leaf);
  EXPECT_EQ(h->leaf->text, "hello");
  EXPECT_EQ(Assets::load<Leaf>("leaf.txt"), h->leaf) << "one asset per path while it is in use";
  EXPECT_EQ(gLeafLoads, 1);
  h.reset();
  auto again = Assets::load<Leaf>("leaf.txt");
  EXPECT_EQ(gLeafLoads, 2) << "an asset nobody holds is loaded afresh";

  for (const char* bad : {"../leaf.txt", "/etc/hostname", ""}) EXPECT_THROW(Assets::load<Leaf>(bad), std::runtime_error);
  EXPECT_THROW(Assets::load<int>("leaf.txt"), std::runtime_error) << "no loader for the type";
}

}  // namespace
}  // namespace mp
