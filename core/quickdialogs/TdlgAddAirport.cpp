/*
 * Specialises the quick-record dialog for the airport component. Arpt_No is the key, and ID serves
 * as both the identifier and the result field, so add returns the identifier in upper case as it
 * was posted.
 */
#include "core/quickdialogs/TdlgAddAirport.h"

#include "core/catalogue/Components.h"
#include "ui_TdlgAddAirport.h"

#include <QComboBox>
#include <QDialogButtonBox>

using namespace Qt::Literals::StringLiterals;
namespace component = twq::core::component;

namespace twq::core::quickdialogs {

TdlgAddAirport::TdlgAddAirport(core::TdmOps &dm, QWidget *parent)
    : QuickRecordDialog(dm, component::tblAirports, parent), m_ui(std::make_unique<Ui::TdlgAddAirport>())
{
    m_ui->setupUi(this);
    for (QComboBox *c : {m_ui->Lat_NS, m_ui->Long_EW})
        c->clear();
    // Each hemisphere box starts with an empty choice ahead of its two letters, so the first item
    // is a blank hemisphere.
    m_ui->Lat_NS->addItems({QString(), u"N"_s, u"S"_s});
    m_ui->Long_EW->addItems({QString(), u"E"_s, u"W"_s});
    connect(m_ui->buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TdlgAddAirport::~TdlgAddAirport() = default;

bool TdlgAddAirport::begin(const QString &typed)
{
    return start(u"Arpt_No"_s, u"ID"_s, typed, u"ID"_s);
}

std::optional<QString> TdlgAddAirport::add(core::TdmOps &dm, const QString &typed, QWidget *parent)
{
    TdlgAddAirport dialog(dm, parent);
    // The dialog is shown only when begin has appended the record; a cancel or a refused record
    // gives nullopt.
    if (!dialog.begin(typed) || dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.result();
}

}  // namespace twq::core::quickdialogs
