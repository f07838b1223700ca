/*
 * Implements the archived-record chooser. The constructor fills a combo box with each row's
 * description, keeps its Rec_No as item data, and lays out the prompt, the list and the OK/Cancel
 * buttons. choose() handles the case with no rows, applies a preset, runs the dialog modally and
 * returns the selected Rec_No. The statement overload builds the rows through RecordChoices and
 * defers to the row overload.
 */
#include "core/archivechooser/TdlgGetRecordToRestore.h"

#include "core/helpers/Messages.h"
#include "core/helpers/Prompter.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace twq::core::archivechooser {

TdlgGetRecordToRestore::TdlgGetRecordToRestore(const QString &caption, const QString &prompt,
                                               const QList<RecordChoice> &rows, QWidget *parent)
    : QDialog(parent), m_rows(rows), m_prompt(new QLabel(this)), m_list(new QComboBox(this))
{
    // An empty caption falls back to the application title.
    setWindowTitle(caption.isEmpty() ? helpers::applicationTitle() : caption);
    m_prompt->setText(prompt.isEmpty() ? u"Select record to be restored..."_s : prompt);
    for (const RecordChoice &row : rows)
        m_list->addItem(row.description, row.recNo);
    m_list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Keeps the list at least 30 characters wide, however short the descriptions are.
    m_list->setMinimumContentsLength(30);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    setSizeGripEnabled(false);
}

TdlgGetRecordToRestore::~TdlgGetRecordToRestore() = default;

QString TdlgGetRecordToRestore::chosen() const
{
    // currentIndex is −1 when the list has no current item, and that yields an empty string.
    return m_list->currentIndex() < 0 ? QString() : m_list->currentData().toString();
}

std::optional<QString> TdlgGetRecordToRestore::choose(const QList<RecordChoice> &rows, const QString &caption,
                                                      const QString &prompt, const QString &emptyMessage,
                                                      QWidget *parent, const QString &preset)
{
    if (rows.isEmpty()) {
        helpers::inform(emptyMessage.isEmpty() ? u"There are no archived records!"_s : emptyMessage);
        return std::nullopt;
    }
    TdlgGetRecordToRestore dialog(caption, prompt, rows, parent);
    // findData runs even for an empty preset, but its result is used only when the preset is
    // non-empty and found; otherwise the combo stays on its first row.
    if (const int row = dialog.list()->findData(preset); !preset.isEmpty() && row >= 0)
        dialog.list()->setCurrentIndex(row);
    // An accepted dialog whose row carries an empty Rec_No is treated like Cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.chosen().isEmpty())
        return std::nullopt;
    return dialog.chosen();
}

std::optional<QString> TdlgGetRecordToRestore::choose(TdmOps &dm, const QString &sql, const QString &caption,
                                                      const QString &prompt, const QString &emptyMessage,
                                                      QWidget *parent)
{
    // This overload has no preset, so the list always starts on the first row.
    return choose(RecordChoices(dm, sql), caption, prompt, emptyMessage, parent);
}

}  // namespace twq::core::archivechooser
