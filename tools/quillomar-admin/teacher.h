#pragma once

// own
#include "command.h"
// std
#include <vector>

// The group "teacher": the teacher's password of the players database the game uses.
std::vector<TAdminCommand> TeacherCommands();
