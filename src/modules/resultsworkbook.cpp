// own
#include "resultsworkbook.h"
#include "classes.h"
#include "dbplayers.h"
#include "resultsreport.h"
// Qt
#include <QDateTime>
#include <QString>
// third-party
#include <xlsxwriter.h>
// std
#include <algorithm>
#include <vector>

namespace {

// The most letters a sheet's name may have.
constexpr int MaxSheetName = 31;

struct Sheet {
    std::string name;
    TResultsReport report;
};

} // namespace

std::string TResultsWorkbook::SheetName(const std::string &AName, const std::vector<std::string> &ATaken)
{
    QString name = QString::fromStdString(AName).simplified();
    for (const QChar bad : {u'[', u']', u':', u'*', u'?', u'/', u'\\'})
        name.replace(bad, QLatin1Char('_'));
    // A name may neither begin nor end with an apostrophe.
    while (name.startsWith(QLatin1Char('\'')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('\'')))
        name.chop(1);
    if (name.isEmpty())
        name = QStringLiteral("Класс");
    const auto taken = [&](const QString &candidate) {
        return std::any_of(ATaken.begin(), ATaken.end(), [&](const std::string &other) {
            return QString::fromStdString(other).compare(candidate, Qt::CaseInsensitive) == 0;
        });
    };
    QString candidate = name.left(MaxSheetName);
    for (int number = 2; taken(candidate); ++number) {
        const QString suffix = QStringLiteral(" (%1)").arg(number);
        candidate = name.left(MaxSheetName - suffix.size()) + suffix;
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

    lxw_workbook *workbook = workbook_new(APath.c_str());
    if (!workbook)
        return "Не удалось начать файл «" + APath + "».";
    lxw_format *heading = workbook_add_format(workbook);
    format_set_bold(heading);
    lxw_format *share = workbook_add_format(workbook);
    format_set_num_format(share, "0%");
    lxw_format *moment = workbook_add_format(workbook);
    format_set_num_format(moment, "dd.mm.yyyy hh:mm");
    const char *columns[] = {"Класс",      "Ученик",      "Предмет", "Задание",
                             "Для класса", "Доля верных", "Ходов",   "Последняя игра"};
    const double widths[] = {14, 24, 22, 30, 11, 12, 8, 17};
    for (const Sheet &sheet : sheets) {
        lxw_worksheet *worksheet = workbook_add_worksheet(workbook, sheet.name.c_str());
        for (lxw_col_t c = 0; c < 8; ++c) {
            worksheet_write_string(worksheet, 0, c, columns[c], heading);
            worksheet_set_column(worksheet, c, c, widths[c], nullptr);
        }
        worksheet_freeze_panes(worksheet, 1, 0);
        lxw_row_t r = 1;
        for (const TResultsReport::Pupil &pupil : sheet.report.Pupils()) {
            for (const TResultsReport::TaskLine &line : pupil.tasks) {
                // Texts are written as texts: a name starting with "=" stays a name, never a formula.
                worksheet_write_string(worksheet, r, 0, pupil.className.c_str(), nullptr);
                worksheet_write_string(worksheet, r, 1, pupil.name.c_str(), nullptr);
                worksheet_write_string(worksheet, r, 2, line.row.subject.c_str(), nullptr);
                worksheet_write_string(worksheet, r, 3, line.row.task.c_str(), nullptr);
                if (line.row.grade > 0)
                    worksheet_write_number(worksheet, r, 4, line.row.grade, nullptr);
                if (line.row.total > 0)
                    worksheet_write_number(worksheet, r, 5, static_cast<double>(line.row.right) / line.row.total,
                                           share);
                worksheet_write_number(worksheet, r, 6, line.turns, nullptr);
                const QDateTime last = QDateTime::fromString(QString::fromStdString(line.lastPlayed.substr(0, 19)),
                                                             QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                if (last.isValid()) {
                    lxw_datetime when{last.date().year(), last.date().month(),  last.date().day(),
                                      last.time().hour(), last.time().minute(), 1.0 * last.time().second()};
                    worksheet_write_datetime(worksheet, r, 7, &when, moment);
                }
                ++r;
            }
        }
    }
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR)
        return "Не удалось записать файл «" + APath + "»: " + lxw_strerror(error) + ".";
    return {};
}
