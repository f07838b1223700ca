/*
 * Specialises the quick-record dialog for the aircraft component. begin puts the typed text in
 * Acft_ID and names Acft_No as both the key and the result field, so add returns the new
 * aircraft's key.
 */
#include "core/quickdialogs/TdlgAddAircraft.h"

#include "core/catalogue/Components.h"
#include "ui_TdlgAddAircraft.h"

#include <QDialogButtonBox>

using namespace Qt::Literals::StringLiterals;
namespace component = twq::core::component;

namespace twq::core::quickdialogs {

TdlgAddAircraft::TdlgAddAircraft(core::TdmOps &dm, QWidget *parent)
    : QuickRecordDialog(dm, component::tblAircraft, parent), m_ui(std::make_unique<Ui::TdlgAddAircraft>())
{
    m_ui->setupUi(this);

    connect(m_ui->buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TdlgAddAircraft::~TdlgAddAircraft() = default;

bool TdlgAddAircraft::begin(const QString &typed)
{
    return start(u"Acft_No"_s, u"Acft_ID"_s, typed, u"Acft_No"_s);
}

std::optional<QString> TdlgAddAircraft::add(core::TdmOps &dm, const QString &typed, QWidget *parent)
{
    TdlgAddAircraft dialog(dm, parent);
    // begin runs before exec, so when the table refuses the new record, nullopt is returned and
    // the dialog is never shown.
    if (!dialog.begin(typed) || dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.result();
}

}  // namespace twq::core::quickdialogs
