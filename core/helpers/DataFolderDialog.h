#pragma once

#include <QDialog>
#include <QString>

#include <memory>
#include <optional>

namespace Ui {
class DataFolderDialog;
}

namespace twq::core::helpers {

// Asks for a data folder: a prompt, an edit holding the proposal and a "..." button opening the
// system's folder chooser.
class DataFolderDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(DataFolderDialog)

public:
    DataFolderDialog(const QString &prompt, const QString &proposed, QWidget *parent = nullptr);
    ~DataFolderDialog() override;

    QString folder() const;

    // The folder the edit holds when OK is pressed; nullopt when cancelled. Goes through the
    // prompter, so tests answer it.
    static std::optional<QString> ask(const QString &prompt, const QString &proposed);

private:
    void browse();

    std::unique_ptr<Ui::DataFolderDialog> m_ui;
};

}  // namespace twq::core::helpers
