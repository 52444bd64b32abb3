// own
#include "resultsworkbook.h"
#include "classes.h"
#include "dbplayers.h"
#include "resultsreport.h"
#include "platform/wholefile.h"
// Qt
#include <QDateTime>
#include <QString>
// third-party
#include <xlsxwriter.h>
// std
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// The most letters a sheet's name may have.
constexpr int MaxSheetName = 31;

struct Sheet {
    std::string name;
    TResultsReport report;
};

// Why the library refused, for the user.
std::string ReasonOf(lxw_error AError)
{
    switch (AError) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return "не хватило памяти";
    case LXW_ERROR_CREATING_XLSX_FILE:
        return "файл не создаётся: нет такой папки или прав на запись в неё";
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return "не удалось записать данные на диск: возможно, на нём нет места";
    case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED:
        return "текст длиннее 32 767 знаков не помещается в ячейку";
    case LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE:
        return "строк больше, чем помещается на лист (1 048 576)";
    case LXW_ERROR_SHEETNAME_LENGTH_EXCEEDED:
    case LXW_ERROR_INVALID_SHEETNAME_CHARACTER:
    case LXW_ERROR_SHEETNAME_START_END_APOSTROPHE:
    case LXW_ERROR_SHEETNAME_ALREADY_USED:
        return "название листа не подходит";
    default:
        return "ошибка записи книги (код " + std::to_string(static_cast<int>(AError)) + ")";
    }
}

// One workbook being written: the first refusal of the library is kept, and nothing more is
// asked of it after that.
class Writer
{
public:
    // APath: the file the user named, for messages; the workbook is written at AFile.
    Writer(std::string APath, const std::string &AFile)
        : m_path(std::move(APath))
        , m_workbook(workbook_new(AFile.c_str()))
    {
        if (!m_workbook)
            Fail(LXW_ERROR_CREATING_XLSX_FILE);
    }
    ~Writer()
    {
        if (m_workbook)
            workbook_close(m_workbook);
    }
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    void Write(const std::vector<Sheet> &ASheets)
    {
        lxw_format *heading = Format();
        lxw_format *share = Format();
        lxw_format *moment = Format();
        if (!m_problem.empty())
            return;
        format_set_bold(heading);
        format_set_num_format(share, "0%");
        format_set_num_format(moment, "dd.mm.yyyy hh:mm");
        const char *columns[] = {"Класс",      "Ученик",      "Предмет", "Задание",
                                 "Для класса", "Доля верных", "Ходов",   "Последняя игра"};
        const double widths[] = {14, 24, 22, 30, 11, 12, 8, 17};
        for (const Sheet &sheet : ASheets) {
            if (!Check(workbook_validate_sheet_name(m_workbook, sheet.name.c_str())))
                return;
            lxw_worksheet *worksheet = workbook_add_worksheet(m_workbook, sheet.name.c_str());
            if (!worksheet)
                return Fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
            for (lxw_col_t c = 0; c < 8; ++c)
                if (!Check(worksheet_write_string(worksheet, 0, c, columns[c], heading))
                    || !Check(worksheet_set_column(worksheet, c, c, widths[c], nullptr)))
                    return;
            worksheet_freeze_panes(worksheet, 1, 0);
            lxw_row_t r = 1;
            for (const TResultsReport::Pupil &pupil : sheet.report.Pupils()) {
                for (const TResultsReport::TaskLine &line : pupil.tasks) {
                    // Texts are written as texts: a name starting with "=" stays a name, never a formula.
                    bool written = Check(worksheet_write_string(worksheet, r, 0, pupil.className.c_str(), nullptr))
                        && Check(worksheet_write_string(worksheet, r, 1, pupil.name.c_str(), nullptr))
                        && Check(worksheet_write_string(worksheet, r, 2, line.row.subject.c_str(), nullptr))
                        && Check(worksheet_write_string(worksheet, r, 3, line.row.task.c_str(), nullptr))
                        && Check(worksheet_write_number(worksheet, r, 6, line.turns, nullptr));
                    if (written && line.row.grade > 0)
                        written = Check(worksheet_write_number(worksheet, r, 4, line.row.grade, nullptr));
                    if (written && line.row.total > 0)
                        written = Check(worksheet_write_number(
                            worksheet, r, 5, static_cast<double>(line.row.right) / line.row.total, share));
                    const QDateTime last = QDateTime::fromString(QString::fromStdString(line.lastPlayed.substr(0, 19)),
                                                                 QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                    if (written && last.isValid()) {
                        lxw_datetime when{last.date().year(), last.date().month(),  last.date().day(),
                                          last.time().hour(), last.time().minute(), 1.0 * last.time().second()};
                        written = Check(worksheet_write_datetime(worksheet, r, 7, &when, moment));
                    }
                    if (!written)
                        return;
                    ++r;
                }
            }
        }
    }

    // Writes the file out; "" or why it could not be written.
    std::string Finish()
    {
        if (m_workbook) {
            Check(workbook_close(m_workbook));
            m_workbook = nullptr;
        }
        return m_problem;
    }

private:
    lxw_format *Format()
    {
        lxw_format *format = m_workbook ? workbook_add_format(m_workbook) : nullptr;
        if (!format && m_problem.empty())
            Fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
        return format;
    }
    bool Check(lxw_error AError)
    {
        if (AError != LXW_NO_ERROR && m_problem.empty())
            Fail(AError);
        return m_problem.empty();
    }
    void Fail(lxw_error AError) { m_problem = "Не удалось записать файл «" + m_path + "»: " + ReasonOf(AError) + "."; }

    std::string m_path;
    lxw_workbook *m_workbook = nullptr;
    std::string m_problem;
};

} // namespace

