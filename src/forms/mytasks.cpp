// own
#include "mytasks.h"
#include "plaintext.h"
#include "targetfit.h"
#include "modules/dbplayers.h"
#include "modules/dbtasks.h"
#include "modules/owntasks.h"
// Qt
#include <QAbstractTableModel>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
// std
#include <fstream>
#include <optional>
#include <unordered_map>

// The preview: one row per pair read, with its line and what is wrong with it.
class TPairsModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetResult(const TTaskFile::Result &AResult)
    {
        beginResetModel();
        FPairs = AResult.pairs;
        FProblems.clear();
        for (const TTaskFile::Problem &problem : AResult.problems) {
            if (problem.line <= 0)
                continue;
            std::string &text = FProblems[problem.line];
            text += (text.empty() ? "" : "; ") + problem.text;
        }
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(FPairs.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 4; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const TTaskFile::Pair &pair = FPairs[static_cast<size_t>(index.row())];
        const auto problem = FProblems.find(pair.line);
        if (role == Qt::BackgroundRole)
            return problem == FProblems.end() ? QVariant() : QVariant(QColor(255, 214, 214));
        if (role == Qt::ToolTipRole) {
            const QVariant shown = data(index, Qt::DisplayRole);
            return shown.typeId() == QMetaType::QString ? PlainToolTip(shown.toString()) : shown;
        }
        if (role != Qt::DisplayRole)
            return {};
        switch (index.column()) {
        case 0:
            return pair.line;
        case 1:
            return QString::fromStdString(pair.question);
        case 2:
            return QString::fromStdString(pair.answer);
        default:
            return problem == FProblems.end() ? QString() : QString::fromStdString(problem->second);
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char *const titles[] = {"Строка", "Вопрос", "Ответ", "Что не так"};
        return QString::fromUtf8(titles[section]);
    }

private:
    std::vector<TTaskFile::Pair> FPairs;
    std::unordered_map<int, std::string> FProblems;
};

namespace {

TOwnTasks Own()
{
    return TOwnTasks(PlayersDataModule->conPlayers, &TasksDataModule->conTasks);
}

QString Q(const std::string &text)
{
    return QString::fromStdString(text);
}

} // namespace

TfrmMyTasks::TfrmMyTasks(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Мои задания"));
    resize(980, 640);

    lstTasks = new QListWidget(this);
    btnNew = new QPushButton(QStringLiteral("Новое задание"), this);
    btnRename = new QPushButton(QStringLiteral("Переименовать…"), this);
    btnExport = new QPushButton(QStringLiteral("Сохранить в файл…"), this);
    btnRemove = new QPushButton(QStringLiteral("Удалить"), this);
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Мои задания:"), this));
    left->addWidget(lstTasks, 1);
    for (QPushButton *button : {btnNew, btnRename, btnExport, btnRemove})
        left->addWidget(button);

    cmbSubject = new QComboBox(this);
    cmbSubject->setEditable(true);
    cmbSubject->setInsertPolicy(QComboBox::NoInsert);
    cmbSubject->setToolTip(QStringLiteral("Выберите предмет или впишите название нового"));
    edtName = new QLineEdit(this);
    memPairs = new QPlainTextEdit(this);
    memPairs->setPlaceholderText(QStringLiteral("Вставьте пары из таблицы или впишите по одной в строку:\n"
                                                "вопрос;ответ"));
    btnFile = new QPushButton(QStringLiteral("Из файла…"), this);
    lblSource = new QLabel(this);
    lblSource->setTextFormat(Qt::PlainText);
    prgReading = new QProgressBar(this);
    prgReading->setRange(0, 0);
    prgReading->setFormat(QStringLiteral("Читаю пары…"));
    prgReading->hide();
    FModel = new TPairsModel(this);
    grdPreview = new QTableView(this);
    grdPreview->setModel(FModel);
    grdPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPreview->verticalHeader()->hide();
    grdPreview->horizontalHeader()->setStretchLastSection(true);
    grdPreview->setColumnWidth(0, 60);
    grdPreview->setColumnWidth(1, 200);
    grdPreview->setColumnWidth(2, 200);
    lblProblems = new QLabel(this);
    lblProblems->setTextFormat(Qt::PlainText);
    lblProblems->setWordWrap(true);
    btnSave = new QPushButton(QStringLiteral("Сохранить задание"), this);
    btnClose = new QPushButton(QStringLiteral("Закрыть"), this);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Предмет:"), cmbSubject);
    form->addRow(QStringLiteral("Задание:"), edtName);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(btnFile);
    fileRow->addWidget(lblSource, 1);
    fileRow->addWidget(prgReading);
    auto *right = new QVBoxLayout;
    right->addLayout(form);
    right->addWidget(memPairs, 1);
    right->addLayout(fileRow);
    right->addWidget(grdPreview, 2);
    right->addWidget(lblProblems);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    right->addLayout(buttons);
    auto *all = new QHBoxLayout(this);
    all->addLayout(left, 1);
    all->addLayout(right, 3);

    AskOpenFile = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Пары из файла"), {},
                                            QStringLiteral("Таблицы CSV (*.csv *.tsv *.txt);;Все файлы (*)"));
    };
    AskSaveFile = [this](const QString &name) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить задание в файл"), name + ".csv",
                                            QStringLiteral("Таблицы CSV (*.csv)"));
    };
    AskName = [this](const QString &name) {
        return QInputDialog::getText(this, QStringLiteral("Переименовать"), QStringLiteral("Новое название:"),
                                     QLineEdit::Normal, name);
    };
    AskYesNo = [this](const QString &text) { return AskYesNoPlain(this, windowTitle(), text); };
    Inform = [this](const QString &text) { InformPlain(this, windowTitle(), text); };

    connect(&FReading, &QFutureWatcher<TTaskFile::Result>::finished, this, [this] { WaitForReading(); });
    connect(memPairs, &QPlainTextEdit::textChanged, this, [this] { ReadText(); });
    connect(lstTasks, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            OpenTask(row);
    });
    connect(btnNew, &QPushButton::clicked, this, [this] { btnNewClick(); });
    connect(btnFile, &QPushButton::clicked, this, [this] { btnFileClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnRename, &QPushButton::clicked, this, [this] { btnRenameClick(); });
    connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
    connect(btnRemove, &QPushButton::clicked, this, [this] { btnRemoveClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

TfrmMyTasks::~TfrmMyTasks()
{
    FReading.waitForFinished();
}

void TfrmMyTasks::Init()
{
    FChanged = false;
    FillSubjects();
    FillTaskList();
    btnNewClick();
}

void TfrmMyTasks::FillSubjects()
{
    const QString typed = cmbSubject->currentText();
    cmbSubject->clear();
    for (const TOwnTasks::Subject &subject : Own().Subjects())
        cmbSubject->addItem(Q(subject.name), subject.id);
    cmbSubject->setCurrentText(typed);
}

void TfrmMyTasks::FillTaskList()
{
    const QSignalBlocker blocker(lstTasks);
    lstTasks->clear();
    FTaskIds.clear();
    for (const TOwnTasks::Task &task : Own().Tasks()) {
        lstTasks->addItem(QStringLiteral("%1 — %2 (%3)").arg(Q(task.subject), Q(task.name)).arg(task.questions.size()));
        FTaskIds.push_back(task.id);
    }
    const bool any = !FTaskIds.empty();
    for (QPushButton *button : {btnRename, btnExport, btnRemove})
        button->setEnabled(any);
}

int32_t TfrmMyTasks::SelectedId() const
{
    const int row = lstTasks->currentRow();
    return row >= 0 && row < static_cast<int>(FTaskIds.size()) ? FTaskIds[static_cast<size_t>(row)] : 0;
}

void TfrmMyTasks::btnNewClick()
{
    FEditingId = 0;
    {
        const QSignalBlocker blocker(lstTasks);
        lstTasks->setCurrentRow(-1);
    }
    cmbSubject->setCurrentText({});
    edtName->clear();
    memPairs->clear();
    btnSave->setText(QStringLiteral("Сохранить задание"));
}

void TfrmMyTasks::OpenTask(int ARow)
{
    if (ARow < 0 || ARow >= static_cast<int>(FTaskIds.size()))
        return;
    const std::optional<TOwnTasks::Task> task = Own().FindTask(FTaskIds[static_cast<size_t>(ARow)]);
    if (!task)
        return;
    {
        const QSignalBlocker blocker(lstTasks);
        lstTasks->setCurrentRow(ARow);
    }
    FEditingId = task->id;
    cmbSubject->setCurrentText(Q(task->subject));
    edtName->setText(Q(task->name));
    // The pairs as the file would hold them, without the byte-order mark and with plain line ends.
    std::string text = TTaskFile::Write(task->questions, task->answers).substr(3);
    std::string plain;
    plain.reserve(text.size());
    for (const char c : text)
        if (c != '\r')
            plain += c;
    memPairs->setPlainText(Q(plain));
    btnSave->setText(QStringLiteral("Сохранить изменения"));
}

void TfrmMyTasks::ReadText()
{
    FFromFile = false;
    lblSource->clear();
    const std::string text = memPairs->toPlainText().toStdString();
    StartReading([text] { return TTaskFile::Parse(text); });
}

void TfrmMyTasks::btnFileClick()
{
    const QString path = AskOpenFile();
    if (!path.isEmpty())
        LoadFile(path);
}

void TfrmMyTasks::LoadFile(const QString &APath)
{
    {
        const QSignalBlocker blocker(memPairs);
        memPairs->clear();
    }
    FFromFile = true;
    lblSource->setText(QStringLiteral("Пары из файла «%1»").arg(APath));
    if (edtName->text().trimmed().isEmpty())
        edtName->setText(QFileInfo(APath).completeBaseName());
    const std::string path = APath.toStdString();
    StartReading([path] { return TTaskFile::Read(path); });
}

void TfrmMyTasks::StartReading(std::function<TTaskFile::Result()> ARead)
{
    // A newer reading replaces the one under way; the older result is dropped when it comes.
    FReading.waitForFinished();
    ++FReadingNumber;
    prgReading->show();
    btnSave->setEnabled(false);
    FReading.setFuture(QtConcurrent::run(std::move(ARead)));
}

void TfrmMyTasks::WaitForReading()
{
    FReading.waitForFinished();
    if (FShownNumber == FReadingNumber || !FReading.future().isValid() || FReading.future().resultCount() == 0)
        return;
    FShownNumber = FReadingNumber;
    ShowResult(FReading.result());
}

void TfrmMyTasks::ShowResult(const TTaskFile::Result &AResult)
{
    FResult = AResult;
    if (!FFits)
        FFits = TTargetFit::Check();
    TTaskFile::CheckFit(FResult, FFits);
    FModel->SetResult(FResult);
    prgReading->hide();
    btnSave->setEnabled(true);
    if (!FFromFile && memPairs->toPlainText().trimmed().isEmpty()) {
        // Nothing typed yet: no fault to report, only what to do.
        lblProblems->setText(QStringLiteral("Вставьте или впишите пары вопрос — ответ либо прочитайте их из файла."));
        return;
    }
    QStringList lines;
    for (const TTaskFile::Problem &problem : FResult.problems)
        if (problem.line <= 0)
            lines << Q(TTaskFile::ProblemText(problem));
    const int lineProblems = static_cast<int>(FResult.problems.size()) - lines.size();
    if (lineProblems > 0)
        lines << QStringLiteral("Строк с ошибками: %1 — они выделены в таблице.").arg(lineProblems);
    if (FResult.ok())
        lines << QStringLiteral("Ошибок нет: %1 пар.").arg(FResult.pairs.size());
    lblProblems->setText(lines.join('\n'));
}

void TfrmMyTasks::btnSaveClick()
{
    WaitForReading();
    if (!FResult.ok()) {
        Inform(QStringLiteral("Задание не сохранено: исправьте ошибки.\n")
               + Q(TTaskFile::ProblemsText(FResult.problems, 10)));
        return;
    }
    const std::vector<std::string> questions = FResult.Questions(), answers = FResult.Answers();
    try {
        TOwnTasks own = Own();
        if (FEditingId == 0) {
            FEditingId =
                own.Add(cmbSubject->currentText().toStdString(), edtName->text().toStdString(), questions, answers);
        } else {
            if (own.FindTask(FEditingId)->name != edtName->text().trimmed().toStdString())
                own.Rename(FEditingId, edtName->text().toStdString());
            own.Replace(FEditingId, questions, answers);
        }
    } catch (const std::exception &error) {
        Inform(QStringLiteral("Задание не сохранено. ") + Q(error.what()));
        return;
    }
    FChanged = true;
    const int32_t saved = FEditingId;
    FillSubjects();
    FillTaskList();
    for (size_t row = 0; row < FTaskIds.size(); ++row)
        if (FTaskIds[row] == saved)
            OpenTask(static_cast<int>(row));
}

void TfrmMyTasks::btnRenameClick()
{
    const int32_t id = SelectedId();
    if (!id)
        return;
    const std::optional<TOwnTasks::Task> task = Own().FindTask(id);
    if (!task)
        return;
    const QString name = AskName(Q(task->name));
    if (name.isEmpty())
        return;
    try {
        Own().Rename(id, name.toStdString());
    } catch (const std::exception &error) {
        Inform(Q(error.what()));
        return;
    }
    FChanged = true;
    const int row = lstTasks->currentRow();
    FillTaskList();
    OpenTask(row);
}

void TfrmMyTasks::btnExportClick()
{
    const int32_t id = SelectedId();
    const std::optional<TOwnTasks::Task> task = id ? Own().FindTask(id) : std::nullopt;
    if (!task)
        return;
    const QString path = AskSaveFile(Q(task->name));
    if (path.isEmpty())
        return;
    std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
    out << TTaskFile::Write(task->questions, task->answers);
    out.flush();
    if (!out)
        Inform(QStringLiteral("Не удалось записать файл «%1».").arg(path));
}

void TfrmMyTasks::btnRemoveClick()
{
    const int32_t id = SelectedId();
    const std::optional<TOwnTasks::Task> task = id ? Own().FindTask(id) : std::nullopt;
    if (!task)
        return;
    if (!AskYesNo(QStringLiteral("Удалить задание «%1»? Ответы детей на него сохранятся.").arg(Q(task->name))))
        return;
    Own().Remove(id);
    FChanged = true;
    FillSubjects();
    FillTaskList();
    btnNewClick();
}

bool ShowMyTasks(QWidget *AParent)
{
    if (!PlayersDataModule->HasOwnTasks()) {
        InformPlain(AParent, QStringLiteral("Мои задания"),
                    QStringLiteral("Свои задания хранятся в файле игроков, а его сейчас нельзя изменить "
                                   "(он только для чтения или занят другой программой)."));
        return false;
    }
    TfrmMyTasks dialog(AParent);
    dialog.Init();
    dialog.exec();
    return dialog.Changed();
}
