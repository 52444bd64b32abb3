#pragma once

// own
#include "platform/sqlconnection.h"
// std
#include <cstdint>
#include <string>
#include <vector>

// What the children have learnt, read from the progress rows of players.db for a teacher: per
// child and task the items answered right, wrong and not yet, and the items most often wrong.
// Removed players are left out. A child's own list, and the list of every child, hold only the
// tasks the child has begun.
class TResults
{
public:
    // One child on one task.
    struct Row {
        int32_t playerId = 0;
        std::string player;
        int32_t taskId = 0;
        std::string task;
        std::string subject;
        int32_t grade = 0; // the school grade of a catalogue task; 0 for one's own
        int32_t right = 0;
        int32_t wrong = 0;
        int32_t total = 0; // the task's items when the row was saved; its items now when never played
        bool played = false; // there is a progress row
        std::vector<std::string> wrongItems; // the questions answered wrong and not yet put right
        // Some item answered, right or wrong: a progress row is also kept for a task only set up.
        bool Begun() const { return played && right + wrong > 0; }
        int32_t NotYet() const { return total > right + wrong ? total - right - wrong : 0; }
        // Per mille right, as the records window shows it; -1 when there are no items.
        int32_t Score() const { return total > 0 ? 1000 * right / total : -1; }
        // "12 из 33 верно".
        std::string ScoreText() const;
    };
    struct WrongItem {
        std::string question;
        int32_t children; // how many children have it wrong now
    };
    // One task: every listed child, best first, and the items most often wrong.
    struct Task {
        std::vector<Row> children;
        std::vector<WrongItem> mostOftenWrong;
    };
    // A task to read: its id, its name, its number of distinct questions now, its subject and
    // its school grade (0 when it has none).
    struct TaskInfo {
        int32_t id;
        std::string name;
        int32_t items;
        std::string subject;
        int32_t grade;
    };

    explicit TResults(platform::SqlConnection &APlayers);

    // Every listed task: the catalogue's (when ACatalogue is open) by subject and order, then
    // one's own.
    static std::vector<TaskInfo> ListedTasks(platform::SqlConnection *ACatalogue, platform::SqlConnection &APlayers);
    // The number of distinct questions of a task's "|"-list.
    static int32_t ItemCount(const std::string &AQuestions);

    // The items of the children's lists of wrong items (each a "|"-list, one per child) that
    // are wrong with most children, most first, then by question; AMaxWrong of them at most.
    static std::vector<WrongItem> MostOftenWrong(const std::vector<std::string> &AWrongLists, size_t AMaxWrong);
    // The items of one child's list of wrong items, as stored.
    static std::vector<std::string> WrongItemsOf(platform::SqlConnection &APlayers, int32_t APlayerId, int32_t ATaskId);

    // Every listed child on one task; AMaxWrong items most often wrong, most first.
    Task ForTask(const TaskInfo &ATask, size_t AMaxWrong = 10);
    // One child on each of the tasks the child has begun, in their order.
    std::vector<Row> ForPlayer(int32_t APlayerId, const std::vector<TaskInfo> &ATasks);
    // Every listed child on every task the child has begun: children by name, tasks in their
    // order.
    std::vector<Row> All(const std::vector<TaskInfo> &ATasks);

    // A spreadsheet file of the rows, with a heading line, as LibreOffice, Gnumeric and Excel
    // open it without asking: UTF-8 with a byte-order mark, commas, fields quoted as RFC 4180
    // has it, CRLF. A cell a spreadsheet would take for a formula gets an apostrophe in front.
    static std::string Csv(const std::vector<Row> &ARows);

private:
    platform::SqlConnection &m_players;
};
