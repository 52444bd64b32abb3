#pragma once

// own
#include "platform/dataset.h"
// Qt
#include <QDialog>
#include <QPointer>
#include <QString>
// std
#include <functional>
#include <string>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The dialog "Обновление": shows the catalogue's version, asks the update service whether a
// newer catalogue exists and installs it in place of tasks.db. A download that is not a
// whole, readable catalogue never touches tasks.db.
class TfrmUpdate : public QDialog
{
public:
    explicit TfrmUpdate(QWidget *parent = nullptr);

    QFrame *Bevel1 = nullptr;
    QLabel *Label1 = nullptr;
    // The "dbVersion" of the current row of TasksDataModule->qryVersion, kept in step with it.
    QLabel *dbtVersion = nullptr;
    QPushButton *btnCheckUpdate = nullptr;
    QPlainTextEdit *memInfo = nullptr;
    QPushButton *btnUpdate = nullptr;
    QPushButton *btnClose = nullptr;

    // Puts tasks.new.db in place of tasks.db; TSetupDataModule::ReplaceFile unless a test
    // needs the replacement to fail.
    std::function<bool(const std::string &AFrom, const std::string &ATo)> ReplaceFile;

    // Before each showing: hides the service's answer and the update button.
    void Init();
    void btnCheckUpdateClick();
    void btnUpdateClick();
    void btnCloseClick();

    // Every message of the dialog: a modal box with one OK button.
    void ShowMessage(const QString &AText);

private:
    void BindVersion();
    void ShowVersion();

    QPointer<platform::Dataset> m_version;
};

extern TfrmUpdate *frmUpdate;
