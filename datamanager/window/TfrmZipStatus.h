#pragma once

#include "dbmanage/backup/Backup.h"

#include <QDialog>

#include <atomic>

class QLabel;
class QProgressBar;
class QPushButton;

namespace twq::datamanager::window {

// The zip progress window of backups, restores and export libraries: the caller's caption, a
// line with the action word and the item ("Adding  TQ.db   "), a percentage meter and
// "Cancel". Cancel lets the current item finish and skips the rest.
class TfrmZipStatus : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(TfrmZipStatus)

public:
    explicit TfrmZipStatus(const QString &caption, QWidget *parent = nullptr);
    ~TfrmZipStatus() override;

    // The options to hand to the zip operation: progress shown here, cancelled by the button.
    dbmanage::backup::ZipOptions options();
    bool cancelled() const { return m_cancelled.load(); }
    QString actionText() const;
    int percent() const;
    void cancel() { m_cancelled = true; }

    // Escape does not hide the window while the work goes on.
    void reject() override {}

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showProgress(const dbmanage::backup::ZipProgress &progress);

    QLabel *m_action = nullptr;
    QProgressBar *m_meter = nullptr;
    QPushButton *m_cancel = nullptr;
    std::atomic_bool m_cancelled{false};
};

}  // namespace twq::datamanager::window
