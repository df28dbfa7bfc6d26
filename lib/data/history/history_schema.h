#pragma once
#include "sqlite_db.h"

#include <functional>
#include <vector>

// The database's layout, built up by numbered steps; PRAGMA user_version holds the last one applied.
namespace HistorySchema {

using Migration = std::function<void(SqliteDb &)>;

// The steps of this version of the app, the first one numbered 1.
const std::vector<Migration> &migrations();

// Applies the steps the file lacks, each in its own transaction; a file holding data is copied to
// "<path>.before-v<N>" before step N. Throws when the file is newer than these steps.
void migrate(SqliteDb &db, const QString &path, const std::vector<Migration> &steps = migrations());

} // namespace HistorySchema
