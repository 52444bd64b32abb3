#pragma once

// own
#include "dataset.h"
// Qt
#include <QAbstractTableModel>
#include <QStringList>
// std
#include <string>
#include <vector>

namespace platform {

// A read-only Qt model over a list with a current row: the visible rows of the list, the
// chosen fields as columns. It keeps no copy of the rows; it reads them from the list and
// resets itself whenever the list is read again.
class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    DatasetModel(Dataset &dataset, std::vector<std::string> fields, QStringList titles = {}, QObject *parent = nullptr);

    Dataset &dataset() const { return m_dataset; }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Role under which data() gives the row's "id" (the key of lookup boxes).
    static constexpr int IdRole = Qt::UserRole + 1;
    // Role under which data() gives the row's number in the list.
    static constexpr int RecNoRole = Qt::UserRole + 2;

private:
    Dataset &m_dataset;
    std::vector<std::string> m_fields;
    QStringList m_titles;
};

} // namespace platform
