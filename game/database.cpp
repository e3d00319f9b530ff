// Database access conventions.
#include "database.h"

#include <climits>
#include <cstring>
#include <string>

#include "core/codepage.h"
#include "core/file_write.h"
#include "text.h"

int databaseLockWaitMs = kDatabaseLockWaitMs;

namespace {

// What SQLite opens beside a database (its journal, above all) lies in the
// game folder, where a player or another program may have left a pipe, a
// device or a folder under that name. SQLite would wait for good at the open
// of a pipe it reads to see whether the journal must be rolled back, and
// would remove one when it is done. The game's connections therefore go
// through the system's own file layer with two changes: a name that stands
// for anything but a regular file is neither opened nor removed (the
// operation fails as on a file that cannot be opened, at once), and the
// thing there is left as it is.
sqlite3_vfs* systemFileLayer = nullptr;
sqlite3_vfs plainFileLayer;
constexpr char kPlainFileLayerName[] = "novel-plain-files";

int OpenOnlyRegularFiles(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  // No name: a temporary file of SQLite's own.
  if (core::OtherThanAFileIsAt(name, true)) {
    file->pMethods = nullptr;
    return SQLITE_CANTOPEN;
  }
  return systemFileLayer->xOpen(systemFileLayer, name, file, flags, outFlags);
}

int DeleteOnlyRegularFiles(sqlite3_vfs*, const char* name, int syncDirectory) {
  if (core::OtherThanAFileIsAt(name, false)) return SQLITE_IOERR_DELETE;
  return systemFileLayer->xDelete(systemFileLayer, name, syncDirectory);
}

// The name to open the game's databases with, registered on first use (null:
// SQLite's default, should there be no file layer to wrap).
const char* GameFileLayer() {
  static const bool registered = [] {
    systemFileLayer = sqlite3_vfs_find(nullptr);
    if (systemFileLayer == nullptr) return false;
    plainFileLayer = *systemFileLayer;
    plainFileLayer.pNext = nullptr;
    plainFileLayer.zName = kPlainFileLayerName;
    plainFileLayer.xOpen = OpenOnlyRegularFiles;
    plainFileLayer.xDelete = DeleteOnlyRegularFiles;
    return sqlite3_vfs_register(&plainFileLayer, 0) == SQLITE_OK;
  }();
  return registered ? kPlainFileLayerName : nullptr;
}

}  // namespace

int OpenGameDatabase(const char16_t* fileName, sqlite3** db) {
  *db = nullptr;
  // Both files are shipped with their tables: a missing one is not made (an
  // empty file would stand in for it at the next start).
  const std::string utf8 = core::Utf16ToUtf8(fileName != nullptr ? fileName : u"");
  sqlite3* opened = nullptr;
  const int rc = sqlite3_open_v2(utf8.c_str(), &opened, SQLITE_OPEN_READWRITE, GameFileLayer());
  if (rc != SQLITE_OK) {
    sqlite3_close(opened);
    return rc;
  }
  sqlite3_busy_timeout(opened, databaseLockWaitMs);
  *db = opened;
  return rc;
}

int CloseGameDatabase(sqlite3* db) { return db != nullptr ? sqlite3_close(db) : 0; }

int ExecStatement(sqlite3* db, const char* sql, RowCallback callback, void* context) {
  if (db == nullptr) return SQLITE_MISUSE;
  return sqlite3_exec(db, sql, callback, context, nullptr);
}

int BeginTransaction(sqlite3* db) { return ExecStatement(db, "BEGIN"); }
int CommitTransaction(sqlite3* db) { return ExecStatement(db, "COMMIT"); }
int RollbackTransaction(sqlite3* db) { return ExecStatement(db, "ROLLBACK"); }

sqlite3_stmt* PrepareStatement(sqlite3* db, const char* sql, int* result) {
  sqlite3_stmt* statement = nullptr;
  int rc = db != nullptr ? sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) : SQLITE_MISUSE;
  if (result != nullptr) *result = rc;
  if (rc != SQLITE_OK) {
    if (statement != nullptr) sqlite3_finalize(statement);
    return nullptr;
  }
  return statement;
}

int ResetStatement(sqlite3_stmt* statement) {
  return statement != nullptr ? sqlite3_reset(statement) : SQLITE_MISUSE;
}

int StepStatement(sqlite3_stmt* statement) {
  return statement != nullptr ? sqlite3_step(statement) : kStepMisuse;
}

int ChangedRowCount(sqlite3* db) { return db != nullptr ? sqlite3_changes(db) : 0; }

int FinalizeStatement(sqlite3_stmt* statement) {
  return statement != nullptr ? sqlite3_finalize(statement) : SQLITE_OK;
}

int BindInt(sqlite3_stmt* statement, int index, int value) {
  return statement != nullptr ? sqlite3_bind_int(statement, index, value) : SQLITE_MISUSE;
}

int BindInt64(sqlite3_stmt* statement, int index, std::int64_t value) {
  return statement != nullptr ? sqlite3_bind_int64(statement, index, value) : SQLITE_MISUSE;
}

int BindSjisText(sqlite3_stmt* statement, int index, const char* sjis) {
  if (statement == nullptr) return SQLITE_MISUSE;
  std::string utf8 = SjisToUtf8Text(sjis);
  return sqlite3_bind_text(statement, index, utf8.c_str(), -1, SQLITE_TRANSIENT);
}

int BindUtf8Text(sqlite3_stmt* statement, int index, const char* utf8) {
  if (statement == nullptr) return SQLITE_MISUSE;
  return sqlite3_bind_text(statement, index, utf8 != nullptr ? utf8 : "", -1, SQLITE_TRANSIENT);
}

int ColumnInt(sqlite3_stmt* statement, int column) {
  const std::int64_t value = ColumnInt64(statement, column);
  if (value < INT_MIN) return INT_MIN;
  if (value > INT_MAX) return INT_MAX;
  return static_cast<int>(value);
}

std::int64_t ColumnInt64(sqlite3_stmt* statement, int column) {
  return statement != nullptr ? sqlite3_column_int64(statement, column) : 0;
}

std::size_t ColumnTextUtf8ToSjis(sqlite3_stmt* statement, int column, char* dst,
                                 std::size_t dstSize) {
  const unsigned char* text = statement != nullptr ? sqlite3_column_text(statement, column) : nullptr;
  return Utf8ToSjisBounded(dst, dstSize, reinterpret_cast<const char*>(text));
}

std::size_t ColumnTextUtf16ToSjis(sqlite3_stmt* statement, int column, char* dst,
                                  std::size_t dstSize) {
  const void* text = statement != nullptr ? sqlite3_column_text16(statement, column) : nullptr;
  return Utf16ToSjisBounded(dst, dstSize, static_cast<const char16_t*>(text));
}
