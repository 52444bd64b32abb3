// own
#include "dataset.h"
#include "dberror.h"
#include "sqlconnection.h"
// std
#include <cstring>

namespace platform {

namespace {

bool sameName(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

} // namespace

Dataset::Dataset(SqlConnection &connection, std::string name, QObject *parent)
    : QObject(parent)
    , m_connection(connection)
    , m_name(std::move(name))
{
    m_connection.attach(this);
}

Dataset::~Dataset()
{
    m_connection.detach(this);
}

void Dataset::setSql(const std::string &sql)
{
    close();
    m_sql = sql;
}

void Dataset::setInsertSql(const std::string &sql)
{
    m_insertSql = sql;
}

void Dataset::setUpdateSql(const std::string &sql)
{
    m_updateSql = sql;
}

void Dataset::setParam(const std::string &name, const SqlValue &value)
{
    for (auto &param : m_params) {
        if (sameName(param.first, name)) {
            param.second = value;
            return;
        }
    }
    m_params.emplace_back(name, value);
}

SqlValue Dataset::param(const std::string &name) const
{
    for (const auto &param : m_params) {
        if (sameName(param.first, name))
            return param.second;
    }
    return {};
}

void Dataset::setMasterLink(Dataset *master, const std::string &paramName, const std::string &masterField)
{
    if (m_master)
        disconnect(m_master, nullptr, this, nullptr);
    m_master = master;
    m_masterParam = paramName;
    m_masterField = masterField;
    if (m_master) {
        connect(m_master, &Dataset::currentRowChanged, this, &Dataset::onMasterChanged);
        connect(m_master, &Dataset::rowsReset, this, &Dataset::onMasterChanged);
    }
}

void Dataset::onMasterChanged()
{
    if (m_state == State::Browse)
        refresh();
}

void Dataset::requireOpenConnection() const
{
    if (!m_connection.isOpen())
        m_connection.fail("база данных не открыта (список " + m_name + ")");
}

void Dataset::readRows()
{
    requireOpenConnection();
    if (m_master)
        setParam(m_masterParam, m_master->field(m_masterField));
    SqlRows result = m_connection.query(m_sql, [this](const std::string &name) { return param(name); });
    readSupplement(result.rows, result.columns);
    m_columns = std::move(result.columns);
    m_rows = std::move(result.rows);
}

void Dataset::setSupplement(Dataset *supplement)
{
    m_supplement = supplement;
}

void Dataset::readSupplement(std::vector<Row> &rows, const std::vector<std::string> &columns)
{
    if (!m_supplement || !m_supplement->connection().isOpen())
        return;
    Dataset &other = *m_supplement;
    for (const auto &[name, value] : m_params)
        other.setParam(name, value);
    other.refresh();
    std::vector<int> from; // for each of our columns, the supplement's column or -1
    from.reserve(columns.size());
    for (const std::string &column : columns)
        from.push_back(other.fieldIndex(column));
    rows.reserve(rows.size() + static_cast<size_t>(other.recordCount()));
    for (int r = 0; r < other.recordCount(); ++r) {
        Row row;
        row.reserve(columns.size());
        for (const int c : from)
            row.push_back(c < 0 ? SqlValue() : other.value(r, c));
        rows.push_back(std::move(row));
    }
    other.close();
}

void Dataset::applyFilter()
{
    m_visible.clear();
    int column = m_filter ? fieldIndex(m_filter->first) : -1;
    if (m_filter && column < 0)
        failUnknownField(m_filter->first);
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (column < 0 || m_rows[i][static_cast<size_t>(column)] == m_filter->second)
            m_visible.push_back(static_cast<int>(i));
    }
    m_cursor = 0;
    m_bof = true;
    m_eof = m_visible.empty();
}

void Dataset::open()
{
    if (isOpen())
        return;
    readRows();
    m_state = State::Browse;
    applyFilter();
    Q_EMIT rowsReset();
}

void Dataset::close()
{
    if (!isOpen())
        return;
    m_state = State::Inactive;
    m_rows.clear();
    m_visible.clear();
    m_cursor = 0;
    m_eof = m_bof = true;
    m_editRow.clear();
    Q_EMIT rowsReset();
}

void Dataset::refresh()
{
    if (m_state == State::Edit || m_state == State::Insert)
        cancel();
    // Read before dropping the old rows, so that a failed read leaves the list as it was.
    readRows();
    m_state = State::Browse;
    applyFilter();
    Q_EMIT rowsReset();
}

void Dataset::setCursor(int cursor)
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    if (cursor == m_cursor)
        return;
    m_cursor = cursor;
    Q_EMIT currentRowChanged();
}

