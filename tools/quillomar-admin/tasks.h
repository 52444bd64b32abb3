#pragma once

// std
#include <string>
#include <vector>

// One command of quillomar-admin as its group lists it.
struct TAdminCommand {
    const char *name;
    const char *arguments;
    const char *summary;
    const char *help;
    int (*run)(const std::vector<std::string> &args);
};

// The group "tasks": the teacher's own tasks in players.db (import, export, list, remove).
std::vector<TAdminCommand> TasksCommands();
// The group "results": every child's results on every task, as a spreadsheet file.
std::vector<TAdminCommand> ResultsCommands();
