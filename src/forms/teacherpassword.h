#pragma once

// Qt
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// "Пароль учителя": asks for the teacher's password before a locked change, or sets a new
// one. A wrong password, or two new ones that differ, leave the dialog open with a message in
// its line and change nothing; "Отмена" changes nothing.
class TfrmTeacherPassword : public QDialog
{
public:
    enum class Mode {
        Ask, // the password set, to let one change through
        Set, // a new password, typed twice; empty in both fields removes it
    };
    TfrmTeacherPassword(Mode AMode, QWidget *parent = nullptr);

    void btnOkClick();

    QLabel *lblPrompt = nullptr;
    QLineEdit *edtPassword = nullptr;
    QLineEdit *edtRepeat = nullptr; // Set only
    QLabel *lblMessage = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    Mode FMode;
};

// True when the change may go on: no teacher's password is set (or the players' database keeps
// none), or the right one was typed in the dialog "Пароль учителя".
bool TeacherAllows(QWidget *AParent);
// "Пароль учителя…": with a password set asks for it first, then takes the new one (empty:
// none). True when the password was changed.
bool ChangeTeacherPassword(QWidget *AParent);
