// A loadable SQLite extension with the client's T-SQL functions and the server's collation, so that
// other tools (the sqlite3 shell, Python's sqlite3, the SQLite ODBC driver) can read the embedded
// databases, whose text columns declare that collation:
//     sqlite> .load /usr/lib/x86_64-linux-gnu/ops-client/ops_sqlite
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include "db/Dialect.h"

namespace {

int registerAll(sqlite3 *db, char **errorMessage, const sqlite3_api_routines *api)
{
    SQLITE_EXTENSION_INIT2(api);
    if (db::registerTsqlFunctions(db) && db::registerServerCollation(db))
        return SQLITE_OK;
    if (errorMessage)
        *errorMessage = sqlite3_mprintf("ops_sqlite: the functions or the collation could not be registered");
    return SQLITE_ERROR;
}

} // namespace

#define OPS_EXPORT extern "C" __attribute__((visibility("default")))

// The entry point SQLite derives from the file name ops_sqlite.so ...
OPS_EXPORT int sqlite3_opssqlite_init(sqlite3 *db, char **errorMessage, const sqlite3_api_routines *api)
{
    return registerAll(db, errorMessage, api);
}

// ... and the generic one, for a copy under another name.
OPS_EXPORT int sqlite3_extension_init(sqlite3 *db, char **errorMessage, const sqlite3_api_routines *api)
{
    return registerAll(db, errorMessage, api);
}
