#pragma once

// std
#include <string>
#include <vector>

namespace platform {

// A statement as a PostgreSQL server takes it: $1, $2, ... in place of the :name parameters,
// and the names they stand for, in the order of their numbers.
struct ServerStatement {
    std::string text;
    std::vector<std::string> paramNames;
};

// The one place where the program's statements, written for SQLite, are adapted to PostgreSQL.
// Everything else runs as written. What changes, and why:
//  - :name parameters become $n (one number per distinct name, compared ignoring letter case);
//  - a sub-select in FROM or JOIN without an alias gets one (PostgreSQL 15 requires it);
//  - a divisor d becomes NULLIF(d, 0): SQLite answers NULL to a division by zero, PostgreSQL
//    fails the whole statement;
//  - each ORDER BY item gets SQLite's place for NULLs (first ascending, last descending),
//    PostgreSQL's default being the opposite.
// Texts in quotes and comments are left alone.
ServerStatement AdaptForServer(const std::string &sql);

} // namespace platform
