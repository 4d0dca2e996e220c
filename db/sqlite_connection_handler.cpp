// SPDX-License-Identifier: GPL-3.0-or-later
#include "db/sqlite_connection_handler.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <limits>

#include "base/number_text.h"

namespace kv {

// The password is trimmed and stored; when the file is missing and create is off, FInitialized
// stays false and no connection exists.
TSQLiteConnectionHandler::TSQLiteConnectionHandler(std::string databaseFileName, bool create,
                                                   std::string_view password)
    : FDatabaseFileName(std::move(databaseFileName)), FPassword(Trim(password)) {
  // Without the create flag a missing file must stay missing: SQLite would otherwise
  // make an empty database on first open.
  if (!create && !DatabaseExists(FDatabaseFileName)) return;
  // Initialized is true only when Open got a connection that passed the schema probe; on failure
  // FDb is null and every query method returns false or nothing.
  FInitialized = Open(create);
}

TSQLiteConnectionHandler::~TSQLiteConnectionHandler() {
  // The statement is finalized before the connection is closed, since sqlite3_close_v2 keeps a
  // connection alive while statements on it remain.
  FinalizeStmt();
  if (FDb) sqlite3_close_v2(FDb);
}

bool TSQLiteConnectionHandler::DatabaseExists(const std::string& fileName) {
  struct stat st {};
  // Only an existing regular file counts: an empty name, a directory or a stat failure gives
  // false.
  return !fileName.empty() && ::stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool TSQLiteConnectionHandler::Open(bool create) {
  // FULLMUTEX opens the connection in serialized mode, so SQLite itself locks each call on it.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX;
  if (create) flags |= SQLITE_OPEN_CREATE;
  int rc = sqlite3_open_v2(FDatabaseFileName.c_str(), &FDb, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A file we may not write is still readable.
    if (FDb) sqlite3_close_v2(FDb);
    FDb = nullptr;
    // The read-only retry happens only without create; with create the first failure is final.
    if (!create) rc = sqlite3_open_v2(FDatabaseFileName.c_str(), &FDb, SQLITE_OPEN_READONLY, nullptr);
  }
  if (rc != SQLITE_OK) {
    if (FDb) {
      FLastError = sqlite3_errmsg(FDb);
      sqlite3_close_v2(FDb);
    }
    FDb = nullptr;
    return false;
  }
  // Waits up to 2000 ms on a locked database before a statement fails with SQLITE_BUSY.
  sqlite3_busy_timeout(FDb, 2000);
  // A file that is not a database fails here rather than on the first query.
  sqlite3_stmt* probe = nullptr;
  rc = sqlite3_prepare_v2(FDb, "SELECT count(*) FROM sqlite_schema;", -1, &probe, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(probe);
  sqlite3_finalize(probe);
  // A prepare failure and a step error both leave rc other than SQLITE_ROW, so the connection is
  // closed and the message is kept in FLastError.
  if (rc != SQLITE_ROW) {
    FLastError = sqlite3_errmsg(FDb);
    sqlite3_close_v2(FDb);
    FDb = nullptr;
    return false;
  }
  return true;
}

void TSQLiteConnectionHandler::AddSQL(std::string_view line) { FSQL.emplace_back(line); }
void TSQLiteConnectionHandler::ClearSQL() { FSQL.clear(); }

// Joins the lines with '\n' and adds no trailing newline, e.g. lines "a" and "b" give "a\nb".
std::string TSQLiteConnectionHandler::SQLText() const {
  std::string out;
  for (size_t i = 0; i < FSQL.size(); ++i) {
    if (i) out += '\n';
    out += FSQL[i];
  }
  return out;
}

void TSQLiteConnectionHandler::SetSQLText(std::string_view text) {
  FSQL.clear();
  size_t pos = 0;
  // The <= makes a final piece after the last newline: "a\nb" gives "a","b", "a\n" gives "a",""
  // and an empty text gives one empty line.
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(pos, nl - pos);
    // Strips one trailing CR so CRLF text gives the same lines as LF text.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    FSQL.emplace_back(line);
    pos = nl + 1;
  }
}

// Also clears the row flag, row count and column map, so no accessor can read names or values of a
// finalized statement.
void TSQLiteConnectionHandler::FinalizeStmt() {
  if (FStmt) sqlite3_finalize(FStmt);
  FStmt = nullptr;
  FHasRow = false;
  FRecordCount = 0;
  FColumns.clear();
}

// Clearing FTextRunning makes NextRecordSet return false until OpenQuery runs again; the FSQL
// lines stay.
void TSQLiteConnectionHandler::CloseQuery() {
  FinalizeStmt();
  FTextRunning.clear();
  FTailOffset = 0;
}

bool TSQLiteConnectionHandler::Step() {
  // A row sets FHasRow and counts it in FRecordCount; SQLITE_DONE ends the set and still returns
  // true; any other code is an error whose message goes to FLastError.
  int rc = sqlite3_step(FStmt);
  if (rc == SQLITE_ROW) {
    FHasRow = true;
    ++FRecordCount;
    return true;
  }
  FHasRow = false;
  if (rc != SQLITE_DONE) {
    FLastError = sqlite3_errmsg(FDb);
    return false;
  }
  return true;
}

// Prepares the next statement of the running text that yields a result set, executing
// the ones before it that do not. False on an error or when the text has no more.
bool TSQLiteConnectionHandler::PrepareNext(std::string_view& tail) {
  // Drops the previous result set and its column map, so each call starts with no current
  // statement.
  FinalizeStmt();
  while (true) {
    // Skip blanks and empty statements; an all-blank rest means nothing is left.
    size_t skip = 0;
    while (skip < tail.size() && (std::isspace(static_cast<unsigned char>(tail[skip])) || tail[skip] == ';')) ++skip;
    tail.remove_prefix(skip);
    if (tail.empty()) return false;
    const char* rest = nullptr;
    sqlite3_stmt* stmt = nullptr;
    // The byte count lets SQLite stop at the end of the view; rest comes back pointing just past
    // the statement it compiled.
    int rc = sqlite3_prepare_v2(FDb, tail.data(), static_cast<int>(tail.size()), &stmt, &rest);
    if (rc != SQLITE_OK) {
      FLastError = sqlite3_errmsg(FDb);
      sqlite3_finalize(stmt);
      return false;
    }
    size_t used = rest ? static_cast<size_t>(rest - tail.data()) : tail.size();
    tail.remove_prefix(used);
    if (!stmt) continue;  // a comment only
    FStmt = stmt;
    // A statement with columns becomes the current result set and its first row is fetched right
    // away.
    if (sqlite3_column_count(stmt) > 0) {
      int n = sqlite3_column_count(stmt);
      for (int i = 0; i < n; ++i) {
        const char* nm = sqlite3_column_name(stmt, i);
        // The first column of a name wins, as a field lookup by name does.
        FColumns.try_emplace(UpperAscii(nm ? nm : ""), i);
      }
      return Step();
    }
    // A statement without columns, such as an INSERT or CREATE, is stepped once and finalized; an
    // error stops the loop and leaves the remaining text unrun.
    bool ok = Step();
    FinalizeStmt();
    if (!ok) return false;
  }
}

bool TSQLiteConnectionHandler::OpenQuery() {
  CloseQuery();
  if (!FDb) return false;
  // The text is copied into FTextRunning so the offset kept for NextRecordSet stays valid even if
  // FSQL changes.
  FTextRunning = SQLText();
  std::string_view tail(FTextRunning);
  bool ok = PrepareNext(tail);
  // FTailOffset is how much of the text has been consumed, e.g. after "CREATE ...; SELECT ...;" it
  // points just past the SELECT.
  FTailOffset = FTextRunning.size() - tail.size();
  if (!ok) FinalizeStmt();
  // True when a result-set statement was prepared and its first step did not fail; zero rows still
  // give true with HasData false.
  return ok && FStmt != nullptr;
}

bool TSQLiteConnectionHandler::NextRecordSet() {
  if (!FDb || FTextRunning.empty()) return false;
  std::string_view tail(FTextRunning);
  // Resumes after the previous result-set statement, so each call moves one SELECT further through
  // the same text.
  tail.remove_prefix(FTailOffset);
  bool ok = PrepareNext(tail);
  FTailOffset = FTextRunning.size() - tail.size();
  if (!ok) FinalizeStmt();
  return ok && FStmt != nullptr;
}

void TSQLiteConnectionHandler::NextData() {
  // After the last row Step clears FHasRow, so further calls do nothing; a step error also clears
  // it.
  if (FStmt && FHasRow) Step();
}

void TSQLiteConnectionHandler::ListTables(std::vector<std::string>& list) {
  list.clear();
  if (!FDb) return;
  sqlite3_stmt* stmt = nullptr;
  // ESCAPE makes the underscore literal, so only names beginning with "sqlite_" are left out, e.g.
  // sqlite_sequence.
  if (sqlite3_prepare_v2(FDb,
                         "SELECT name FROM sqlite_schema WHERE type IN ('table','view') "
                         "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name;",
                         -1, &stmt, nullptr) != SQLITE_OK) {
    FLastError = sqlite3_errmsg(FDb);
    // On a prepare failure the list stays empty.
    return;
  }
  // Stepping stops at the first result that is not a row, an error included.
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(stmt, 0);
    list.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
  }
  sqlite3_finalize(stmt);
}

std::string TSQLiteConnectionHandler::KnownTable(std::string_view tableName) {
  std::vector<std::string> tables;
  ListTables(tables);
  // Exact spelling first, then SQLite's own case-insensitive identifier match.
  for (const auto& t : tables)
    if (t == tableName) return t;
  // The second pass runs only when no exact spelling matched.
  for (const auto& t : tables)
    if (SameText(t, tableName)) return t;
  return {};
}

// Wraps the name in double quotes and doubles each inner quote: a"b becomes "a""b".
std::string TSQLiteConnectionHandler::QuoteIdentifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

bool TSQLiteConnectionHandler::GetTable(std::string_view tableName) {
  CloseQuery();
  std::string table = KnownTable(tableName);
  // The statement is cleared before the check, so after a failure the statement text is empty.
  ClearSQL();
  if (table.empty()) {
    FLastError = "no such table";
    return false;
  }
  // Only the schema's own spelling goes into the SQL, and it is quoted.
  AddSQL("SELECT * FROM " + QuoteIdentifier(table) + ";");
  return OpenQuery();
}

int TSQLiteConnectionHandler::RecordCountTotal(std::string_view tableName) {
  CloseQuery();
  ClearSQL();
  std::string table = KnownTable(tableName);
  if (table.empty()) return -1;
  AddSQL("SELECT * FROM " + QuoteIdentifier(table) + ";");
  if (!OpenQuery()) return -1;
  while (HasData()) NextData();
  int n = FRecordCount;
  CloseQuery();
  return n;
}

// Needs only a prepared statement, not a row, so a result set with zero rows still reports its
// columns.
int TSQLiteConnectionHandler::FieldCount() const { return FStmt ? sqlite3_column_count(FStmt) : 0; }

void TSQLiteConnectionHandler::FieldsToStringList(std::vector<std::string>& list) const {
  list.clear();
  if (!HasData()) return;
  for (int i = 0, n = FieldCount(); i < n; ++i) {
    const unsigned char* t = sqlite3_column_text(FStmt, i);
    // The text is fetched before its byte count so the count matches the converted text, and bytes
    // after an embedded NUL are kept; a NULL column gives an empty string.
    int len = sqlite3_column_bytes(FStmt, i);
    list.emplace_back(t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(len)) : std::string());
  }
}

