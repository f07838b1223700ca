#pragma once

#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/Dataset.h"
#include "dbmanage/engine/Storage.h"

#include <QPointer>

namespace twq::dbmanage {

enum class ParamType { Date, String, Integer, Float };

// An SQL statement with named parameters (":Name"), typed date, string, integer or float.
// open() runs it as a read-only cursor; execSql() runs it (every statement of the text, in
// order) and returns the number of rows the last one changed. Values are always bound.
class Query : public Dataset
{
    Q_OBJECT

public:
    explicit Query(Connection *connection = nullptr, QObject *parent = nullptr);
    ~Query() override;

    Connection *connection() const override { return m_connection; }
    const EngineSettings &engineSettings() const override
    {
        return m_connection ? m_connection->settings() : EngineSettings::defaults();
    }
    void setConnection(Connection *connection) { m_connection = connection; }

    QString sql() const { return m_sql; }
    void setSql(const QString &sql);  // closes the cursor; parameters keep their values

    // Declares a parameter (as the script store's loader does) without a value.
    void addParam(const QString &name, ParamType type);
    void setParam(const QString &name, const QVariant &value, ParamType type);
    void setParam(const QString &name, const QVariant &value);  // keeps the declared type
    void clearParams();
    bool hasParam(const QString &name) const;
    QStringList paramNames() const;

    int execSql();

protected:
    QList<FieldDef> backendFieldDefs() override;
    void backendOpen() override;
    void backendClose() override;
    int backendRowCount() const override { return m_rows.rows(); }
    QVariant backendValue(int row, int dataField) const override;
    void backendRefresh() override;
    int backendInsert(const QVariantList &) override { readOnlyError(); }
    int backendUpdate(int, const QVariantList &, const QList<bool> &) override { readOnlyError(); }
    void backendDelete(int) override { readOnlyError(); }
    bool backendReadOnly() const override { return true; }

private:
    struct Param
    {
        QString name;
        ParamType type = ParamType::String;
        QVariant value;
        bool assigned = false;
    };
    [[noreturn]] void readOnlyError() const;
    void requireConnection() const;
    void bindParams(Statement &st) const;
    QVariant storageOf(const Param &p) const;

    QPointer<Connection> m_connection;
    QString m_sql;
    QList<Param> m_params;
    QList<FieldDef> m_defs;
    RowStore m_rows;
};

}  // namespace twq::dbmanage
