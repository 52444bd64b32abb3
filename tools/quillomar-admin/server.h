#pragma once

// The `server` commands of quillomar-admin: the players database on a PostgreSQL server.

// std
#include <functional>
#include <string>
#include <vector>

namespace adminserver {

struct ServerCommand {
    const char *name;
    const char *arguments;
    const char *summary;
    const char *help;
    // Returns the exit status: 0 done, 1 refused or failed, 2 a command line it does not understand.
    std::function<int(const std::vector<std::string> &)> run;
};

inline constexpr const char *GroupName = "server";
inline constexpr const char *GroupSummary = "база данных игроков на сервере PostgreSQL";

// init, import, export.
const std::vector<ServerCommand> &Commands();

} // namespace adminserver
