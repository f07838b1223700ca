#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmAbout;
}

namespace twq::core::mainwindow {

// What a support call needs to know about this workstation.
struct AboutFacts
{
    QString title;
    QString version;
    QString tempFolder;
    QString server;
    QString dataFolder;
    QString programFolder;
    int revision = -1;
    QString shortTimeFormat;
};

class TfrmAbout : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(TfrmAbout)

public:
    explicit TfrmAbout(const AboutFacts &facts, QWidget *parent = nullptr);
    ~TfrmAbout() override;

private:
    std::unique_ptr<Ui::TfrmAbout> m_ui;
};

}  // namespace twq::core::mainwindow
