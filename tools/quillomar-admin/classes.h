#pragma once

// own
#include "command.h"
// std
#include <vector>

// The group "class": the teacher's classes and who is in which (add, rename, remove, list, put,
// import), in the players database the game uses.
std::vector<TAdminCommand> ClassCommands();
