/*
 * Builds the help window around a text browser whose links it handles itself: local pages load in
 * place, and any other link goes to the prompter. Back and Forward follow the browser's history
 * signals, Contents and showPage load a page from the help folder, and each change of page
 * retitles the window.
 */
#include "core/helpers/HelpWindow.h"

#include "core/helpers/Messages.h"
#include "core/helpers/Prompter.h"
#include "core/helpers/ScreenFit.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace twq::core::helpers {

HelpWindow::HelpWindow(const QString &helpFolder, QWidget *parent) : QWidget(parent, Qt::Window), m_folder(helpFolder)
{
    setObjectName(u"frmHelp"_s);
    setWindowTitle(applicationTitle() + u" Help"_s);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(u"helpBrowser"_s);
    // The browser follows no link on its own; every click reaches followLink through
    // anchorClicked.
    m_browser->setOpenLinks(false);
    // Relative sources and images inside the pages resolve against the help folder.
    m_browser->setSearchPaths({helpFolder});

    auto *back = new QPushButton(u"&Back"_s, this);
    back->setObjectName(u"btnBack"_s);
    auto *forward = new QPushButton(u"&Forward"_s, this);
    forward->setObjectName(u"btnForward"_s);
    auto *contents = new QPushButton(u"&Contents"_s, this);
    contents->setObjectName(u"btnContents"_s);
    // Both start disabled; the browser's availability signals switch them on as the history builds
    // up.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(contents, &QPushButton::clicked, this, [this] { showPage(); });
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpWindow::followLink);
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = m_browser->documentTitle();
        // A page without a title falls back to the program's help caption.
        setWindowTitle(title.isEmpty() ? applicationTitle() + u" Help"_s : title);
    });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addWidget(contents);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_browser, 1);
    resize(720, 560);
}

HelpWindow::~HelpWindow() = default;

bool HelpWindow::showPage(const QString &page)
{
    // This is plain concatenation, so the folder must end with '/': "Help/" + "index.html" gives
    // "Help/index.html".
    const QString path = m_folder + page;
    if (!QFileInfo(path).isFile()) {
        error(
            u"The help page [%1] is missing. Reinstall %2."_s.arg(QDir::toNativeSeparators(path), applicationTitle()));
        return false;
    }
    m_browser->setSource(QUrl::fromLocalFile(path));
    // The window is fitted to the screen before it is shown, so it comes up wholly visible.
    keepOnScreen(this);
    // A minimised window has to be restored, because show() alone would leave it minimised.
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
    return true;
}

void HelpWindow::followLink(const QUrl &url)
{
    // Pages of the help folder (and places in them) stay here; anything else is the web.
    if (url.isRelative() || url.isLocalFile())
        m_browser->setSource(url);
    else
        prompter().openUrl(url);
}

}  // namespace twq::core::helpers
