// SPDX-License-Identifier: GPL-3.0-or-later
#include "db/sqlite_connection_handler.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using kv::TSQLiteConnectionHandler;

namespace {

// Each test opens a database built in SetUp. Row A holds ordinary values, row B NULLs with numeric
// text, and row C a value too large for 32 bits, text in the REAL column and an empty blob. The
// database also has a table name that needs quoting and a view.
class SQLiteHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder name keeps concurrent test processes apart. TearDown removes
    // the whole folder.
    dir_ = fs::temp_directory_path() / ("kv_db_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    file_ = (dir_ / "sample.db").string();
    // The second argument true creates the file. This handler is destroyed when SetUp ends, so
    // each test opens its own.
    TSQLiteConnectionHandler db(file_, true);
    ASSERT_TRUE(db.Initialized());
    db.SetSQLText(
        "CREATE TABLE Items(ID TEXT, Num INTEGER, Real REAL, Flag TEXT, Pic BLOB, Note TEXT);\n"
        "INSERT INTO Items VALUES('A', 7, 1.5, ' X ', x'89504E47', NULL);\n"
        "INSERT INTO Items VALUES('B', NULL, NULL, 'y', NULL, '42');\n"
        "INSERT INTO Items VALUES('C', 3000000000, 'abc', NULL, x'', 'txt');\n"
        "CREATE TABLE \"Odd \"\"name\"\" table\"(v INTEGER);\n"
        "INSERT INTO \"Odd \"\"name\"\" table\" VALUES(1),(2),(3);\n"
        "CREATE VIEW ItemView AS SELECT ID FROM Items;");
    // ExecSQL runs the whole multi-statement script set by SetSQLText.
    ASSERT_TRUE(db.ExecSQL()) << db.LastError();
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
  std::string file_;
};

TEST_F(SQLiteHandlerTest, MissingFileWithoutCreateStaysMissing) {
  std::string missing = (dir_ / "none.db").string();
  // Surrounding blanks are trimmed from the password, so "  secret " becomes "secret".
  TSQLiteConnectionHandler db(missing, false, "  secret ");
  EXPECT_FALSE(db.Initialized());
  EXPECT_EQ(db.Password(), "secret");
  EXPECT_FALSE(fs::exists(missing));
  // Operations on an uninitialized handler fail quietly.
  EXPECT_FALSE(db.GetTable("Items"));
  // A handler that is not initialized returns false or the given default and never throws.
  EXPECT_FALSE(db.HasData());
  EXPECT_EQ(db.IntField("Num", -5), -5);
  EXPECT_FALSE(TSQLiteConnectionHandler::DatabaseExists(missing));
  EXPECT_TRUE(TSQLiteConnectionHandler::DatabaseExists(file_));
}

TEST_F(SQLiteHandlerTest, FileThatIsNotADatabaseIsNotInitialized) {
  std::string junk = (dir_ / "junk.db").string();
  FILE* f = fopen(junk.c_str(), "wb");
  fputs("this is certainly not an SQLite database file, it is only text.......", f);
  fclose(f);
  TSQLiteConnectionHandler db(junk);
  EXPECT_FALSE(db.Initialized());
}

TEST_F(SQLiteHandlerTest, TypedFieldsAndDefaults) {
  TSQLiteConnectionHandler db(file_);
  ASSERT_TRUE(db.GetTable("items"));  // the table list is matched without case
  ASSERT_TRUE(db.HasData());
  EXPECT_EQ(db.FieldCount(), 6);
  // Row A
  EXPECT_EQ(db.TextField("id"), "A");
  EXPECT_EQ(db.IntField("Num", -1), 7);
  EXPECT_DOUBLE_EQ(db.FloatField("Real", -1), 1.5);
  // " X " counts as x once its surrounding blanks are dropped.
  EXPECT_TRUE(db.xField("Flag"));  // " X " with blanks
  EXPECT_TRUE(db.BoolField("Num"));
  EXPECT_TRUE(db.FieldIsNull("Note"));
  EXPECT_TRUE(db.FieldIsNull("NoSuchColumn"));
  EXPECT_EQ(db.IntField("NoSuchColumn", 11), 11);
  EXPECT_EQ(db.TextField("Note", "dflt"), "dflt");
  std::string pic = "keep";
  // BlobField fills pic with the four stored bytes. On a NULL it returns false and leaves pic as
  // it was, and on an empty blob it returns true with pic emptied.
  EXPECT_TRUE(db.BlobField("Pic", pic));
  EXPECT_EQ(pic, std::string("\x89PNG"));
  std::vector<std::string> row, names;
  db.FieldsToStringList(row);
  db.FieldNamesToStringList(names);
  EXPECT_EQ(names, (std::vector<std::string>{"ID", "Num", "Real", "Flag", "Pic", "Note"}));
  EXPECT_EQ(row[0], "A");
  EXPECT_EQ(row[2], "1.5");
  // A NULL field becomes an empty string in the row list.
  EXPECT_EQ(row[5], "");
  // RecordCount counts the rows stepped through so far: 1 at row A, and 3 once the end is passed.
  EXPECT_EQ(db.RecordCount(), 1);

  // Row B: NULLs give defaults, the picture stays as it was, "y" is not an x.
  db.NextData();
  ASSERT_TRUE(db.HasData());
  EXPECT_EQ(db.IntField("Num", -3), -3);
  EXPECT_DOUBLE_EQ(db.FloatField("Real", 2.25), 2.25);
  EXPECT_FALSE(db.xField("Flag"));
  EXPECT_FALSE(db.BoolField("Num"));
  pic = "keep";
  EXPECT_FALSE(db.BlobField("Pic", pic));
  EXPECT_EQ(pic, "keep");
  EXPECT_EQ(db.IntField("Note", 0), 42);  // numeric text converts

  // Row C: out-of-range and non-numeric values give the default, an empty blob is empty.
  db.NextData();
  ASSERT_TRUE(db.HasData());
  // 3000000000 does not fit in an int, so IntField gives the default while Int64Field returns the
  // value.
  EXPECT_EQ(db.IntField("Num", -9), -9);
  EXPECT_EQ(db.Int64Field("Num", -9), 3000000000LL);
  EXPECT_DOUBLE_EQ(db.FloatField("Real", -7), -7);
  EXPECT_FALSE(db.xField("Flag"));
  EXPECT_TRUE(db.BlobField("Pic", pic));
  EXPECT_TRUE(pic.empty());

  db.NextData();
  EXPECT_FALSE(db.HasData());
  EXPECT_EQ(db.RecordCount(), 3);
  EXPECT_EQ(db.IntField("Num", 5), 5);  // past the end: defaults
}

TEST_F(SQLiteHandlerTest, TableNamesComeOnlyFromTheDatabasesList) {
  TSQLiteConnectionHandler db(file_);
  std::vector<std::string> tables;
  db.ListTables(tables);
  // The list comes from the database itself, so it includes the view and the unquoted form of the
  // odd name.
  EXPECT_EQ(tables, (std::vector<std::string>{"ItemView", "Items", "Odd \"name\" table"}));

  EXPECT_FALSE(db.GetTable("NoSuchTable"));
  EXPECT_FALSE(db.HasData());
  // Text that would change the statement is not a table name.
  EXPECT_FALSE(db.GetTable("Items; DROP TABLE Items"));
  EXPECT_FALSE(db.GetTable("Items WHERE 0"));
  EXPECT_EQ(db.RecordCountTotal("Items--"), -1);
  EXPECT_EQ(db.RecordCountTotal("Items"), 3);

  // Names that need quoting work, and views count as tables.
  EXPECT_EQ(db.RecordCountTotal("Odd \"name\" table"), 3);
  ASSERT_TRUE(db.GetTable("Odd \"name\" table"));
  EXPECT_EQ(db.IntField("v"), 1);
  // The stored name is double-quoted, with its inner quotes doubled.
  EXPECT_EQ(db.SQLText(), "SELECT * FROM \"Odd \"\"name\"\" table\";");
  EXPECT_TRUE(db.GetTable("ItemView"));
}

TEST_F(SQLiteHandlerTest, StatementsAndRecordSets) {
  TSQLiteConnectionHandler db(file_);
  db.AddSQL("SELECT ID FROM Items WHERE Num IS NOT NULL ORDER BY ID;");
  db.AddSQL("SELECT count(*) AS N FROM Items;");
  EXPECT_EQ(db.SQL().size(), 2u);
  // The two added statements give two record sets, and NextRecordSet moves from the first to the
  // second.
  ASSERT_TRUE(db.OpenQuery());
  EXPECT_EQ(db.TextField("ID"), "A");
  db.NextData();
  EXPECT_EQ(db.TextField("ID"), "C");
  db.NextData();
  EXPECT_FALSE(db.HasData());
  ASSERT_TRUE(db.NextRecordSet());
  EXPECT_EQ(db.IntField("N"), 3);
  // A third record set does not exist, so NextRecordSet returns false.
  EXPECT_FALSE(db.NextRecordSet());

  // ClearSQL empties the statement list before the invalid statement is added.
  db.ClearSQL();
  db.AddSQL("SELEKT nonsense");
  EXPECT_FALSE(db.OpenQuery());
  EXPECT_FALSE(db.HasData());
  EXPECT_FALSE(db.ExecSQL());

  // A query with no rows opens but has no data.
  db.SetSQLText("SELECT * FROM Items WHERE 0;");
  EXPECT_TRUE(db.OpenQuery());
  EXPECT_FALSE(db.HasData());
}

}  // namespace
