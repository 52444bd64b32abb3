// own
#include "cataloguecheck.h"
#include "dbtasks.h"
#include "platform/appdir.h"
#include "platform/text.h"
// third-party
#include <sqlite3.h>
// std
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace {

using Reasons = std::vector<std::string>;

// More reasons than this only hide the first ones; the rest are summed up in one line.
constexpr size_t MaxReasons = 20;
// A single value the engine may hand out while checking: the longest task text allowed fits
// several times over, a 20 MB question does not.
constexpr int MaxValueBytes = 4 * 1024 * 1024;
// How a subject's or task's text is bounded as a whole before it is read piece by piece.
constexpr int64_t MaxTaskTextChars = TCatalogueCheck::MaxItemsPerTask * (TCatalogueCheck::MaxTextChars + 1);

std::string Str(int64_t value)
{
    return std::to_string(value);
}

class Statement
{
public:
    Statement(sqlite3 *db, const std::string &sql) { m_rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &m_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool prepared() const { return m_rc == SQLITE_OK; }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int step()
    {
        if (m_rc != SQLITE_OK)
            return m_rc;
        return sqlite3_step(m_stmt);
    }
    int64_t integer(int column) const { return sqlite3_column_int64(m_stmt, column); }
    std::string text(int column) const
    {
        const auto *value = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        return value ? std::string(value, static_cast<size_t>(sqlite3_column_bytes(m_stmt, column))) : std::string();
    }
    bool isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

private:
    sqlite3_stmt *m_stmt = nullptr;
    int m_rc = SQLITE_ERROR;
};

// The read-only handle of the raw checks, with the engine's work bounded in time and size.
class CheckedFile
{
public:
    explicit CheckedFile(const std::string &path)
    {
        m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(TCatalogueCheck::CheckTimeLimitSeconds);
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            error = db ? sqlite3_errmsg(db) : "out of memory";
            sqlite3_close(db);
            db = nullptr;
            return;
        }
        sqlite3_limit(db, SQLITE_LIMIT_LENGTH, MaxValueBytes);
        sqlite3_progress_handler(db, 10000, &CheckedFile::OverTime, this);
    }
    ~CheckedFile() { sqlite3_close(db); }
    CheckedFile(const CheckedFile &) = delete;
    CheckedFile &operator=(const CheckedFile &) = delete;

    bool timedOut() const { return m_timedOut; }
    std::string lastError() const { return db ? sqlite3_errmsg(db) : error; }

    sqlite3 *db = nullptr;
    std::string error;

private:
    static int OverTime(void *self)
    {
        auto *file = static_cast<CheckedFile *>(self);
        if (std::chrono::steady_clock::now() < file->m_deadline)
            return 0;
        file->m_timedOut = true;
        return 1;
    }

    std::chrono::steady_clock::time_point m_deadline;
    bool m_timedOut = false;
};

// Thrown inside the raw checks when the engine fails: the check stops with this reason.
struct EngineFailure {
    std::string reason;
};

[[noreturn]] void FailEngine(const CheckedFile &file, const std::string &what)
{
    if (file.timedOut())
        throw EngineFailure{TCatalogueCheck::TimeLimitReason()};
    if (file.db && sqlite3_errcode(file.db) == SQLITE_TOOBIG)
        throw EngineFailure{"в файле есть слишком длинное значение (больше " + Str(MaxValueBytes / (1024 * 1024))
                            + " МБ)"};
    throw EngineFailure{what + ": " + file.lastError()};
}

int64_t QueryInteger(const CheckedFile &file, const std::string &sql)
{
    Statement statement(file.db, sql);
    const int rc = statement.step();
    if (rc != SQLITE_ROW)
        FailEngine(file, "не удалось прочитать файл");
    return statement.integer(0);
}

// The first row's columns of sql, or nothing when it has no row.
std::optional<std::vector<std::string>> QueryRow(const CheckedFile &file, const std::string &sql, int columns)
{
    Statement statement(file.db, sql);
    const int rc = statement.step();
    if (rc == SQLITE_DONE)
        return std::nullopt;
    if (rc != SQLITE_ROW)
        FailEngine(file, "не удалось прочитать файл");
    std::vector<std::string> row;
    for (int i = 0; i < columns; ++i)
        row.push_back(statement.text(i));
    return row;
}

size_t Utf8Length(const std::string &text)
{
    size_t count = 0;
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

// A value of the file quoted in a reason: its beginning, cut on a character's boundary.
std::string Clip(const std::string &text, size_t maxChars = 40)
{
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++chars > maxChars)
            return text.substr(0, i) + "…";
    return text;
}

struct TableColumns {
    const char *table;
    std::vector<const char *> columns;
};

// Every table and column the program reads from the catalogue.
const std::vector<TableColumns> &CatalogueColumns()
{
    static const std::vector<TableColumns> columns = {
        {"tCategories", {"id", "name", "isDeleted", "orderNumber"}},
        {"tTasks", {"id", "name", "categoryId", "isDeleted", "orderNumber", "questions", "answers"}},
        {"tLevels", {"id", "name", "DefExpositionId", "DefTimeToSearchId", "DefQuestionCountId"}},
        {"tExpositions", {"id", "name"}},
        {"tTimeToSearchs", {"id", "name"}},
        {"tQuestionCounts", {"id", "name"}},
        {"tTimes", {"id", "name"}},
        {"tSounds", {"id", "name"}},
        {"tSpeeds", {"id", "name"}},
        {"tTargetTypes", {"id", "name"}},
        {"tThems", {"id", "name", "key"}},
        {"tScreens", {"id", "name", "key"}},
        {"tVersions", {"id"}},
    };
    return columns;
}

// The names the program gives the values it works out of a row (a name cast to text, the
// catalogue's version): a column of the file by such a name would stand in for them.
const std::vector<const char *> &DerivedColumns()
{
    static const std::vector<const char *> names = {"shortName", "shortKey", "dbVersion", "subjectName"};
    return names;
}

// Columns holding a number or a short key: no value of theirs is longer than this in bytes.
constexpr int64_t MaxShortValueBytes = 64;

bool IsTextColumn(const std::string &column)
{
    return column == "name" || column == "questions" || column == "answers";
}

// A lookup list, the title the user knows it by, and the row a new player starts on (none
// when the list has no default).
struct LookupList {
    const char *table;
    const char *title;
    std::optional<int64_t> defaultId;
};

const std::vector<LookupList> &LookupLists()
{
    static const std::vector<LookupList> lists = {
        {"tTimes", "длительность игры", TTasksDataModule::DefTimeId},
        {"tSounds", "звук", TTasksDataModule::DefSoundId},
        {"tSpeeds", "скорость", TTasksDataModule::DefSpeedId},
        {"tLevels", "уровень", TTasksDataModule::DefLevelId},
        {"tTargetTypes", "вид мишени", TTasksDataModule::DefTargetTypeId},
        {"tScreens", "экран", TTasksDataModule::DefScreenId},
        {"tThems", "цветовая тема", TTasksDataModule::DefThemId},
        {"tExpositions", "показ", std::nullopt},
        {"tQuestionCounts", "число вопросов", std::nullopt},
        {"tTimeToSearchs", "время на поиск", std::nullopt},
        {"tVersions", "версия каталога", std::nullopt},
    };
    return lists;
}

bool IsThemeKey(const std::string &key)
{
    if (key.empty() || static_cast<int64_t>(key.size()) > TCatalogueCheck::MaxThemeKeyChars)
        return false;
    for (const char c : key) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!plain)
            return false;
    }
    return true;
}

