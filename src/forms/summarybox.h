#pragma once

// own
#include "gameplay/gamesummary.h"
// Qt
#include <QDialog>
// std
#include <vector>

class QLabel;
class QPushButton;

// The summary at the end of a game, one block per seat. Shown beside the main window without
// holding it: the end of the game goes on as before underneath.
class TfrmGameSummary : public QDialog
{
public:
    explicit TfrmGameSummary(QWidget *parent = nullptr);

    void ShowSeats(const std::vector<TGameSummary::Seat> &ASeats);

    std::vector<QLabel *> lblSeats;
    QPushButton *btnClose = nullptr;
};

// Shows the summary of the seats in the one summary window of AParent (made at the first call).
TfrmGameSummary *ShowGameSummary(QWidget *AParent, const std::vector<TGameSummary::Seat> &ASeats);
