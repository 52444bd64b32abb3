#pragma once

// own
#include "command.h"
// std
#include <vector>

// The group "tasks": the teacher's own tasks in players.db (import, export, list, remove).
std::vector<TAdminCommand> TasksCommands();
// The group "results": every child's results on the tasks begun, as a spreadsheet file.
std::vector<TAdminCommand> ResultsCommands();
