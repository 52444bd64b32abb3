#pragma once

// Qt
#include <QDialog>
// std
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

// "Пароль учителя": asks for the teacher's password before a locked change, or sets a new
// one. A wrong password, or two new ones that differ, leave the dialog open with a message in
// its line and change nothing; "Отмена" changes nothing.
class TfrmTeacherPassword : public QDialog
{
    Q_OBJECT

public:
    enum class Mode {
        Ask, // the password set, to let one change through
        Set, // a new password, typed twice; empty in both fields removes it
    };
    // AStored: in Ask mode, the stored hash the password is checked against.
    TfrmTeacherPassword(Mode AMode, const std::string &AStored = {}, QWidget *parent = nullptr);

    void btnOkClick();

    QLabel *lblPrompt = nullptr;
    QLineEdit *edtPassword = nullptr;
    QLineEdit *edtRepeat = nullptr; // Set only
    QLabel *lblMessage = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    Mode FMode;
    std::string FStored;
};

// True when the change may go on: no teacher's password is set (or the players' database keeps
// none), or the right one was typed in the dialog "Пароль учителя". While the store cannot be
// read (a lost server) the password last read from it still holds, so that the teacher, and
// only the teacher, can open "Сеть" to mend the connection.
bool TeacherAllows(QWidget *AParent);
// "Пароль учителя…": with a password set asks for it first, then takes the new one (empty:
// none). True when the password was changed.
bool ChangeTeacherPassword(QWidget *AParent);
