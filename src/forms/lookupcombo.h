#pragma once

// own
#include "platform/datasetmodel.h"
// Qt
#include <QComboBox>
#include <QSortFilterProxyModel>

// A drop-down list bound to a list with a current row: it shows the list's "shortName"s,
// choosing an entry makes that row current, and a move of the current row shows in the box.
// It keeps no copy of the list. Optionally sorted by the shown text. The mouse wheel changes
// the choice only once the user has given the box the focus, and long entries are elided, in
// the box as in its list.
class TLookupComboBox : public QComboBox
{
    Q_OBJECT

public:
    TLookupComboBox(platform::Dataset &dataset, bool sorted, QWidget *parent = nullptr);

    platform::Dataset &Dataset() const { return m_model.dataset(); }
    // Chooses the entry of the given row of the list, as a user would.
    void ChooseRecNo(int recNo);
    // The current entry as the box shows it: whole where it fits, else cut short with "…".
    QString ShownText() const;

Q_SIGNALS:
    // The user chose an entry; its row is already current.
    void Selected();

protected:
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void showCurrentRow();
    // The width the box has for its entry's text.
    int TextWidth() const;

    platform::DatasetModel m_model;
    QSortFilterProxyModel m_sorted;
    bool m_syncing = false;
};
