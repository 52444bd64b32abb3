#pragma once

// The `server` commands of quillomar-admin: the players database on a PostgreSQL server.

// own
#include "command.h"
// std
#include <vector>

namespace adminserver {

inline constexpr const char *GroupName = "server";
inline constexpr const char *GroupSummary = "база данных игроков на сервере PostgreSQL";

// init, import, export.
const std::vector<TAdminCommand> &Commands();

} // namespace adminserver