bool IsReadableFile(const std::string &path)
{
    struct stat info {
    };
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    std::ifstream in(path, std::ios::binary);
    return static_cast<bool>(in);
}

class Checker
{
public:
    // missingPictures: where a theme's missing picture goes when one complete theme is enough;
    // null when every theme must have its pictures.
    Checker(const std::string &path, const std::string &picturesDir, Reasons *missingPictures)
        : m_path(path)
        , m_picturesDir(picturesDir)
        , m_missingPictures(missingPictures)
    {
    }

    Reasons run()
    {
        if (!checkFile())
            return m_reasons;
        CheckedFile file(m_path);
        if (!file.db) {
            add("файл не открывается: " + file.error);
            return m_reasons;
        }
        try {
            // Nothing but the schema is read until views and triggers are ruled out: a view
            // can run for ever, a trigger can do anything.
            if (!checkSchema(file))
                return m_reasons;
            const auto check = QueryRow(file, "PRAGMA quick_check", 1);
            if (!check || (*check)[0] != "ok") {
                add("файл повреждён" + (check ? ": " + (*check)[0] : std::string()));
                return m_reasons;
            }
            if (!checkSizes(file))
                return m_reasons;
            checkLookups(file);
            checkSubjectsAndTasks(file);
            checkThemes(file);
        } catch (const EngineFailure &failure) {
            add(failure.reason);
        }
        if (m_reasons.empty())
            readAsTheProgramDoes();
        return m_reasons;
    }

