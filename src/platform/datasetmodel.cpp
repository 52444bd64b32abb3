// own
#include "datasetmodel.h"

namespace platform {

DatasetModel::DatasetModel(Dataset &dataset, std::vector<std::string> fields, QStringList titles, QObject *parent)
    : QAbstractTableModel(parent)
    , m_dataset(dataset)
    , m_fields(std::move(fields))
    , m_titles(std::move(titles))
{
    connect(&m_dataset, &Dataset::rowsReset, this, [this] {
        beginResetModel();
        endResetModel();
    });
    // A posted edit changes the values of the current row.
    connect(&m_dataset, &Dataset::currentRowChanged, this, [this] {
        const int row = m_dataset.recNo();
        if (row >= 0)
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_dataset.isOpen() ? 0 : m_dataset.recordCount();
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_fields.size());
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == RecNoRole)
        return index.row();
    if (role == IdRole)
        return static_cast<qlonglong>(m_dataset.value(index.row(), m_dataset.fieldIndex("id")).asInt64());
    if (role != Qt::DisplayRole)
        return {};
    const SqlValue value =
        m_dataset.value(index.row(), m_dataset.fieldIndex(m_fields[static_cast<size_t>(index.column())]));
    if (value.isNull())
        return {};
    if (value.isInteger())
        return static_cast<qlonglong>(value.asInt64());
    return QString::fromStdString(value.asString());
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_titles.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_titles.at(section);
}

} // namespace platform