void TSQLiteConnectionHandler::FieldNamesToStringList(std::vector<std::string>& list) const {
  list.clear();
  // Reads names from the prepared statement, so this works even when the result set has no rows.
  for (int i = 0, n = FieldCount(); i < n; ++i) {
    const char* nm = sqlite3_column_name(FStmt, i);
    list.emplace_back(nm ? nm : "");
  }
}

bool TSQLiteConnectionHandler::ExecSQL() {
  CloseQuery();
  if (!FDb) return false;
  std::string text = SQLText();
  char* err = nullptr;
  // sqlite3_exec runs every statement in the text and discards any rows.
  int rc = sqlite3_exec(FDb, text.c_str(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    // SQLite's own message is preferred; without one the generic text for the code is used, and
    // sqlite3_free accepts null.
    FLastError = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    return false;
  }
  return true;
}

int TSQLiteConnectionHandler::ColumnIndex(std::string_view name) const {
  // Lookups need a current row, so after the last row every name is missing and the accessors
  // return their defaults.
  if (!HasData()) return -1;
  auto it = FColumns.find(UpperAscii(name));
  return it == FColumns.end() ? -1 : it->second;
}

bool TSQLiteConnectionHandler::FieldIsNull(std::string_view name) const {
  int i = ColumnIndex(name);
  // A missing column counts as NULL.
  return i < 0 || sqlite3_column_type(FStmt, i) == SQLITE_NULL;
}

int64_t TSQLiteConnectionHandler::Int64Field(std::string_view name, int64_t def) const {
  int i = ColumnIndex(name);
  if (i < 0) return def;
  // NULL and BLOB columns give def.
  switch (sqlite3_column_type(FStmt, i)) {
    case SQLITE_INTEGER:
      return sqlite3_column_int64(FStmt, i);
    case SQLITE_FLOAT: {
      double d = sqlite3_column_double(FStmt, i);
      // Values beyond about ±9.2e18 would not fit an int64 and give def; others are truncated
      // toward zero, e.g. 3.9 gives 3 and -3.9 gives -3.
      if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18) return def;
      return static_cast<int64_t>(d);
    }
    case SQLITE_TEXT: {
      const unsigned char* t = sqlite3_column_text(FStmt, i);
      std::string_view s(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(FStmt, i)));
      // Text that ParseInt64 rejects gives def.
      if (auto v = ParseInt64(s)) return *v;
      return def;
    }
    default:
      return def;
  }
}

