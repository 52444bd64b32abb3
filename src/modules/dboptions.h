#pragma once

// own
#include "platform/dataset.h"
#include "platform/sqlconnection.h"
// std
#include <cstdint>
#include <string>

// The program's named options in options.db: small values that belong to no player.
class TdtmOptions
{
public:
    TdtmOptions();

    platform::SqlConnection conOptions;
    platform::Dataset qrySettings;

    // Opens options.db beside the executable and reads every option row once.
    void Connect();
    // Makes the row of option AName (exact, case-sensitive) the only visible and current row.
    void SelectSettingByName(const std::string &AName);
    // The option's intValue; 0 when the row is missing or the value is NULL.
    int32_t GetIntSetting(const std::string &AName);
    // Stores AValue as the option's intValue and commits; a missing row is added.
    void SaveIntSetting(const std::string &AName, int32_t AValue);
    // The option's stringValue; the empty text when the row is missing or the value is NULL.
    std::string GetStringSetting(const std::string &AName);
    // Stores AValue as the option's stringValue and commits, keeping its intValue; a missing row
    // is added.
    void SaveStringSetting(const std::string &AName, const std::string &AValue);

    // The program's web page, opened from the main window and the about box.
    static constexpr const char *WebSiteUrl = "https://quillomar.example/quillomar";
    // The option (its stringValue) that names another web page.
    static constexpr const char *WebSiteSetting = "WebSiteUrl";
    // The WebSiteSetting option of the program's options (dtmOptions), or WebSiteUrl when there
    // are no options yet or the option is missing or empty.
    static std::string WebSiteAddress();

private:
    // Puts the row of option AName in edit mode, appending it when missing.
    void EditSetting(const std::string &AName);
};

extern TdtmOptions *dtmOptions;