void Dataset::first()
{
    setCursor(0);
    m_bof = true;
    m_eof = m_visible.empty();
}

void Dataset::next()
{
    if (m_cursor + 1 < recordCount()) {
        setCursor(m_cursor + 1);
        m_bof = false;
        m_eof = false;
    } else {
        m_eof = true;
    }
}

void Dataset::prior()
{
    if (m_cursor > 0) {
        setCursor(m_cursor - 1);
        m_bof = false;
        m_eof = false;
    } else {
        m_bof = true;
    }
}

void Dataset::last()
{
    setCursor(m_visible.empty() ? 0 : recordCount() - 1);
    m_eof = true;
    m_bof = m_visible.empty();
}

void Dataset::selectById(int32_t id)
{
    refresh();
    first();
    while (asInteger("id") != id) {
        next();
        if (eof())
            break;
    }
}

void Dataset::moveTo(int recNo)
{
    if (recNo < 0 || recNo >= recordCount())
        return;
    setCursor(recNo);
    m_bof = false;
    m_eof = false;
}

int Dataset::fieldIndex(const std::string &name) const
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (sameName(m_columns[i], name))
            return static_cast<int>(i);
    }
    return -1;
}

void Dataset::failUnknownField(const std::string &name) const
{
    m_connection.fail("в списке " + m_name + " нет поля «" + name + "»");
}

SqlValue Dataset::field(const std::string &name) const
{
    const int column = fieldIndex(name);
    if (column < 0) {
        if (!isOpen())
            return {};
        failUnknownField(name);
    }
    if (m_state == State::Edit || m_state == State::Insert)
        return m_editRow[static_cast<size_t>(column)];
    const int row = rowIndex();
    if (row < 0)
        return {};
    return m_rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

SqlValue Dataset::value(int recNo, int column) const
{
    if (recNo < 0 || recNo >= recordCount() || column < 0 || column >= static_cast<int>(m_columns.size()))
        return {};
    return m_rows[static_cast<size_t>(m_visible[static_cast<size_t>(recNo)])][static_cast<size_t>(column)];
}

void Dataset::setFilter(const std::string &fieldName, const SqlValue &value)
{
    m_filter = std::make_pair(fieldName, value);
    if (isOpen()) {
        applyFilter();
        Q_EMIT rowsReset();
    }
}

void Dataset::clearFilter()
{
    m_filter.reset();
    if (isOpen()) {
        applyFilter();
        Q_EMIT rowsReset();
    }
}

void Dataset::edit()
{
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (m_state != State::Browse || rowIndex() < 0)
        m_connection.fail("в списке " + m_name + " нет текущей записи для изменения");
    m_editRow = m_rows[static_cast<size_t>(rowIndex())];
    m_state = State::Edit;
}

void Dataset::append()
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    if (m_state != State::Browse)
        m_connection.fail("список " + m_name + " не открыт");
    m_editRow.assign(m_columns.size(), SqlValue());
    m_state = State::Insert;
}

void Dataset::setField(const std::string &name, const SqlValue &value)
{
    if (m_state != State::Edit && m_state != State::Insert)
        m_connection.fail("список " + m_name + " не в режиме изменения");
    const int column = fieldIndex(name);
    if (column < 0)
        failUnknownField(name);
    m_editRow[static_cast<size_t>(column)] = value;
}

void Dataset::post()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    const bool inserting = m_state == State::Insert;
    const std::string &sql = inserting ? m_insertSql : m_updateSql;
    if (sql.empty())
        m_connection.fail("у списка " + m_name + " нет команды записи");
    requireOpenConnection();
    // One statement: a write transaction of its own, or part of the caller's.
    m_connection.write(sql, [this](const std::string &name) {
        const int column = fieldIndex(name);
        return column < 0 ? SqlValue() : m_editRow[static_cast<size_t>(column)];
    });

    m_state = State::Browse;
    if (inserting) {
        m_rows.push_back(std::move(m_editRow));
        const SqlValue *filterValue = nullptr;
        int filterColumn = -1;
        if (m_filter) {
            filterColumn = fieldIndex(m_filter->first);
            filterValue = &m_filter->second;
        }
        if (filterColumn < 0 || m_rows.back()[static_cast<size_t>(filterColumn)] == *filterValue) {
            m_visible.push_back(static_cast<int>(m_rows.size() - 1));
            m_cursor = recordCount() - 1;
            m_bof = m_eof = false;
        }
    } else {
        m_rows[static_cast<size_t>(rowIndex())] = std::move(m_editRow);
    }
    m_editRow.clear();
    Q_EMIT currentRowChanged();
}

void Dataset::cancel()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    m_state = State::Browse;
    m_editRow.clear();
}

} // namespace platform
