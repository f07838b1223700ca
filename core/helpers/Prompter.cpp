/*
 * Implements the default prompter with Qt's standard dialogs, each parented to the active window,
 * and keeps one process-wide pointer that prompter() consults. PrompterOverride swaps that pointer
 * in and out, so a replacement can answer instead. Message, input, folder and data folder requests
 * all pass through whichever prompter is current.
 */
#include "core/helpers/Prompter.h"

#include "core/helpers/DataFolderDialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QStandardPaths>

namespace twq::core::helpers {

namespace {

// Null means the static default is in use; only PrompterOverride sets and resets it.
Prompter *g_current = nullptr;

QMessageBox::Icon iconOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Information: return QMessageBox::Information;
    case MessageKind::Confirmation: return QMessageBox::Question;
    case MessageKind::Warning: return QMessageBox::Warning;
    case MessageKind::Error: return QMessageBox::Critical;
    }
    // Reached only for a value outside the four kinds.
    return QMessageBox::NoIcon;
}

}  // namespace

Prompter::~Prompter() = default;

QMessageBox::StandardButton Prompter::message(MessageKind kind, const QString &text,
                                              QMessageBox::StandardButtons buttons)
{
    QMessageBox box(iconOf(kind), applicationTitle(), text, buttons, QApplication::activeWindow());
    // No wins over Cancel when both are offered, so Yes/No/Cancel treats Escape as No.
    if (buttons.testFlag(QMessageBox::No))
        box.setEscapeButton(QMessageBox::No);
    else if (buttons.testFlag(QMessageBox::Cancel))
        box.setEscapeButton(QMessageBox::Cancel);
    const int result = box.exec();
    // exec() returns the value of the standard button that was pressed, so the cast gives that
    // button back.
    return QMessageBox::StandardButton(result);
}

std::optional<QString> Prompter::inputLine(const QString &caption, const QString &prompt)
{
    bool ok = false;
    const QString text
        = QInputDialog::getText(QApplication::activeWindow(), caption, prompt, QLineEdit::Normal, QString(), &ok);
    // ok is false when the dialog was cancelled, which tells cancelling apart from confirming
    // empty text.
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<QString> Prompter::inputText(const QString &caption, const QString &prompt)
{
    bool ok = false;
    const QString text = QInputDialog::getMultiLineText(QApplication::activeWindow(), caption, prompt, QString(), &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

void Prompter::beep()
{
    QApplication::beep();
}

void Prompter::openUrl(const QUrl &url)
{
    // Without a browser nothing at all would happen; the user is told instead.
    if (!QDesktopServices::openUrl(url))
        message(MessageKind::Warning, openUrlFailedMessage(url), QMessageBox::Ok);
}

QString openUrlFailedMessage(const QUrl &url)
{
    return QStringLiteral("Unable to open [%1]. No web browser could be started on this workstation.")
        .arg(url.toDisplayString());
}

std::optional<QString> Prompter::existingFolder(const QString &title, const QString &initialFolder)
{
    // Without a folder to show, start where users keep things rather than in the working folder.
    const QString start
        = initialFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) : initialFolder;
    // The dialog is modal to the application window, so other windows stay disabled meanwhile.
    const QString folder
        = QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, start, QFileDialog::ShowDirsOnly);
    // The chooser returns an empty path when cancelled.
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

std::optional<QString> Prompter::dataFolder(const QString &prompt, const QString &proposed)
{
    DataFolderDialog dialog(prompt, proposed, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.folder();
}

Prompter &prompter()
{
    // Built on first use and kept for the whole run; overrides only shadow it and never replace
    // it.
    static Prompter standard;
    return g_current ? *g_current : standard;
}

PrompterOverride::PrompterOverride(Prompter &replacement) : m_previous(g_current)
{
    // Overrides nest: each remembers the one it shadowed and puts it back when destroyed, so they
    // must end in reverse order, and the replacement must outlive its override.
    g_current = &replacement;
}

PrompterOverride::~PrompterOverride()
{
    g_current = m_previous;
}

QString applicationTitle()
{
    // The display name set on the application, also used as the caption of every box.
    return QGuiApplication::applicationDisplayName();
}

}  // namespace twq::core::helpers
