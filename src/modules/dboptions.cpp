// own
#include "dboptions.h"
#include "platform/appdir.h"

TdtmOptions *dtmOptions = nullptr;

TdtmOptions::TdtmOptions()
    : qrySettings(conOptions, "qrySettings")
{
    qrySettings.setSql("SELECT *,\n"
                       "CAST( name as VARCHAR) as shortName\n"
                       "FROM tSettings");
    qrySettings.setUpdateSql("UPDATE tSettings\n"
                             "SET intValue=:intValue,\n"
                             "    stringValue=:stringValue\n"
                             "WHERE name=:name");
    qrySettings.setInsertSql("INSERT INTO tSettings (name, intValue, stringValue)\n"
                             "VALUES (:name, :intValue, :stringValue)");
}

void TdtmOptions::Connect()
{
    conOptions.close();
    conOptions.setDatabasePath(platform::OptionsDbPath());
    conOptions.open();
    qrySettings.open();
}

void TdtmOptions::SelectSettingByName(const std::string &AName)
{
    qrySettings.setFilter("shortName", platform::SqlValue(AName));
}

int32_t TdtmOptions::GetIntSetting(const std::string &AName)
{
    SelectSettingByName(AName);
    return qrySettings.asInteger("intValue");
}

std::string TdtmOptions::GetStringSetting(const std::string &AName)
{
    SelectSettingByName(AName);
    return qrySettings.asString("stringValue");
}

void TdtmOptions::EditSetting(const std::string &AName)
{
    SelectSettingByName(AName);
    if (qrySettings.isEmpty()) {
        // The update statement would change no row and the value would be lost.
        qrySettings.append();
        qrySettings.setField("name", AName);
        qrySettings.setField("shortName", AName);
    } else {
        qrySettings.edit();
    }
}

void TdtmOptions::SaveIntSetting(const std::string &AName, int32_t AValue)
{
    EditSetting(AName);
    qrySettings.setField("intValue", AValue);
    qrySettings.post();
}

void TdtmOptions::SaveStringSetting(const std::string &AName, const std::string &AValue)
{
    EditSetting(AName);
    qrySettings.setField("stringValue", AValue);
    qrySettings.post();
}

std::string TdtmOptions::WebSiteAddress()
{
    const std::string stored = dtmOptions ? dtmOptions->GetStringSetting(WebSiteSetting) : std::string();
    return stored.empty() ? std::string(WebSiteUrl) : stored;
}
