#pragma once

// Qt
#include <QDialog>
#include <QIcon>

class QLabel;
class QPushButton;
class QTableView;
class TLookupComboBox;
namespace platform {
class Dataset;
class DatasetModel;
} // namespace platform

// The records by task: the players' scores on the task chosen in the box, best first.
// "Все задания" gives every player's score over all tasks, removed players included.
// The records follow the box at once; Reload() reads them afresh and is called before each
// showing. The box keeps its entry between showings.
class TScoreForm : public QDialog
{
public:
    explicit TScoreForm(QWidget *parent = nullptr);

    // Reads the records of the chosen task again (the progress may have changed).
    void Reload();
    void btnCancelClick();
    // The chosen task explained child by child; with "Все задания" chosen, the current
    // player's tasks side by side.
    void btnDetailsClick();
    // The overview of a class: every pupil on every task the class has begun.
    void btnClassClick();

    QLabel *Label1 = nullptr;
    TLookupComboBox *cmbTask = nullptr;
    QTableView *grdScore = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnDetails = nullptr;
    QPushButton *btnClass = nullptr;
    // The current player's review by days on the chosen task: "Оля — Выучено: 12, повторить
    // сегодня: 3, новых: 25"; hidden for "Все задания" and a task the player has not begun.
    QLabel *lblSpaced = nullptr;
    void ShowSpacedCounts();
};

// Shared by both records windows: their icon, a small painted cup.
QIcon ScoreWindowIcon();
// Shared by both records windows: the window, heading, box, grid over the scores' "shortName"
// and "score", and the close button, placed as both windows have them.
void SetUpScoreWindow(QDialog &window, QLabel *&heading, TLookupComboBox *lookup, QTableView *&grid,
                      platform::Dataset &scores, QPushButton *&closeButton);

extern TScoreForm *ScoreForm;
