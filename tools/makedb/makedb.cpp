// Builds an SQLite database file from SQL text files.
//
//   makedb [--keep-existing] OUT.db IN.sql [IN.sql ...]
//
// The file is written beside OUT.db under a temporary name and renamed over it only when every
// statement ran, so a failed build never leaves a half-written database. With --keep-existing
// an OUT.db that already exists is left untouched (it holds the users' data).

// third-party
#include <sqlite3.h>
// std
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool runSql(sqlite3 *db, const std::string &sql, const std::string &source)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::cerr << "makedb: " << source << ": " << (error ? error : "unknown error") << "\n";
        sqlite3_free(error);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    bool keepExisting = false;
    if (!args.empty() && args.front() == "--keep-existing") {
        keepExisting = true;
        args.erase(args.begin());
    }
    if (args.size() < 2) {
        std::cerr << "usage: makedb [--keep-existing] OUT.db IN.sql [IN.sql ...]\n";
        return 2;
    }
    const fs::path out = args.front();
    if (keepExisting && fs::exists(out))
        return 0;

    const fs::path temp = out.string() + ".building";
    fs::remove(temp);
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        std::cerr << "makedb: cannot create " << temp << "\n";
        sqlite3_close(db);
        return 1;
    }
    bool ok = runSql(db, "PRAGMA journal_mode=DELETE; BEGIN;", "setup");
    for (size_t i = 1; ok && i < args.size(); ++i) {
        std::ifstream in(args[i], std::ios::binary);
        if (!in) {
            std::cerr << "makedb: cannot read " << args[i] << "\n";
            ok = false;
            break;
        }
        std::ostringstream text;
        text << in.rdbuf();
        ok = runSql(db, text.str(), args[i]);
    }
    ok = ok && runSql(db, "COMMIT;", "commit");
    sqlite3_close(db);
    if (!ok) {
        fs::remove(temp);
        return 1;
    }
    std::error_code error;
    fs::rename(temp, out, error);
    if (error) {
        std::cerr << "makedb: cannot rename " << temp << " to " << out << ": " << error.message() << "\n";
        fs::remove(temp);
        return 1;
    }
    return 0;
}