    // After run: whether one theme at least has all of its pictures.
    bool anyThemeComplete() const { return m_anyThemeComplete; }

private:
    void add(const std::string &reason) { m_reasons.push_back(reason); }

    bool checkFile()
    {
        struct stat info {
        };
        if (::stat(m_path.c_str(), &info) != 0) {
            add("файл не найден");
            return false;
        }
        if (!S_ISREG(info.st_mode)) {
            add("это не обычный файл");
            return false;
        }
        if (info.st_size > TCatalogueCheck::MaxFileBytes) {
            add("файл слишком большой: " + Str(info.st_size / (1024 * 1024)) + " МБ, можно не больше "
                + Str(TCatalogueCheck::MaxFileBytes / (1024 * 1024)) + " МБ");
            return false;
        }
        char header[100] = {};
        std::ifstream in(m_path, std::ios::binary);
        if (!in) {
            add("файл не читается");
            return false;
        }
        in.read(header, sizeof header);
        if (in.gcount() != static_cast<std::streamsize>(sizeof header)
            || std::memcmp(header, "SQLite format 3", 16) != 0) {
            add("это не файл базы данных SQLite");
            return false;
        }
        // Bytes 18 and 19 are 2 in write-ahead-log mode, which a shared folder cannot carry.
        if (header[18] != 1 || header[19] != 1) {
            add("файл сохранён в режиме журнала WAL; каталог должен быть в обычном режиме (journal_mode=DELETE)");
            return false;
        }
        return true;
    }

    bool checkSchema(const CheckedFile &file)
    {
        Statement statement(file.db, "SELECT type, name, coalesce(sql, '') FROM sqlite_master");
        std::vector<std::pair<std::string, std::string>> tables;
        int rc;
        while ((rc = statement.step()) == SQLITE_ROW) {
            const std::string type = statement.text(0);
            const std::string name = statement.text(1);
            if (type == "view")
                add("в файле есть представление (VIEW) «" + name + "»; каталог может содержать только таблицы");
            else if (type == "trigger")
                add("в файле есть триггер «" + name + "»; каталог может содержать только таблицы");
            else if (type == "table") {
                const std::string sql = statement.text(2);
                if (sqlite3_strnicmp(sql.c_str(), "CREATE VIRTUAL", 14) == 0)
                    add("в файле есть виртуальная таблица «" + name
                        + "»; каталог может содержать только обычные таблицы");
                tables.emplace_back(name, sql);
            }
        }
        if (rc != SQLITE_DONE)
            FailEngine(file, "файл повреждён или не является базой данных");
        if (!m_reasons.empty())
            return false;

        for (const TableColumns &wanted : CatalogueColumns()) {
            bool found = false;
            for (const auto &table : tables)
                found = found || sqlite3_stricmp(table.first.c_str(), wanted.table) == 0;
            if (!found) {
                add("нет таблицы " + std::string(wanted.table));
                continue;
            }
            Statement columns(file.db,
                              std::string("SELECT name, hidden FROM pragma_table_xinfo('") + wanted.table + "')");
            std::vector<std::string> present;
            while ((rc = columns.step()) == SQLITE_ROW) {
                if (columns.integer(1) != 0)
                    add("в таблице " + std::string(wanted.table) + " есть вычисляемый столбец «" + columns.text(0)
                        + "»; каталог может содержать только обычные столбцы");
                present.push_back(columns.text(0));
            }
            if (rc != SQLITE_DONE)
                FailEngine(file, "не удалось прочитать описание таблицы " + std::string(wanted.table));
            for (const std::string &name : present)
                for (const char *derived : DerivedColumns())
                    if (sqlite3_stricmp(name.c_str(), derived) == 0)
                        add("в таблице " + std::string(wanted.table) + " есть лишний столбец «" + name
                            + "»: этим именем программа называет своё значение, каталог не может его подменять");
            for (const char *column : wanted.columns) {
                bool has = false;
                for (const std::string &name : present)
                    has = has || sqlite3_stricmp(name.c_str(), column) == 0;
                if (!has)
                    add("в таблице " + std::string(wanted.table) + " нет столбца " + column);
            }
        }
        return m_reasons.empty();
    }

