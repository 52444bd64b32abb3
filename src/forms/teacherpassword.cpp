// own
#include "teacherpassword.h"
#include "plaintext.h"
#include "modules/dbplayers.h"
#include "modules/teacherlock.h"
#include "platform/passwordhash.h"
#include "platform/dberror.h"
// Qt
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shorter passwords are guessed by a child in a lesson.
constexpr int MinPasswordLength = 4;

// The hash last read from the players' store ("" for none), for when it cannot be read.
std::string LastStored;

bool HasLock()
{
    return PlayersDataModule && PlayersDataModule->conPlayers.isOpen() && PlayersDataModule->HasSettings();
}

} // namespace

TfrmTeacherPassword::TfrmTeacherPassword(Mode AMode, const std::string &AStored, QWidget *parent)
    : QDialog(parent)
    , FMode(AMode)
    , FStored(AStored)
{
    setWindowTitle(QStringLiteral("Пароль учителя"));
    lblPrompt = new QLabel(AMode == Mode::Ask ? QStringLiteral("Это может изменить только учитель или родитель.\n"
                                                               "Введите пароль учителя:")
                                              : QStringLiteral("Новый пароль учителя (не короче %1 знаков).\n"
                                                               "Оставьте оба поля пустыми, чтобы снять пароль.")
                                                    .arg(MinPasswordLength),
                           this);
    lblPrompt->setTextFormat(Qt::PlainText);
    edtPassword = new QLineEdit(this);
    edtPassword->setEchoMode(QLineEdit::Password);
    lblMessage = new QLabel(this);
    lblMessage->setTextFormat(Qt::PlainText);
    lblMessage->setStyleSheet(QStringLiteral("color: #b71c1c;"));
    btnOk = new QPushButton(QStringLiteral("ОК"), this);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Пароль:"), edtPassword);
    if (AMode == Mode::Set) {
        edtRepeat = new QLineEdit(this);
        edtRepeat->setEchoMode(QLineEdit::Password);
        fields->addRow(QStringLiteral("Ещё раз:"), edtRepeat);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *all = new QVBoxLayout(this);
    all->addWidget(lblPrompt);
    all->addLayout(fields);
    all->addWidget(lblMessage);
    all->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmTeacherPassword::btnOkClick()
{
    const std::string password = edtPassword->text().toStdString();
    try {
        if (FMode == Mode::Ask) {
            if (!FStored.empty() && platform::passwordhash::Matches(FStored, password)) {
                accept();
                return;
            }
            edtPassword->clear();
            lblMessage->setText(QStringLiteral("Пароль неверный: ничего не изменено."));
            return;
        }
        TTeacherLock lock(PlayersDataModule->conPlayers);
        if (edtPassword->text() != edtRepeat->text()) {
            edtRepeat->clear();
            lblMessage->setText(QStringLiteral("Пароли в двух полях не совпадают: введите его ещё раз."));
            return;
        }
        if (!password.empty() && edtPassword->text().size() < MinPasswordLength) {
            lblMessage->setText(QStringLiteral("Пароль короче %1 знаков: придумайте длиннее.").arg(MinPasswordLength));
            return;
        }
        lock.Set(password);
        accept();
    } catch (const platform::DbError &error) {
        lblMessage->setText(QStringLiteral("Пароль не сохранён: %1").arg(QString::fromStdString(error.what())));
    } catch (const std::runtime_error &error) {
        lblMessage->setText(QStringLiteral("Пароль не проверен: %1").arg(QString::fromStdString(error.what())));
    }
}

bool TeacherAllows(QWidget *AParent)
{
    if (!HasLock())
        return true;
    try {
        LastStored = TTeacherLock(PlayersDataModule->conPlayers).Stored();
    } catch (const platform::DbError &) {
        // A lost server: the password read last still guards its changes.
    }
    if (LastStored.empty())
        return true;
    TfrmTeacherPassword ask(TfrmTeacherPassword::Mode::Ask, LastStored, AParent);
    return ask.exec() == QDialog::Accepted;
}

bool ChangeTeacherPassword(QWidget *AParent)
{
    if (!HasLock()) {
        InformPlain(AParent, QStringLiteral("Пароль учителя"),
                    QStringLiteral("В базе игроков негде хранить пароль учителя: она только для чтения или у "
                                   "пользователя сервера нет на это прав."));
        return false;
    }
    if (!TeacherAllows(AParent))
        return false;
    TfrmTeacherPassword set(TfrmTeacherPassword::Mode::Set, {}, AParent);
    return set.exec() == QDialog::Accepted;
}
