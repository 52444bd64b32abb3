#pragma once

// The tasks of a catalogue file as the catalogue tests read them.

// own
#include "platform/text.h"
// third-party
#include <sqlite3.h>
// std
#include <stdexcept>
#include <string>
#include <vector>

namespace catalogue {

struct Task {
    int id = 0;
    int categoryId = 0;
    int orderNumber = 0;
    int grade = 0;
    std::string name;
    std::vector<std::string> questions;
    // The true answers in the order of the questions, then the answers shown only as wrong ones.
    std::vector<std::string> answers;
};

// Every listed task of the catalogue at path, by subject and order.
inline std::vector<Task> LoadTasks(const std::string &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + path);
    }
    sqlite3_stmt *stmt = nullptr;
    const char *sql = "SELECT t.id, t.categoryId, t.orderNumber, t.grade, t.name, t.questions, t.answers "
                      "FROM tTasks t JOIN tCategories c ON c.id = t.categoryId "
                      "WHERE t.isDeleted = 0 AND c.isDeleted = 0 ORDER BY c.orderNumber, t.orderNumber";
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        const std::string error = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error(error);
    }
    auto text = [&](int column) {
        const auto *value = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        return std::string(value ? value : "");
    };
    std::vector<Task> tasks;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        Task task;
        task.id = sqlite3_column_int(stmt, 0);
        task.categoryId = sqlite3_column_int(stmt, 1);
        task.orderNumber = sqlite3_column_int(stmt, 2);
        task.grade = sqlite3_column_int(stmt, 3);
        task.name = text(4);
        task.questions = platform::SplitPieces(text(5));
        task.answers = platform::SplitPieces(text(6));
        tasks.push_back(std::move(task));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return tasks;
}

} // namespace catalogue
