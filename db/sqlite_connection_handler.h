// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kv {

// The one way both programs read SQLite files: one connection, one current statement
// (a list of SQL lines) and one current result set with a cursor.
//
// Field accessors never raise: a missing or NULL column gives the caller's default.
// Picture columns are handed out as their blob bytes; the caller decodes them.
// Table names given to GetTable/RecordCountTotal are used only when the database's own
// table list has them, and then always quoted as identifiers, so a name that comes from
// a file can never change the statement.
class TSQLiteConnectionHandler {
 public:
  // Opens the database. Without `create` a missing file leaves the handler
  // uninitialized and nothing is created. The password is kept (trimmed) but has no
  // effect: the SQLite library we ship has no encryption, and no caller uses one.
  explicit TSQLiteConnectionHandler(std::string databaseFileName, bool create = false,
                                    std::string_view password = {});
  ~TSQLiteConnectionHandler();
  TSQLiteConnectionHandler(const TSQLiteConnectionHandler&) = delete;
  TSQLiteConnectionHandler& operator=(const TSQLiteConnectionHandler&) = delete;

  static bool DatabaseExists(const std::string& fileName);

  bool Initialized() const { return FInitialized; }
  const std::string& DatabaseFileName() const { return FDatabaseFileName; }
  const std::string& Password() const { return FPassword; }
  // The last SQLite error text (for diagnostics; operations report failure by result).
  const std::string& LastError() const { return FLastError; }

  // Statement.
  void AddSQL(std::string_view line);
  void ClearSQL();
  const std::vector<std::string>& SQL() const { return FSQL; }
  std::string SQLText() const;
  void SetSQLText(std::string_view text);

  // Opens the current statement as a result set; false on any error. Leading
  // statements without a result set (of a multi-statement text) are executed first.
  bool OpenQuery();
  // Closes the current result set (the statement text stays).
  void CloseQuery();
  // "SELECT * FROM <table>;" on a table (or view) of the database's own list.
  bool GetTable(std::string_view tableName);
  bool HasData() const { return FStmt != nullptr && FHasRow; }
  void NextData();
  // Moves to the next result set of a multi-statement query; false when there is none.
  bool NextRecordSet();
  // Rows fetched so far in the current result set.
  int RecordCount() const { return FRecordCount; }
  // All rows of a table; -1 when the table is not in the database's list or cannot
  // be read. Replaces the current statement and leaves its result set closed.
  int RecordCountTotal(std::string_view tableName);
  int FieldCount() const;
  void FieldsToStringList(std::vector<std::string>& list) const;
  void FieldNamesToStringList(std::vector<std::string>& list) const;
  // Tables and views of the database's own schema (SQLite's internal tables excluded).
  void ListTables(std::vector<std::string>& list);
  // Executes the current statement without a result set; false on error.
  bool ExecSQL();

  // Typed access to the current row by column name (case-insensitive).
  int32_t IntField(std::string_view name, int32_t def = 0) const;
  int64_t Int64Field(std::string_view name, int64_t def = 0) const;
  std::string TextField(std::string_view name, std::string_view def = {}) const;
  double FloatField(std::string_view name, double def = 0.0) const;
  bool BoolField(std::string_view name) const { return IntField(name, 0) != 0; }
  bool xField(std::string_view name) const;
  bool FieldIsNull(std::string_view name) const;
  // The column's blob bytes. False (and `bytes` untouched) when the column is missing
  // or NULL, so a picture the caller already holds stays as it is.
  bool BlobField(std::string_view name, std::string& bytes) const;
  // The column's bytes, empty when missing or NULL.
  std::string StreamField(std::string_view name) const;

 private:
  bool Open(bool create);
  bool PrepareNext(std::string_view& tail);
  void FinalizeStmt();
  int ColumnIndex(std::string_view name) const;  // -1 when not in the current row
  bool Step();
  // The database's spelling of `tableName` when it is in its list, else empty.
  std::string KnownTable(std::string_view tableName);
  static std::string QuoteIdentifier(std::string_view name);

  std::string FDatabaseFileName;
  std::string FPassword;
  bool FInitialized = false;
  sqlite3* FDb = nullptr;
  sqlite3_stmt* FStmt = nullptr;
  std::string FTextRunning;  // the statement text being run (the tail points into it)
  size_t FTailOffset = 0;
  bool FHasRow = false;
  int FRecordCount = 0;
  std::unordered_map<std::string, int> FColumns;  // upper-case name -> column
  std::vector<std::string> FSQL;
  std::string FLastError;
};

}  // namespace kv
