/*
 * Shows an AboutFacts snapshot in the designer form, one label per fact, with the title in an
 * enlarged bold font.
 */
#include "core/mainwindow/TfrmAbout.h"

#include "ui_TfrmAbout.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

namespace twq::core::mainwindow {

TfrmAbout::TfrmAbout(const AboutFacts &facts, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TfrmAbout>())
{
    m_ui->setupUi(this);
    setObjectName(u"frmAbout"_s);
    setWindowTitle(u"About "_s + facts.title);
    QFont big = m_ui->lblTitle->font();
    // Six points larger than the label's designer font, whatever size that is.
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    m_ui->lblTitle->setFont(big);
    m_ui->lblTitle->setText(facts.title);
    m_ui->lblVersion->setText(u"Version "_s + facts.version);
    // Folder names exactly as they are: letter case tells folders apart here.
    m_ui->lblTemp->setText(QDir::toNativeSeparators(facts.tempFolder));
    m_ui->lblServer->setText(facts.server);
    // Native separators: on Windows "C:/Data" shows as "C:\Data".
    m_ui->lblData->setText(QDir::toNativeSeparators(facts.dataFolder));
    m_ui->lblProgram->setText(QDir::toNativeSeparators(facts.programFolder));
    // A negative revision, including the default of -1, shows as "-".
    m_ui->lblRevision->setText(facts.revision < 0 ? u"-"_s : QString::number(facts.revision));
    m_ui->lblTimeFormat->setText(facts.shortTimeFormat);
}

TfrmAbout::~TfrmAbout() = default;

}  // namespace twq::core::mainwindow
