#pragma once

// own
#include "platform/sqlconnection.h"
// std
#include <cstdint>
#include <string>
#include <vector>

class TPlayersDataModule;

// The results of every listed pupil as an Excel workbook (.xlsx), one sheet per class (and one
// for the pupils in no class): class, pupil, subject, task, grade, share right, turns and the
// last game, one row per task a pupil has begun.
class TResultsWorkbook
{
public:
    // Writes the workbook to APath, whole or not at all (platform::WriteWholeThrough); ANowMs:
    // the moment the program's clock tells. Returns "" or, when it could not be written, why
    // (Russian, for the user).
    static std::string Save(TPlayersDataModule &APlayers, platform::SqlConnection *ACatalogue, const std::string &APath,
                            int64_t ANowMs);
    // A sheet's name as a spreadsheet takes it: without the characters [ ] : * ? / \, at most 31
    // letters, not empty; ATaken names (in any letter case) get a number after them.
    static std::string SheetName(const std::string &AName, const std::vector<std::string> &ATaken);
};
