#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/import_error.h"
#include "mondrian/warehouse/aggregate_plan.h"
#include "mondrian/warehouse/aggregate_scope.h"
#include "mondrian/warehouse/asked_questions.h"
#include "mondrian/warehouse/warehouse.h"
#include "mondrian/warehouse/warehouse_login.h"
#include "tests/support/temporary_folder.h"

namespace importkcd {
namespace {

using ::testing::ElementsAre;

std::string text_for(const std::string& connection_string) {
  return odbc_connection_text(jdbc_connection(connection_string));
}

TEST(WarehouseLogin, IsThatOfTheDataSourceInTheWordsOfDebiansDrivers) {
  EXPECT_EQ(text_for("postgresql://ann:p%3Bw@db.example:5433/sales?sslmode=require"),
            "Driver={PostgreSQL Unicode};Protocol=7.4-0;Server=db.example;Port=5433;Database=sales;"
            "UID=ann;PWD={p;w};SSLmode=require;");
  EXPECT_EQ(text_for("Driver={MariaDB Unicode};Server=db;Database=sales;UID=ann;PWD={p}}w}"),
            "Driver={MariaDB Unicode};Server={db};Port={3306};Database={sales};UID={ann};"
            "PWD={p}}w};");
  EXPECT_EQ(text_for("Provider=SQLOLEDB;Data Source=db\\second;Initial Catalog=sales;User ID=ann;"
                     "Password=pw"),
            "Driver={FreeTDS};Server={db\\second};Database={sales};UID={ann};PWD={pw};"
            "TDS_Version=7.4;ClientCharset=UTF-8;");
}

TEST(WarehouseLogin, ComesOutOfAJdbcAddressToo) {
  EXPECT_EQ(text_for("jdbc:mariadb://db:3307/sales?user=ann&password=p%20w"),
            "Driver={MariaDB Unicode};Server={db};Port={3307};Database={sales};UID={ann};PWD={p "
            "w};");
  EXPECT_EQ(text_for("jdbc:postgresql://[::1]/sales"),
            "Driver={PostgreSQL Unicode};Protocol=7.4-0;Server=::1;Port=5432;Database=sales;");
}

TEST(WarehouseLogin, IsRefusedWithoutItsPasswordWhereNoDriverKnowsIt) {
  for (const auto* text :
       {"jdbc:h2:file;PASSWORD=secret", "jdbc:postgresql:sales?password=secret"}) {
    try {
      text_for(text);
      ADD_FAILURE() << text;
    } catch (const ImportError& error) {
      EXPECT_EQ(error.description().find("secret"), std::string::npos);
    }
  }
}

TEST(AggregatePrefix, HasLettersDigitsAndUnderscoresOnly) {
  EXPECT_EQ(table_prefix("Agg-2 x_", "Sales"), "Agg_2_x_");
  EXPECT_EQ(table_prefix("", "Men's Wear"), "men_s_wear_agg_");
  EXPECT_EQ(table_prefix(std::string(90, 'x'), "Sales").size(), 50U);
}

TEST(AggregateBudget, IsAShareOrANumberOfRows) {
  EXPECT_TRUE(parse_budget("20%")->is_share);
  EXPECT_EQ(parse_budget("7.5%")->amount, 7.5);
  EXPECT_FALSE(parse_budget("5000")->is_share);
  EXPECT_EQ(parse_budget("5000")->amount, 5000);
  for (const auto* text : {"", "%", "0", "-1", "many", "20 %", "nan"}) {
    EXPECT_FALSE(parse_budget(text)) << text;
  }
}

CubeShape asked_shape() {
  CubeShape shape;
  shape.name = "Sales";
  const auto dimension = [](const std::string& name, bool has_all,
                            const std::vector<std::string>& levels) {
    ShapeDimension made;
    made.name = name;
    made.has_all = has_all;
    made.all_member = "All";
    for (const auto& level : levels) {
      made.levels.push_back({level, {}, "key", {}, {}, {}, 1});
    }
    return made;
  };
  shape.dimensions = {dimension("Time", false, {"Year", "Quarter", "Month"}),
                      dimension("Store", true, {"Country", "Region", "Store"})};
  return shape;
}

TEST(AskedQuestions, TellLevelsAndMembersApart) {
  const auto shape = asked_shape();
  const auto asked = [&](const std::string& sets) {
    return levels_asked(shape, "SELECT " + sets + " ON COLUMNS FROM [Sales]");
  };
  EXPECT_EQ(asked("[Measures].[Amount]"), (LevelCombination{1, 0}));
  EXPECT_EQ(asked("[Time].[Month].Members"), (LevelCombination{3, 0}));
  EXPECT_EQ(asked("{[Store].[Region].Members}"), (LevelCombination{1, 2}));
  EXPECT_EQ(asked("[Store].[All].[France].[Brittany]"), (LevelCombination{1, 2}));
  EXPECT_EQ(asked("[Store].[All].Children"), (LevelCombination{1, 1}));
  EXPECT_EQ(asked("[Store].[France].Children"), (LevelCombination{1, 2}));
  EXPECT_EQ(asked("[Store].Members"), (LevelCombination{1, 3}));
  EXPECT_EQ(asked("CROSSJOIN([Time].[2026].[Q1], Store.Country.Members)"),
            (LevelCombination{2, 1}));
  EXPECT_EQ(asked("[Store].[a].[b].[c].[d].[e]"), (LevelCombination{1, 3}));
}

TEST(AskedQuestions, AreCountedForTheirCube) {
  EXPECT_EQ(cube_asked("SELECT {[A].[From]} ON 0 FROM [Sales] WHERE [B].[c]"), "Sales");
  EXPECT_EQ(cube_asked("select from Sales"), "sales");
  EXPECT_EQ(cube_asked("nonsense"), "");
  const auto questions =
      lattice_questions(asked_shape(), "Shop",
                        {{"Shop", "select [Time].[Month].members on 0 from [sales]"},
                         {"Shop - Warehouse", "select [Time].[2026].[Q1].[1] on 0 from [Sales]"},
                         {"", "select from [Sales]"},
                         {"Shop", "select from [Stock]"},
                         {"Office", "select from [Sales]"}});
  ASSERT_EQ(questions.size(), 2U);
  EXPECT_EQ(questions[0].levels, (LevelCombination{1, 0}));
  EXPECT_EQ(questions[0].weight, 1);
  EXPECT_EQ(questions[1].levels, (LevelCombination{3, 0}));
  EXPECT_EQ(questions[1].weight, 2);
}

TEST(AskedQuestions, AreReadFromAnAccessLog) {
  const testing::TemporaryFolder folder;
  const auto asked = read_access_log(folder.write(
      "log",
      "{\"database\":\"Shop\",\"mdx\":\"select\\n1\"}\n{\"path\":\"/health\"}\nbroken\n"
      "{\"mdx\":\"select 2\"}\n"));
  ASSERT_EQ(asked.size(), 2U);
  EXPECT_EQ(asked[0].catalogue, "Shop");
  EXPECT_EQ(asked[0].mdx, "select\n1");
  EXPECT_EQ(asked[1].mdx, "select 2");
  EXPECT_THROW(read_access_log(folder.write("other", "no log\n")), ImportError);
  EXPECT_THROW(read_access_log(folder.file("missing")), ImportError);
}

TEST(WarehouseStatements, SwapATableInWhereATransactionCannot) {
  EXPECT_THAT(
      placing_statements(DatabaseKind::mariadb, "t", true),
      ElementsAre("drop table if exists `t_old`", "rename table `t` to `t_old`, `t_new` to `t`",
                  "drop table if exists `t_old`"));
  EXPECT_THAT(placing_statements(DatabaseKind::mariadb, "t", false),
              ElementsAre("drop table if exists `t_old`", "rename table `t_new` to `t`"));
  EXPECT_THAT(placing_statements(DatabaseKind::postgresql, "t", true),
              ElementsAre("drop table if exists \"t\"", "alter table \"t_new\" rename to \"t\""));
  EXPECT_THAT(placing_statements(DatabaseKind::sql_server, "t", true).back(),
              ::testing::StartsWith("exec sp_rename "));
}

}  // namespace
}  // namespace importkcd
