// Access to the game's two SQLite databases, "Description" and "vector".
//
// Every operation follows one shape:
//
//   sqlite3* db = nullptr;
//   OpenGameDatabase(kDescriptionDatabase, &db);     // result only printed by some callers
//   sqlite3_stmt* st = PrepareStatement(db, "SELECT ... WHERE id = ?");
//   BindInt64(st, 1, slot);                           // every outside value is bound
//   if (StepStatement(st) == kStepRow) { ColumnInt(st, 0); ColumnTextUtf16ToSjis(st, 1, buf, sizeof buf); }
//   FinalizeStatement(st);
//   CloseGameDatabase(db);                            // also after a failed open
//
// Queries whose rows are wanted as texts, and UPDATEs without parameters, run
// through ExecStatement with a row callback (values arrive as UTF-8, NULL as
// a null pointer). Writes of several statements run between BeginTransaction
// and CommitTransaction; the first step that does not give kStepDone is
// followed by RollbackTransaction and no further statement.
//
// Every statement waits for a lock another program holds (up to
// kDatabaseLockWaitMs) before it fails.
//
// A failed prepare leaves a null statement: binds, resets and finalize then do
// nothing, the step returns kStepMisuse and column reads give 0 / "".
// Texts are bound as copies (SQLITE_TRANSIENT), so no two parameters ever
// share a buffer. Game text is Shift-JIS: BindSjisText converts it to UTF-8.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>

inline constexpr char16_t kDescriptionDatabase[] = u"Description";
inline constexpr char16_t kVectorDatabase[] = u"vector";

inline constexpr int kStepRow = 100;     // SQLITE_ROW
inline constexpr int kStepDone = 101;    // SQLITE_DONE
inline constexpr int kStepMisuse = 21;   // SQLITE_MISUSE (no statement)

using RowCallback = int (*)(void* context, int columnCount, char** values, char** names);

// How long a statement waits for a lock that another program (a backup, a
// database browser) holds on the file before it fails: 5 s, SQLite's busy
// timeout on every connection OpenGameDatabase makes.
inline constexpr int kDatabaseLockWaitMs = 5000;
// The wait each new connection gets: kDatabaseLockWaitMs. A test seam
// (ResetGameState leaves it as set): a test that holds a lock on purpose for
// longer than any wait shortens it.
extern int databaseLockWaitMs;

// Opens the relative file name for reading and writing without creating it;
// *db receives the connection, or null when the file cannot be opened (a
// missing file gives SQLITE_CANTOPEN). Close it in every case (null does
// nothing). Returns the result code.
int OpenGameDatabase(const char16_t* fileName, sqlite3** db);
// sqlite3_close; null does nothing. Returns the result code.
int CloseGameDatabase(sqlite3* db);

// sqlite3_exec with an optional row callback; the error text is not used.
int ExecStatement(sqlite3* db, const char* sql, RowCallback callback = nullptr,
                  void* context = nullptr);
int BeginTransaction(sqlite3* db);      // "BEGIN"
int CommitTransaction(sqlite3* db);     // "COMMIT"
int RollbackTransaction(sqlite3* db);   // "ROLLBACK"

// sqlite3_prepare_v2 over the whole text; null when it fails. *result (when
// given) receives the prepare's result code for diagnostics.
sqlite3_stmt* PrepareStatement(sqlite3* db, const char* sql, int* result = nullptr);
int ResetStatement(sqlite3_stmt* statement);
int StepStatement(sqlite3_stmt* statement);        // kStepMisuse for null
// Rows changed by the connection's last INSERT, UPDATE or DELETE; 0 for null.
int ChangedRowCount(sqlite3* db);
int FinalizeStatement(sqlite3_stmt* statement);

// Binds; parameters are numbered from 1.
int BindInt(sqlite3_stmt* statement, int index, int value);
int BindInt64(sqlite3_stmt* statement, int index, std::int64_t value);
int BindSjisText(sqlite3_stmt* statement, int index, const char* sjis);   // converted to UTF-8, copied
int BindUtf8Text(sqlite3_stmt* statement, int index, const char* utf8);   // copied

// Column reads after a step; columns are numbered from 0. After a step that
// gave no row (or on a null statement) ints read 0 and texts "".
// ColumnInt reads the stored 64-bit value clamped into the int range.
int ColumnInt(sqlite3_stmt* statement, int column);
std::int64_t ColumnInt64(sqlite3_stmt* statement, int column);
// The UTF-8 column (sqlite3_column_text) converted to Shift-JIS, cut to fit.
std::size_t ColumnTextUtf8ToSjis(sqlite3_stmt* statement, int column, char* dst, std::size_t dstSize);
// The UTF-16 column (sqlite3_column_text16) converted to Shift-JIS, cut to fit.
std::size_t ColumnTextUtf16ToSjis(sqlite3_stmt* statement, int column, char* dst,
                                  std::size_t dstSize);