    // Row counts first, so that nothing below reads an unbounded amount.
    bool checkSizes(const CheckedFile &file)
    {
        for (const TableColumns &table : CatalogueColumns()) {
            const std::string name = table.table;
            const int64_t limit = name == "tTasks" ? TCatalogueCheck::MaxTasks
                : name == "tCategories"            ? TCatalogueCheck::MaxSubjects
                                                   : TCatalogueCheck::MaxLookupRows;
            const int64_t rows = QueryInteger(file, "SELECT count(*) FROM " + name);
            if (rows > limit)
                add("в таблице " + name + " слишком много строк: " + Str(rows) + ", можно не больше " + Str(limit));
        }
        if (!m_reasons.empty())
            return false;

        for (const TableColumns &table : CatalogueColumns()) {
            const std::string name = table.table;
            const int64_t lowest = (name == "tTasks" || name == "tCategories" || name == "tVersions") ? 1 : 0;
            const auto bad = QueryRow(file,
                                      "SELECT quote(id) FROM " + name + " WHERE typeof(id) <> 'integer' OR id < "
                                          + Str(lowest) + " OR id > " + Str(TCatalogueCheck::MaxId) + " LIMIT 1",
                                      1);
            if (bad)
                add("в таблице " + name + " недопустимый id " + Clip((*bad)[0]) + ": id должен быть целым числом от "
                    + Str(lowest) + " до " + Str(TCatalogueCheck::MaxId));
            else if (QueryInteger(file, "SELECT count(*) - count(DISTINCT id) FROM " + name) > 0)
                add("в таблице " + name + " id повторяются");
            if (name != "tVersions") {
                const auto longName = QueryRow(file,
                                               "SELECT id FROM " + name + " WHERE length(CAST(name AS TEXT)) > "
                                                   + Str(TCatalogueCheck::MaxTextChars) + " LIMIT 1",
                                               1);
                if (longName)
                    add("в таблице " + name + " у строки с id " + (*longName)[0] + " слишком длинное название (больше "
                        + Str(TCatalogueCheck::MaxTextChars) + " знаков)");
            }
        }
        // Every other column the program reads holds a number or a key: a long value there is
        // refused before anything reads it whole.
        for (const TableColumns &table : CatalogueColumns())
            for (const char *column : table.columns) {
                if (IsTextColumn(column) || std::strcmp(column, "id") == 0)
                    continue;
                const auto longValue =
                    QueryRow(file,
                             std::string("SELECT quote(id) FROM ") + table.table + " WHERE length(CAST(" + column
                                 + " AS BLOB)) > " + Str(MaxShortValueBytes) + " LIMIT 1",
                             1);
                if (longValue)
                    add("в таблице " + std::string(table.table) + " у строки с id " + Clip((*longValue)[0])
                        + " слишком длинное значение в столбце " + column + " (больше " + Str(MaxShortValueBytes)
                        + " байт)");
            }
        const auto longText =
            QueryRow(file,
                     "SELECT id FROM tTasks WHERE length(CAST(questions AS TEXT)) > " + Str(MaxTaskTextChars)
                         + " OR length(CAST(answers AS TEXT)) > " + Str(MaxTaskTextChars) + " LIMIT 1",
                     1);
        if (longText)
            add("у задания с id " + (*longText)[0] + " слишком длинный текст вопросов или ответов");
        // Bad ids and long texts do not stop the check: the reads below are bounded by the
        // row counts and the engine's value limit, and the user learns everything at once.
        return true;
    }

