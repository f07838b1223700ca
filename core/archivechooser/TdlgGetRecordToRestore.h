#pragma once

#include "core/datamodule/RecordChoices.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <optional>

class QComboBox;
class QLabel;

namespace twq::core {
class TdmOps;
}

namespace twq::core::archivechooser {

// The one chooser of an archived record (pilots, aircraft, flights) and of the other "pick one
// of these records" questions: a drop-down of descriptions preset to the first row, OK and
// Cancel. The callers pass their own statement and do the restore themselves.
class TdlgGetRecordToRestore : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(TdlgGetRecordToRestore)

public:
    TdlgGetRecordToRestore(const QString &caption, const QString &prompt, const QList<RecordChoice> &rows,
                           QWidget *parent = nullptr);
    ~TdlgGetRecordToRestore() override;

    // The Rec_No of the row shown.
    QString chosen() const;
    QComboBox *list() const { return m_list; }

    // Empty caption, prompt or message take the defaults: the application title, "Select record
    // to be restored...", "There are no archived records!". No rows: the message and nullopt.
    // Otherwise the chosen row's Rec_No, nullopt on Cancel. The list starts on the row of
    // `preset` when given and present, else on the first row.
    static std::optional<QString> choose(const QList<RecordChoice> &rows, const QString &caption = {},
                                         const QString &prompt = {}, const QString &emptyMessage = {},
                                         QWidget *parent = nullptr, const QString &preset = {});
    // The same over a statement with the columns Rec_No and Description (any error: no rows).
    static std::optional<QString> choose(TdmOps &dm, const QString &sql, const QString &caption = {},
                                         const QString &prompt = {}, const QString &emptyMessage = {},
                                         QWidget *parent = nullptr);

private:
    QList<RecordChoice> m_rows;
    QLabel *m_prompt;
    QComboBox *m_list;
};

}  // namespace twq::core::archivechooser
