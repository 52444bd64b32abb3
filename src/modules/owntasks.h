#pragma once

// own
#include "cataloguecheck.h"
#include "platform/sqlconnection.h"
// std
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A refused change of the teacher's tasks; what() is a Russian sentence for the user.
class TOwnTasksError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The subjects and tasks a teacher or a parent makes, kept in players.db beside the players
// and their progress (tOwnCategories, tOwnTasks): shared as the players are, untouched by a
// rebuild or an online update of the catalogue. Their ids start above every id a catalogue may
// hold, so progress rows and choices stored with a player never take one for the other. A
// removed task stays in the file, hidden, with its progress rows.
class TOwnTasks
{
public:
    // The first id of one's own subjects and tasks: the catalogue check refuses higher ids.
    static constexpr int32_t FirstId = static_cast<int32_t>(TCatalogueCheck::MaxId) + 1;
    // Characters of a subject's or a task's name.
    static constexpr int64_t MaxNameChars = TCatalogueCheck::MaxTextChars;

    struct Subject {
        int32_t id;
        std::string name;
        bool own;
    };
    struct Task {
        int32_t id;
        std::string name;
        int32_t categoryId;
        std::string subject;
        std::vector<std::string> questions;
        std::vector<std::string> answers;
    };

    static bool IsOwnId(int64_t AId) { return AId >= FirstId; }

    // APlayers: the open players.db; ACatalogue: the open tasks.db, whose subjects and tasks
    // count for names and may hold one's own tasks (nullptr: one's own subjects only).
    TOwnTasks(platform::SqlConnection &APlayers, platform::SqlConnection *ACatalogue);

    // The listed subjects: the catalogue's, then one's own (those without a task too).
    std::vector<Subject> Subjects();
    // The subject named ANameas people read names (case, blanks around, ё as е), if listed.
    std::optional<Subject> FindSubject(const std::string &AName);
    // One's own listed tasks, by subject and order; with their items when AWithItems.
    std::vector<Task> Tasks(bool AWithItems = false);
    std::optional<Task> FindTask(int32_t AId);

    // Stores a task in the subject ASubject (found by name, or made as one's own), all in one
    // transaction; returns its id. Throws TOwnTasksError for a name that is empty, too long, or
    // taken by another task of the subject; DbError when the file cannot be written.
    int32_t Add(const std::string &ASubject, const std::string &AName, const std::vector<std::string> &AQuestions,
                const std::vector<std::string> &AAnswers);
    // Gives the task another name or other items. Throws as Add does, and for an unknown id.
    void Rename(int32_t AId, const std::string &AName);
    void Replace(int32_t AId, const std::vector<std::string> &AQuestions, const std::vector<std::string> &AAnswers);
    // Hides the task; its progress rows stay. Throws for an unknown id.
    void Remove(int32_t AId);

    // The name as stored: blanks around it removed; throws TOwnTasksError when it is refused.
    static std::string CheckedName(const std::string &AName, const std::string &AWhat);

private:
    Task RequireTask(int32_t AId);
    // Throws when the subject already shows a task of that name (other than AExceptId).
    void RequireFreeName(int32_t ACategoryId, const std::string &ASubject, const std::string &AName, int32_t AExceptId);
    // The id after the largest of ATable (FirstId at least); only inside the write transaction
    // that stores the row.
    int32_t NextId(const char *ATable);

    platform::SqlConnection &m_players;
    platform::SqlConnection *m_catalogue;
};
