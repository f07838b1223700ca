/*
 * A modal dialog holding a prompt and an editable folder path; its browse button reopens the
 * folder chooser from the current text, and ask() hands the whole exchange to the prompter.
 */
#include "core/helpers/DataFolderDialog.h"

#include "core/helpers/FolderPicker.h"
#include "core/helpers/Prompter.h"
#include "ui_DataFolderDialog.h"

#include <QDir>

namespace twq::core::helpers {

DataFolderDialog::DataFolderDialog(const QString &prompt, const QString &proposed, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::DataFolderDialog>())
{
    m_ui->setupUi(this);
    setWindowTitle(applicationTitle());
    m_ui->lblPrompt->setText(prompt);
    // The path is shown with native separators, and folder() returns the text as edited, only
    // trimmed.
    m_ui->edtPath->setText(QDir::toNativeSeparators(proposed));
    connect(m_ui->btnBrowse, &QToolButton::clicked, this, &DataFolderDialog::browse);
}

DataFolderDialog::~DataFolderDialog() = default;

QString DataFolderDialog::folder() const
{
    return m_ui->edtPath->text().trimmed();
}

void DataFolderDialog::browse()
{
    // The chosen folder replaces the edit only when one is picked; cancelling keeps what was
    // typed.
    if (const std::optional<QString> chosen = pickDataFolder(folder()))
        m_ui->edtPath->setText(QDir::toNativeSeparators(*chosen));
}

std::optional<QString> DataFolderDialog::ask(const QString &prompt, const QString &proposed)
{
    return prompter().dataFolder(prompt, proposed);
}

}  // namespace twq::core::helpers
