#pragma once
// Small helpers for the preference store tests: a scratch folder and a plain
// SQLite connection that looks at a store file behind the store's back.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace mp::test {

/// A fresh folder under the system temp folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "motorpool-prefs-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed for " << pattern;
    path_ = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

/// One stored row as SQLite holds it.
struct StoredRow {
  std::string kind;
  int type = 0;  ///< SQLITE_INTEGER, SQLITE_FLOAT, ...
  double value = 0.0;
  friend bool operator==(const StoredRow&, const StoredRow&) = default;
  friend std::ostream& operator<<(std::ostream& out, const StoredRow& row) {
    return out << row.kind << '/' << row.type << '/' << row.value;
  }
};

/// A plain connection to a store file, for checking and for provoking faults.
class RawDb {
 public:
  explicit RawDb(const std::filesystem::path& file) {
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << "cannot open " << file;
    sqlite3_busy_timeout(db_, 1000);
  }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;
  ~RawDb() { sqlite3_close(db_); }

  /// Runs SQL and fails the test when SQLite refuses it.
  void exec(std::string_view sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << (error != nullptr ? error : "?");
    }
    sqlite3_free(error);
  }

  /// The first column of the first row as text; nullopt when there is no row.
  std::optional<std::string> text(std::string_view sql) {
    sqlite3_stmt* statement = nullptr;
    std::optional<std::string> out;
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
      return out;
    }
    if (sqlite3_step(statement) == SQLITE_ROW) {
      const auto* value = sqlite3_column_text(statement, 0);
      out = value != nullptr ? reinterpret_cast<const char*>(value) : "";
    }
    sqlite3_finalize(statement);
    return out;
  }

  /// Every row of the prefs table by key.
  std::map<std::string, StoredRow> rows() {
    std::map<std::string, StoredRow> out;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM prefs", -1, &statement, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "reading prefs: " << sqlite3_errmsg(db_);
      return out;
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
      out[reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))] = {
          reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)), sqlite3_column_type(statement, 2),
          sqlite3_column_double(statement, 2)};
    }
    sqlite3_finalize(statement);
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

inline StoredRow intRow(double value) { return {"int", SQLITE_INTEGER, value}; }
inline StoredRow floatRow(double value) { return {"float", SQLITE_FLOAT, value}; }

inline std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline int countOf(std::string_view haystack, std::string_view needle) {
  int n = 0;
  for (auto at = haystack.find(needle); at != std::string_view::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

}  // namespace mp::test
