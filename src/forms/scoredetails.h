#pragma once

// own
#include "modules/results.h"
// Qt
#include <QDialog>
// std
#include <functional>

class QChartView;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

// The records of one task explained for a teacher: for every listed child the items answered
// right, wrong and not yet ("12 из 33 верно"), the items most often wrong, and a chart with one
// bar per child; or, for one child, the tasks that child has begun side by side. "Сохранить в
// CSV" writes what is shown, with the subject and the grade of each task. Removed players are
// not shown.
class TfrmScoreDetails : public QDialog
{
public:
    explicit TfrmScoreDetails(QWidget *parent = nullptr);

    // Shows every child on the listed task ATaskId.
    void ShowTask(int32_t ATaskId);
    // Shows the listed child APlayerId on every listed task the child has begun.
    void ShowPlayer(int32_t APlayerId);
    // The rows shown, as the table and the chart have them.
    const std::vector<TResults::Row> &Rows() const { return FRows; }
    const std::vector<TResults::WrongItem> &MostOftenWrong() const { return FWrong; }

    void btnSaveCsvClick();

    // Asks where to save; tests answer in its place.
    std::function<QString(const QString &)> AskSaveFile;
    std::function<void(const QString &)> Inform;

    QLabel *lblTitle = nullptr;
    QComboBox *cmbPlayer = nullptr;
    QTableWidget *grdDetails = nullptr;
    QListWidget *lstWrong = nullptr;
    QChartView *chtResults = nullptr;
    QPushButton *btnSaveCsv = nullptr;
    QPushButton *btnClose = nullptr;

private:
    void ShowRows(bool AByPlayer);
    void FillPlayers(int32_t ASelected);

    std::vector<TResults::TaskInfo> FTasks;
    std::vector<TResults::Row> FRows;
    std::vector<TResults::WrongItem> FWrong;
    QString FTitle;
};
