// own
#include "scoredetails.h"
#include "plaintext.h"
#include "modules/dbplayers.h"
#include "modules/dbtasks.h"
#include "sprites/painthelper.h"
// Qt
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QTableWidget>
#include <QValueAxis>
#include <QVBoxLayout>
// std
#include <algorithm>
#include <fstream>

namespace {

QString Q(const std::string &text)
{
    return QString::fromStdString(text);
}

// Beyond this many bars their names would overlap: the axis then shows none.
constexpr int MaxNamedBars = 40;

} // namespace

TfrmScoreDetails::TfrmScoreDetails(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Рекорды подробно"));
    resize(1000, 680);

    lblTitle = new QLabel(this);
    lblTitle->setTextFormat(Qt::PlainText);
    QFont large = lblTitle->font();
    large.setPixelSize(22);
    lblTitle->setFont(large);
    cmbPlayer = new QComboBox(this);
    grdDetails = new QTableWidget(this);
    grdDetails->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdDetails->verticalHeader()->hide();
    grdDetails->horizontalHeader()->setStretchLastSection(true);
    lstWrong = new QListWidget(this);
    chtResults = new QChartView(this);
    chtResults->setRenderHint(QPainter::Antialiasing);
    btnSaveCsv = new QPushButton(QStringLiteral("Сохранить в CSV"), this);
    btnClose = new QPushButton(QStringLiteral("Закрыть"), this);

    auto *top = new QHBoxLayout;
    top->addWidget(lblTitle, 1);
    top->addWidget(new QLabel(QStringLiteral("Ученик:"), this));
    top->addWidget(cmbPlayer);
    auto *wrong = new QVBoxLayout;
    wrong->addWidget(new QLabel(QStringLiteral("Чаще всего ошибаются:"), this));
    wrong->addWidget(lstWrong);
    auto *middle = new QHBoxLayout;
    middle->addWidget(grdDetails, 3);
    middle->addLayout(wrong, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnSaveCsv);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto *all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(middle, 1);
    all->addWidget(chtResults, 1);
    all->addLayout(buttons);

    AskSaveFile = [this](const QString &name) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить в CSV"), name + ".csv",
                                            QStringLiteral("Таблицы CSV (*.csv)"));
    };
    Inform = [this](const QString &text) { InformPlain(this, windowTitle(), text); };

    connect(cmbPlayer, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        const int32_t player = cmbPlayer->itemData(index).toInt();
        if (player > 0)
            ShowPlayer(player);
        else if (!FTasks.empty())
            ShowTask(FRows.empty() ? FTasks.front().id : FRows.front().taskId);
    });
    connect(btnSaveCsv, &QPushButton::clicked, this, [this] { btnSaveCsvClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmScoreDetails::FillPlayers(int32_t ASelected)
{
    const QSignalBlocker blocker(cmbPlayer);
    cmbPlayer->clear();
    cmbPlayer->addItem(QStringLiteral("Все ученики"), -1);
    const platform::Dataset &players = PlayersDataModule->qryPlayers;
    const int id = players.fieldIndex("id"), name = players.fieldIndex("shortName");
    for (int row = 0; row < players.recordCount(); ++row) {
        const int32_t player = players.value(row, id).asInteger();
        cmbPlayer->addItem(Q(players.value(row, name).asString()), player);
        if (player == ASelected)
            cmbPlayer->setCurrentIndex(cmbPlayer->count() - 1);
    }
}

void TfrmScoreDetails::ShowTask(int32_t ATaskId)
{
    FTasks = TResults::ListedTasks(&TasksDataModule->conTasks, PlayersDataModule->conPlayers);
    const auto task =
        std::find_if(FTasks.begin(), FTasks.end(), [&](const TResults::TaskInfo &info) { return info.id == ATaskId; });
    FillPlayers(-1);
    if (task == FTasks.end()) {
        FRows.clear();
        FWrong.clear();
        FTitle = QStringLiteral("Задание не найдено");
    } else {
        TResults::Task results = TResults(PlayersDataModule->conPlayers).ForTask(*task);
        FRows = std::move(results.children);
        FWrong = std::move(results.mostOftenWrong);
        FTitle = Q(task->name);
    }
    ShowRows(false);
}

void TfrmScoreDetails::ShowPlayer(int32_t APlayerId)
{
    FTasks = TResults::ListedTasks(&TasksDataModule->conTasks, PlayersDataModule->conPlayers);
    FillPlayers(APlayerId);
    FRows = TResults(PlayersDataModule->conPlayers).ForPlayer(APlayerId, FTasks);
    FWrong.clear();
    FTitle = cmbPlayer->currentText();
    ShowRows(true);
}

void TfrmScoreDetails::ShowRows(bool AByPlayer)
{
    lblTitle->setText(AByPlayer && FRows.empty() ? FTitle + QStringLiteral(": ни одно задание ещё не начато") : FTitle);
    grdDetails->clear();
    grdDetails->setColumnCount(5);
    grdDetails->setHorizontalHeaderLabels({AByPlayer ? QStringLiteral("Задание") : QStringLiteral("Ученик"),
                                           QStringLiteral("Верно"), QStringLiteral("Неверно"),
                                           QStringLiteral("Ещё нет"), QStringLiteral("Итог")});
    grdDetails->setRowCount(static_cast<int>(FRows.size()));
    for (int r = 0; r < static_cast<int>(FRows.size()); ++r) {
        const TResults::Row &row = FRows[static_cast<size_t>(r)];
        const QString cells[] = {AByPlayer ? Q(row.task) : Q(row.player), QString::number(row.right),
                                 QString::number(row.wrong), QString::number(row.NotYet()),
                                 row.played ? Q(row.ScoreText()) : QStringLiteral("не начато")};
        for (int c = 0; c < 5; ++c)
            grdDetails->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    grdDetails->setColumnWidth(0, 260);

    lstWrong->clear();
    for (const TResults::WrongItem &item : FWrong)
        lstWrong->addItem(QStringLiteral("%1 — %2").arg(Q(item.question)).arg(item.children));
    lstWrong->setEnabled(!AByPlayer);

    auto *right = new QBarSet(QStringLiteral("Верно"));
    auto *wrong = new QBarSet(QStringLiteral("Неверно"));
    auto *notYet = new QBarSet(QStringLiteral("Ещё нет"));
    right->setColor(QColor(76, 175, 80));
    // Striped as on the board's progress bars: wrong reads apart from right without colour.
    wrong->setBrush(QBrush(TPaintHelper::WrongHatchTile(QColor(229, 57, 53))));
    notYet->setColor(QColor(189, 189, 189));
    QStringList names;
    QList<qreal> rights, wrongs, notYets;
    int32_t most = 1;
    for (const TResults::Row &row : FRows) {
        // The chart draws its axis labels as HTML.
        names << (AByPlayer ? Q(row.task) : Q(row.player)).toHtmlEscaped();
        rights << row.right;
        wrongs << row.wrong;
        notYets << row.NotYet();
        most = std::max(most, row.right + row.wrong + row.NotYet());
    }
    right->append(rights);
    wrong->append(wrongs);
    notYet->append(notYets);
    auto *series = new QStackedBarSeries;
    series->append(right);
    series->append(wrong);
    series->append(notYet);
    auto *chart = new QChart;
    chart->addSeries(series);
    auto *axisX = new QBarCategoryAxis;
    axisX->append(names);
    axisX->setLabelsVisible(names.size() <= MaxNamedBars);
    auto *axisY = new QValueAxis;
    axisY->setRange(0, most);
    axisY->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisX);
    series->attachAxis(axisY);
    chart->legend()->setAlignment(Qt::AlignRight);
    QChart *old = chtResults->chart();
    chtResults->setChart(chart);
    delete old;
}

void TfrmScoreDetails::btnSaveCsvClick()
{
    const QString path = AskSaveFile(FTitle);
    if (path.isEmpty())
        return;
    std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
    out << TResults::Csv(FRows);
    out.flush();
    if (!out)
        Inform(QStringLiteral("Не удалось записать файл «%1».").arg(path));
}
