// The game's database conventions over the fixture's "Description" and "vector".
#include <gtest/gtest.h>

#include "database.h"
#include "game_fixture.h"

namespace {

TEST(GameFixtureDatabases, HoldEveryRequiredRow) {
  game_fixture::Setup setup;
  setup.description.scenarios = {{"./script/maf.rvk5", 12}};
  game_fixture::GameDir dir("db-rows", setup);
  ASSERT_TRUE(dir.ok()) << dir.error();
  EXPECT_EQ(dir.QueryInt("SELECT COUNT(*) FROM t_parameter"), 1);
  EXPECT_EQ(dir.QueryText("SELECT arcive FROM m_pass"), "archive-key");
  EXPECT_EQ(dir.QueryInt("SELECT currentLine FROM t_scenario WHERE scriptName = './script/maf.rvk5'"), 12);
  EXPECT_EQ(dir.QueryInt("SELECT COUNT(*) FROM t_music WHERE id BETWEEN 1 AND 40"), 40);
  EXPECT_EQ(dir.QueryInt("SELECT COUNT(*) FROM t_cg WHERE cg_id BETWEEN 0 AND 12"), 13);
  for (const char* table : {"t_save", "t_save_detail", "t_usa", "t_effect"})
    EXPECT_EQ(dir.QueryInt(std::string("SELECT COUNT(*) FROM ") + table), 100) << table;
  EXPECT_EQ(dir.QueryInt("SELECT COUNT(*) FROM t_gvnode WHERE saveNo = (id + 19) / 20"), 2000);
  EXPECT_EQ(dir.QueryInt("SELECT saveNo FROM t_gnode WHERE id = 1981"), 100);
  EXPECT_EQ(game_db::QueryInt(dir.Vector(), "SELECT elem FROM m_pass"), game_fixture::kDefaultElem);
}

}  // namespace