std::string TResultsWorkbook::SheetName(const std::string &AName, const std::vector<std::string> &ATaken)
{
    QString name = QString::fromStdString(AName).simplified();
    for (QChar &c : name)
        if (QStringView(u"[]:*?/\\").contains(c) || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    // A name may neither begin nor end with an apostrophe, also once it is cut to length.
    const auto trimmed = [](QString text) {
        const auto loose = [](QChar c) { return c == QLatin1Char('\'') || c.isSpace(); };
        while (!text.isEmpty() && loose(text.front()))
            text.remove(0, 1);
        while (!text.isEmpty() && loose(text.back()))
            text.chop(1);
        return text;
    };
    // At most room letters as a spreadsheet counts them (UTF-16), never half of a pair.
    const auto cut = [&](const QString &text, int room) {
        QString part = text.left(room);
        if (!part.isEmpty() && part.back().isHighSurrogate())
            part.chop(1);
        return trimmed(part);
    };
    name = trimmed(name);
    if (name.isEmpty())
        name = QStringLiteral("Класс");
    // Excel keeps "History" for a sheet of its own.
    const auto refused = [&](const QString &candidate) {
        return candidate.compare(QLatin1String("History"), Qt::CaseInsensitive) == 0
            || std::any_of(ATaken.begin(), ATaken.end(), [&](const std::string &other) {
                   return QString::fromStdString(other).compare(candidate, Qt::CaseInsensitive) == 0;
               });
    };
    QString candidate = cut(name, MaxSheetName);
    for (int number = 2; refused(candidate); ++number) {
        const QString suffix = QStringLiteral(" (%1)").arg(number);
        candidate = cut(name, MaxSheetName - static_cast<int>(suffix.size())) + suffix;
    }
    return candidate.toStdString();
}

std::string TResultsWorkbook::Save(TPlayersDataModule &APlayers, platform::SqlConnection *ACatalogue,
                                   const std::string &APath, int64_t ANowMs)
{
    std::vector<std::pair<std::string, int32_t>> classes;
    if (APlayers.HasClasses()) {
        for (const TClasses::Class &item : TClasses(APlayers).List())
            classes.emplace_back(item.name, item.id);
        classes.emplace_back("Без класса", TResultsReport::NoClass);
    } else {
        classes.emplace_back("Все ученики", TResultsReport::EveryPupil);
    }
    std::vector<Sheet> sheets;
    std::vector<std::string> names;
    for (const auto &[name, id] : classes) {
        TResultsReport report(APlayers, ACatalogue);
        report.ReadClass(id, TGameHistory::Period::All, ANowMs);
        // Pupils in no class get a sheet only when there are some.
        if (id == TResultsReport::NoClass && report.Pupils().empty())
            continue;
        names.push_back(SheetName(name, names));
        sheets.push_back({names.back(), std::move(report)});
    }

    std::string problem;
    std::string why;
    const bool written = platform::WriteWholeThrough(
        APath,
        [&](const std::string &ATemporary) {
            Writer writer(APath, ATemporary);
            writer.Write(sheets);
            problem = writer.Finish();
            return problem.empty();
        },
        &why);
    if (!written && problem.empty())
        problem = "Не удалось записать файл «" + APath + "»: " + why + ".";
    return problem;
}
