#pragma once
// SQLite's allocations recycled per size (sqlite_memory.cpp); the store calls
// this before it opens a connection.

namespace mp::detail {
void recycleSqliteMemory();
}  // namespace mp::detail
