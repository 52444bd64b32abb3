#pragma once

// own
#include "sqlvalue.h"
// Qt
#include <QObject>
#include <QPointer>
// std
#include <optional>
#include <string>
#include <vector>

namespace platform {

class SqlConnection;

// A list with a current row: the rows of a select statement, read into memory at once, with
// one current row that the program moves and reads by field name.
//
// Reading holds no transaction open afterwards. The current row can be edited or a row
// appended; post() sends it with the list's update or insert statement, whose :name
// parameters take the row's fields of the same names, and commits at once.
// A parameter can follow the current row of a master list: the list is read again whenever
// that row changes.
class Dataset : public QObject
{
    Q_OBJECT

public:
    enum class State { Inactive, Browse, Edit, Insert };

    Dataset(SqlConnection &connection, std::string name, QObject *parent = nullptr);
    ~Dataset() override;

    const std::string &name() const { return m_name; }
    SqlConnection &connection() const { return m_connection; }

    void setSql(const std::string &sql);
    const std::string &sql() const { return m_sql; }
    void setInsertSql(const std::string &sql);
    void setUpdateSql(const std::string &sql);
    const std::string &insertSql() const { return m_insertSql; }
    const std::string &updateSql() const { return m_updateSql; }

    // Select parameters, by name without the colon. Unset parameters are NULL.
    void setParam(const std::string &name, const SqlValue &value);
    SqlValue param(const std::string &name) const;

    // The parameter paramName takes the field masterField of master's current row; the list
    // is read again whenever that row changes while the list is open.
    void setMasterLink(Dataset *master, const std::string &paramName, const std::string &masterField);

    // Reads the rows; the first row becomes current. Throws DbError.
    void open();
    void close();
    // Reads the rows afresh (close, open).
    void refresh();
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }

    // Navigation over the visible rows. next() past the last row sets eof() and stays there.
    void first();
    void next();
    void prior();
    void last();
    void moveTo(int recNo);
    // Reads the rows afresh and makes the row whose "id" is id current; the last row when
    // there is none.
    void selectById(int32_t id);
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const { return m_visible.empty(); }
    int recordCount() const { return static_cast<int>(m_visible.size()); }
    // Index of the current row among the visible rows, -1 when there is none.
    int recNo() const { return m_visible.empty() ? -1 : m_cursor; }

    // Fields of the current row (or of the row being edited). Without a current row every
    // field reads NULL. An unknown field name throws DbError.
    int fieldIndex(const std::string &name) const;
    bool hasField(const std::string &name) const { return fieldIndex(name) >= 0; }
    SqlValue field(const std::string &name) const;
    int32_t asInteger(const std::string &name) const { return field(name).asInteger(); }
    std::string asString(const std::string &name) const { return field(name).asString(); }
    bool isNull(const std::string &name) const { return field(name).isNull(); }

    // A visible row's value, for views that show the whole list.
    SqlValue value(int recNo, int column) const;

    // Rows of another list, perhaps on another file, shown after this list's own rows: each
    // reading of this list reads supplement too, with this list's parameters, and takes its
    // rows by column name (a column this list lacks is dropped, one supplement lacks is NULL).
    // Nothing is read from supplement while its connection is closed. nullptr ends it.
    void setSupplement(Dataset *supplement);
    // The names of the columns, in order; empty before the first reading.
    const std::vector<std::string> &columnNames() const { return m_columns; }

    // Shows only the rows whose field equals value, among the rows already read (the file is
    // not read again). Stays in force across refresh() until clearFilter().
    void setFilter(const std::string &fieldName, const SqlValue &value);
    void clearFilter();

    // Editing. post() throws DbError and leaves the list in its editing state on failure.
    void edit();
    void append();
    void setField(const std::string &name, const SqlValue &value);
    void post();
    void cancel();

Q_SIGNALS:
    // The current row moved or its values changed.
    void currentRowChanged();
    // The rows were read again, filtered or dropped.
    void rowsReset();

private:
    using Row = std::vector<SqlValue>;

    void readRows();
    void readSupplement(std::vector<Row> &rows, const std::vector<std::string> &columns);
    void applyFilter();
    void setCursor(int cursor);
    void onMasterChanged();
    void requireOpenConnection() const;
    int rowIndex() const { return m_visible.empty() ? -1 : m_visible[static_cast<size_t>(m_cursor)]; }
    [[noreturn]] void failUnknownField(const std::string &name) const;

    SqlConnection &m_connection;
    std::string m_name;
    std::string m_sql;
    std::string m_insertSql;
    std::string m_updateSql;

    std::vector<std::pair<std::string, SqlValue>> m_params;
    Dataset *m_master = nullptr;
    QPointer<Dataset> m_supplement;
    std::string m_masterParam;
    std::string m_masterField;

    std::vector<std::string> m_columns;
    std::vector<Row> m_rows;
    std::vector<int> m_visible; // indexes into m_rows, in order
    std::optional<std::pair<std::string, SqlValue>> m_filter;
    int m_cursor = 0;
    bool m_eof = true;
    bool m_bof = true;

    State m_state = State::Inactive;
    Row m_editRow;
};

} // namespace platform
