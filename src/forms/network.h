#pragma once

// Qt
#include <QDialog>
// std
#include <array>

class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// Explains how to share one players database over the network. It shows the stored kind of
// players database ("NetworkPlayersDb": 0 local, 1 shared) and the steps for a shared one;
// choosing the other kind here only shows or hides the steps: nothing is stored or reconnected.
class TfrmNetwork : public QDialog
{
public:
    explicit TfrmNetwork(QWidget *parent = nullptr);

    // Selects the stored kind; a stored value other than 0 or 1 counts as local. An installed
    // copy shows the shared kind while the PlayersFolder setting names a folder, and steps that
    // set it. Runs on every showing.
    void Init();
    // Shows the warning and the steps exactly while the shared database is selected.
    void rgpPlayersSelectionChanged();
    void btnCloseClick();
    // The selected item of rgpPlayers: 0 local, 1 shared.
    int rgpPlayersItemIndex() const;

    QLabel *Label1 = nullptr;
    QGroupBox *rgpPlayers = nullptr;
    std::array<QRadioButton *, 2> rgpPlayersItems{};
    QLabel *lblNetwork = nullptr;
    QFrame *pnlNetwork = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QPushButton *btnClose = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QButtonGroup *FPlayersGroup = nullptr;
};

extern TfrmNetwork *frmNetwork;
