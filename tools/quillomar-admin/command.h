#pragma once

// One command of quillomar-admin as its group lists it; every group's file returns its commands
// in this form.

// std
#include <functional>
#include <string>
#include <vector>

struct TAdminCommand {
    const char *name;
    const char *arguments;
    const char *summary;
    const char *help;
    // Returns the exit status: 0 done, 1 refused or failed, 2 a command line it does not understand.
    std::function<int(const std::vector<std::string> &)> run;
};