int32_t TSQLiteConnectionHandler::IntField(std::string_view name, int32_t def) const {
  int64_t v = Int64Field(name, def);
  // def is passed down too, and a value outside the int32 range gives def, e.g. 3000000000.
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return def;
  return static_cast<int32_t>(v);
}

std::string TSQLiteConnectionHandler::TextField(std::string_view name, std::string_view def) const {
  int i = ColumnIndex(name);
  if (i < 0 || sqlite3_column_type(FStmt, i) == SQLITE_NULL) return std::string(def);
  // Floats are formatted with FloatToStr instead of SQLite's own text conversion; integers, text
  // and blobs come back as their text bytes.
  if (sqlite3_column_type(FStmt, i) == SQLITE_FLOAT) return FloatToStr(sqlite3_column_double(FStmt, i));
  const unsigned char* t = sqlite3_column_text(FStmt, i);
  return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(FStmt, i)))
           : std::string(def);
}

double TSQLiteConnectionHandler::FloatField(std::string_view name, double def) const {
  int i = ColumnIndex(name);
  if (i < 0) return def;
  switch (sqlite3_column_type(FStmt, i)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      // Integers are converted to double.
      return sqlite3_column_double(FStmt, i);
    case SQLITE_TEXT: {
      const unsigned char* t = sqlite3_column_text(FStmt, i);
      std::string_view s(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(FStmt, i)));
      if (auto v = ParseDouble(s)) return *v;
      return def;
    }
    default:
      return def;
  }
}

bool TSQLiteConnectionHandler::xField(std::string_view name) const {
  if (FieldIsNull(name)) return false;
  // A non-NULL value counts only when its trimmed text matches "x" under SameText.
  return SameText(Trim(TextField(name)), "x");
}

bool TSQLiteConnectionHandler::BlobField(std::string_view name, std::string& bytes) const {
  int i = ColumnIndex(name);
  if (i < 0 || sqlite3_column_type(FStmt, i) == SQLITE_NULL) return false;
  const void* b = sqlite3_column_blob(FStmt, i);
  int len = sqlite3_column_bytes(FStmt, i);
  // SQLite gives a null pointer for a zero-length blob; that case still returns true with bytes
  // emptied.
  bytes.assign(b ? static_cast<const char*>(b) : "", b ? static_cast<size_t>(len) : 0u);
  return true;
}

std::string TSQLiteConnectionHandler::StreamField(std::string_view name) const {
  std::string out;
  // The result is ignored: a missing or NULL column leaves out empty.
  BlobField(name, out);
  return out;
}

}  // namespace kv