    void checkLookups(const CheckedFile &file)
    {
        for (const LookupList &list : LookupLists()) {
            const std::string table = list.table;
            if (QueryInteger(file, "SELECT count(*) FROM " + table) == 0) {
                add("список «" + std::string(list.title) + "» (таблица " + table + ") пуст");
                continue;
            }
            if (list.defaultId
                && QueryInteger(file, "SELECT count(*) FROM " + table + " WHERE id = " + Str(*list.defaultId)) == 0)
                add("в списке «" + std::string(list.title) + "» (таблица " + table + ") нет строки с id "
                    + Str(*list.defaultId) + ", которую получает новый игрок");
        }
        const auto duration = QueryRow(file,
                                       "SELECT id FROM tTimes WHERE id < " + Str(TCatalogueCheck::MinDurationMinutes)
                                           + " OR id > " + Str(TCatalogueCheck::MaxDurationMinutes) + " LIMIT 1",
                                       1);
        if (duration)
            add("длительность игры " + (*duration)[0] + " мин. вне допустимых пределов: от "
                + Str(TCatalogueCheck::MinDurationMinutes) + " до " + Str(TCatalogueCheck::MaxDurationMinutes)
                + " мин.");
        const std::string searchRange =
            "id >= " + Str(TCatalogueCheck::MinSearchSeconds) + " AND id <= " + Str(TCatalogueCheck::MaxSearchSeconds);
        if (QueryInteger(file, "SELECT count(*) FROM tTimeToSearchs") > 0
            && QueryInteger(file, "SELECT count(*) FROM tTimeToSearchs WHERE " + searchRange) == 0)
            add("в списке «время на поиск» нет ни одного времени от " + Str(TCatalogueCheck::MinSearchSeconds) + " до "
                + Str(TCatalogueCheck::MaxSearchSeconds) + " секунд");

        struct LevelLink {
            const char *column;
            const char *table;
            const char *title;
            std::string where;
        };
        const std::vector<LevelLink> links = {
            {"DefExpositionId", "tExpositions", "показ", ""},
            {"DefTimeToSearchId", "tTimeToSearchs", "время на поиск", " WHERE " + searchRange},
            {"DefQuestionCountId", "tQuestionCounts", "число вопросов", ""},
        };
        for (const LevelLink &link : links) {
            const auto level = QueryRow(file,
                                        std::string("SELECT id, quote(") + link.column + ") FROM tLevels WHERE "
                                            + link.column + " IS NULL OR " + link.column + " NOT IN (SELECT id FROM "
                                            + link.table + link.where + ") LIMIT 1",
                                        2);
            if (level)
                add("уровень с id " + (*level)[0] + " ссылается на отсутствующее значение списка «" + link.title + "» ("
                    + link.column + " = " + Clip((*level)[1]) + ")");
        }
    }

