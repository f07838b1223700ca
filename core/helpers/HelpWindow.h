#pragma once

#include <QString>
#include <QWidget>

class QTextBrowser;
class QUrl;

namespace twq::core::helpers {

// The help pages shipped beside the program ("Help/" in the program folder), shown inside the
// program so help works on a workstation without a web browser. Links between the pages stay
// in the window; a link to a web address goes to the system's browser (through the prompter,
// which says so when none can be started).
class HelpWindow : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(HelpWindow)

public:
    // `helpFolder`: the folder of the pages, ending with '/'.
    explicit HelpWindow(const QString &helpFolder, QWidget *parent = nullptr);
    ~HelpWindow() override;

    // Shows the window on that page (a file of the help folder) and brings it forward. A missing
    // page is an error box naming it, and the window stays as it was; false then.
    bool showPage(const QString &page = QStringLiteral("index.html"));

    QTextBrowser *browser() const { return m_browser; }

private:
    void followLink(const QUrl &url);

    QString m_folder;
    QTextBrowser *m_browser = nullptr;
};

}  // namespace twq::core::helpers
