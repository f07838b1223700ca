#pragma once

#include <QMessageBox>
#include <QString>
#include <QUrl>

#include <optional>

namespace twq::core::helpers {

enum class MessageKind { Information, Confirmation, Warning, Error };

// Every box, input and beep of the helpers goes through the current prompter, so tests can
// script the answers and see what was asked without a real dialog.
class Prompter
{
public:
    Prompter() = default;
    virtual ~Prompter();

    // A message box with the application title as caption; Escape or closing gives the last
    // of the buttons offered (No or Cancel), as Windows boxes do.
    virtual QMessageBox::StandardButton message(MessageKind kind, const QString &text,
                                                QMessageBox::StandardButtons buttons);
    // One line of text; nullopt when cancelled.
    virtual std::optional<QString> inputLine(const QString &caption, const QString &prompt);
    // Several lines of text, empty at start; nullopt when cancelled.
    virtual std::optional<QString> inputText(const QString &caption, const QString &prompt);
    virtual void beep();
    // Opens a web page in the system's browser; when none can be started, a warning says so
    // (openUrlFailedMessage).
    virtual void openUrl(const QUrl &url);
    // The system folder chooser; nullopt when cancelled. initialFolder exists or is empty.
    virtual std::optional<QString> existingFolder(const QString &title, const QString &initialFolder);
    // The data folder dialog (prompt, path edit, browse button) holding `proposed`; the folder
    // it holds at OK, nullopt when cancelled.
    virtual std::optional<QString> dataFolder(const QString &prompt, const QString &proposed);

private:
    Q_DISABLE_COPY(Prompter)
};

// The prompter in use: a process-wide default using Qt's dialogs unless overridden.
Prompter &prompter();

// Puts another prompter in place for the lifetime of this object (tests, batch runs).
class PrompterOverride
{
public:
    explicit PrompterOverride(Prompter &replacement);
    ~PrompterOverride();

private:
    Q_DISABLE_COPY(PrompterOverride)
    Prompter *m_previous;
};

// "Unable to open [<address>]. No web browser could be started on this workstation."
QString openUrlFailedMessage(const QUrl &url);

// The title of the program: caption of boxes and of dialogs without their own caption.
QString applicationTitle();

}  // namespace twq::core::helpers