    void checkSubjectsAndTasks(const CheckedFile &file)
    {
        if (QueryInteger(file, "SELECT count(*) FROM tCategories WHERE isDeleted = 0") == 0) {
            add("в каталоге нет ни одного предмета");
            return;
        }
        if (QueryInteger(file,
                         "SELECT count(*) FROM tCategories WHERE isDeleted = 0 AND id = "
                             + Str(TTasksDataModule::DefCategoryId))
            == 0)
            add("нет предмета с id " + Str(TTasksDataModule::DefCategoryId) + ", с которого начинает новый игрок");
        if (QueryInteger(file, "SELECT count(*) FROM tTasks WHERE isDeleted = 0") == 0) {
            add("в каталоге нет ни одного задания");
            return;
        }
        const auto orphan = QueryRow(file,
                                     "SELECT id, quote(categoryId) FROM tTasks WHERE categoryId IS NULL OR categoryId "
                                     "NOT IN (SELECT id FROM tCategories) LIMIT 1",
                                     2);
        if (orphan)
            add("задание с id " + (*orphan)[0]
                + " относится к несуществующему предмету (categoryId = " + Clip((*orphan)[1]) + ")");
        const auto empty = QueryRow(file,
                                    "SELECT id FROM tCategories c WHERE isDeleted = 0 AND NOT EXISTS (SELECT 1 FROM "
                                    "tTasks t WHERE t.categoryId = c.id AND t.isDeleted = 0) LIMIT 1",
                                    1);
        if (empty)
            add("в предмете с id " + (*empty)[0] + " нет ни одного задания");

        Statement tasks(file.db,
                        "SELECT id, isDeleted = 0, coalesce(questions, ''), coalesce(answers, '') FROM tTasks");
        int rc;
        while ((rc = tasks.step()) == SQLITE_ROW && m_reasons.size() < MaxReasons) {
            const std::string id = Str(tasks.integer(0));
            const bool listed = tasks.integer(1) != 0;
            const std::string questionsText = tasks.text(2);
            const std::string answersText = tasks.text(3);
            const std::vector<std::string> questions = platform::SplitPieces(questionsText);
            const std::vector<std::string> answers = platform::SplitPieces(answersText);
            if (static_cast<int64_t>(questions.size()) > TCatalogueCheck::MaxItemsPerTask
                || static_cast<int64_t>(answers.size()) > TCatalogueCheck::MaxItemsPerTask) {
                add("в задании с id " + id + " слишком много вопросов или ответов: можно не больше "
                    + Str(TCatalogueCheck::MaxItemsPerTask));
                continue;
            }
            bool tooLong = false;
            for (const auto *pieces : {&questions, &answers})
                for (const std::string &piece : *pieces)
                    tooLong = tooLong || static_cast<int64_t>(Utf8Length(piece)) > TCatalogueCheck::MaxTextChars;
            if (tooLong)
                add("в задании с id " + id + " есть вопрос или ответ длиннее " + Str(TCatalogueCheck::MaxTextChars)
                    + " знаков");
            if (!listed)
                continue;
            if (questionsText.empty()) {
                add("в задании с id " + id + " нет вопросов");
                continue;
            }
            if (!answersText.empty() && answers.size() < questions.size())
                add("в задании с id " + id + " ответов меньше, чем вопросов");
            // What the import of a teacher's task refuses: a target with nothing to read, and a
            // board on which every target shows the same answer.
            if (std::find(questions.begin(), questions.end(), std::string()) != questions.end())
                add("в задании с id " + id + " есть пустой вопрос");
            if (!answersText.empty() && std::set<std::string>(answers.begin(), answers.end()).size() < 2)
                add("в задании с id " + id + " все ответы одинаковы: нужны хотя бы два разных");
        }
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            FailEngine(file, "не удалось прочитать задания");
    }

    void checkThemes(const CheckedFile &file)
    {
        Statement themes(file.db, "SELECT id, CAST(name AS TEXT), CAST(key AS TEXT) FROM tThems ORDER BY id");
        Reasons incomplete;
        int completeThemes = 0;
        int rc;
        while ((rc = themes.step()) == SQLITE_ROW && m_reasons.size() < MaxReasons) {
            const std::string name = themes.text(1);
            const std::string key = themes.text(2);
            if (!IsThemeKey(key)) {
                add("у цветовой темы «" + name + "» недопустимый ключ «" + key
                    + "»: нужны латинские буквы, цифры, «-» или «_», не больше "
                    + Str(TCatalogueCheck::MaxThemeKeyChars) + " знаков");
                continue;
            }
            bool complete = true;
            for (const std::string &picture : TCatalogueCheck::ThemePictures(key)) {
                if (!IsReadableFile(m_picturesDir + picture)) {
                    const std::string missing = "для цветовой темы «" + name + "» (ключ «" + key + "») нет картинки «"
                        + picture + "» в папке картинок программы " + m_picturesDir;
                    if (m_missingPictures)
                        incomplete.push_back(missing);
                    else
                        add(missing);
                    complete = false;
                    break;
                }
            }
            completeThemes += complete ? 1 : 0;
        }
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            FailEngine(file, "не удалось прочитать цветовые темы");
        if (m_missingPictures)
            m_missingPictures->insert(m_missingPictures->end(), incomplete.begin(), incomplete.end());
        m_anyThemeComplete = completeThemes > 0 || incomplete.empty();
    }

    // The program's own module reads every list of the file, the task list of every subject
    // included.
    void readAsTheProgramDoes()
    {
        try {
            TTasksDataModule tasks;
            tasks.ConnectTo(m_path);
            for (int row = 0; row < tasks.qryCategory.recordCount(); ++row) {
                tasks.qryCategory.moveTo(row);
                if (tasks.qryTask.isEmpty())
                    add("предмет «" + tasks.qryCategory.asString("shortName") + "» не показывает ни одного задания");
            }
            tasks.GetThem();
            tasks.conTasks.close();
        } catch (const std::exception &error) {
            add(std::string("программа не может прочитать файл: ") + error.what());
        }
    }

    std::string m_path;
    std::string m_picturesDir;
    Reasons *m_missingPictures;
    Reasons m_reasons;
    bool m_anyThemeComplete = true;
};

} // namespace

TCatalogueCheck::TCatalogueCheck(std::string APicturesDir)
    : m_picturesDir(std::move(APicturesDir))
{
    if (!m_picturesDir.empty() && m_picturesDir.back() != '/')
        m_picturesDir += '/';
}

std::string TCatalogueCheck::TimeLimitReason()
{
    return "проверка файла заняла больше " + Str(CheckTimeLimitSeconds) + " секунд и прервана";
}

std::vector<std::string> TCatalogueCheck::Check(const std::string &APath) const
{
    return Run(APath, nullptr, nullptr);
}

TCatalogueCheck::StartupVerdict TCatalogueCheck::CheckAtStartup(const std::string &APath) const
{
    StartupVerdict verdict;
    verdict.reasons = Run(APath, &verdict.missingPictures, &verdict.anyThemeComplete);
    return verdict;
}

std::vector<std::string> TCatalogueCheck::Run(const std::string &APath, std::vector<std::string> *AMissingPictures,
                                              bool *AAnyThemeComplete) const
{
    std::vector<std::string> reasons;
    try {
        Checker checker(APath, m_picturesDir, AMissingPictures);
        reasons = checker.run();
        if (AAnyThemeComplete)
            *AAnyThemeComplete = checker.anyThemeComplete();
    } catch (const std::exception &error) {
        reasons.push_back(std::string("файл не удалось проверить: ") + error.what());
    }
    if (reasons.size() > MaxReasons) {
        const size_t more = reasons.size() - MaxReasons;
        reasons.resize(MaxReasons);
        reasons.push_back("и ещё " + Str(static_cast<int64_t>(more)) + " замечаний");
    }
    return reasons;
}

std::vector<std::string> TCatalogueCheck::ThemePictures(const std::string &AKey)
{
    // The files TModernFrame::LoadAllImages loads for a theme.
    const std::string target = "modern-target-" + AKey;
    std::vector<std::string> pictures = {
        "modern-screen-" + AKey + ".png", target + "-front.png",       target + "-fall-1.png",
        target + "-fall-2.png",           target + "-turn-1.png",      target + "-turn-2.png",
        "modern-cross-" + AKey + ".png",  "box-" + AKey + "-left.png", "box-" + AKey + "-right.png",
        "box-" + AKey + "-center.png",
    };
    for (int gun = 1; gun <= 5; ++gun)
        pictures.push_back("gun-" + AKey + "-" + std::to_string(gun) + ".png");
    return pictures;
}

std::string TCatalogueCheck::DefaultPicturesDir()
{
    return platform::PicturesDir();
}

std::string TCatalogueCheck::JoinReasons(const std::vector<std::string> &AReasons)
{
    std::string text;
    for (const std::string &reason : AReasons) {
        if (!text.empty())
            text += '\n';
        text += "— " + reason;
    }
    return text;
}
