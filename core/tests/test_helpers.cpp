/*
 * Tests the program's helpers: message and input boxes, the date dialog, record texts, file and
 * path utilities, report menus, control-to-field lookup, tooltip timing and window placement. A
 * ScriptedPrompter answers the boxes; it is installed for the whole test case through
 * PrompterOverride. Each test loads its answers, calls a helper and compares the ordered list of
 * what was asked. cleanup fails a test that left scripted answers unused, then empties both lists
 * for the next test. File tests work in temporary folders and check the resulting file names and
 * contents.
 */
#include "base/files/FileHelpers.h"
#include "base/ini/IniFile.h"
#include "core/dataui/FieldCheckBox.h"
#include "core/dataui/FieldComboBox.h"
#include "core/dataui/FieldLineEdit.h"
#include "core/dataui/FieldLookupCombo.h"
#include "core/dataui/FieldMemo.h"
#include "core/helpers/ControlHelpers.h"
#include "core/helpers/DateDialog.h"
#include "core/helpers/FolderPicker.h"
#include "core/helpers/Messages.h"
#include "core/helpers/Prompter.h"
#include "core/helpers/ScreenFit.h"
#include "core/helpers/ToolTipTiming.h"
#include "core/options/ProgramFormats.h"
#include "core/options/RecordText.h"
#include "dbmanage/engine/MemTable.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCharFormat>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace twq::core::helpers;
using namespace twq::files;
using twq::core::options::ProgramFormats;
using twq::dbmanage::MemTable;
using twq::dbmanage::parseFieldList;

namespace {

// Answers boxes from a script and writes down every box, input and beep, in order.
class ScriptedPrompter : public Prompter
{
public:
    QStringList answers;  // "Yes", "No", "OK", "Cancel", or typed text; "<cancel>" cancels an input
    QStringList
        asked;  // "beep", "warning|text|Yes,No", "line|caption|prompt", "text|caption|prompt", "folder|title|start"

    // Records the kind, the text and the offered buttons as one line, then maps the next scripted
    // answer to a button. Any answer other than Yes, No or OK returns Cancel, and so does running
    // out of answers.
    QMessageBox::StandardButton message(MessageKind kind, const QString &text,
                                        QMessageBox::StandardButtons buttons) override
    {
        // Indexed by int(kind), so the order must follow the enumerators of MessageKind.
        static const char *const kinds[] = {"information", "confirmation", "warning", "error"};
        QStringList names;
        // Button names are listed in this fixed order, whatever the order of the flags.
        for (auto [button, name] : {std::pair{QMessageBox::Yes, "Yes"}, std::pair{QMessageBox::No, "No"},
                                    std::pair{QMessageBox::Ok, "OK"}, std::pair{QMessageBox::Cancel, "Cancel"}})
            if (buttons.testFlag(button))
                names << QString::fromLatin1(name);
        asked << QString::fromLatin1(kinds[int(kind)]) + u'|' + text + u'|' + names.join(u',');
        const QString answer = next();
        if (answer == u"Yes"_s)
            return QMessageBox::Yes;
        if (answer == u"No"_s)
            return QMessageBox::No;
        if (answer == u"OK"_s)
            return QMessageBox::Ok;
        return QMessageBox::Cancel;
    }
    std::optional<QString> inputLine(const QString &caption, const QString &prompt) override
    {
        asked << u"line|"_s + caption + u'|' + prompt;
        // Typed answers come from the same queue as button answers, so a script gives them in call
        // order.
        return typed();
    }
    std::optional<QString> inputText(const QString &caption, const QString &prompt) override
    {
        asked << u"text|"_s + caption + u'|' + prompt;
        return typed();
    }
    // A beep is recorded as an entry of its own, which lets tests check that it comes before a
    // box.
    void beep() override { asked << u"beep"_s; }
    std::optional<QString> existingFolder(const QString &title, const QString &initialFolder) override
    {
        asked << u"folder|"_s + title + u'|' + initialFolder;
        return typed();
    }

private:
    QString next()
    {
        // Running out warns and cancels instead of failing here. The comparison of the asked list
        // then shows the extra box.
        if (answers.isEmpty()) {
            qWarning("ScriptedPrompter: asked more than scripted");
            return u"<cancel>"_s;
        }
        return answers.takeFirst();
    }
    std::optional<QString> typed()
    {
        const QString answer = next();
        // The marker <cancel> stands for closing the input box. Any other text, even empty text,
        // is returned as typed.
        if (answer == u"<cancel>"_s)
            return std::nullopt;
        return answer;
    }
};

// Appended to every typed-confirmation prompt, leading blank included.
const QString kTypePrompt = u" Please confirm by typing \"Yes\", then click OK"_s;

// The first erase warning, with the record description put in for %1.
QString firstQuestion(const QString &what)
{
    return u"warning|You have chosen to erase %1. There will be no way to restore this record! "
           "Are you sure you want to erase it?|Yes,No"_s.arg(what);
}

}  // namespace

class TestHelpers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void toolTipStaysItsSetTime();

    void boxes_data();
    void boxes();
    void confirmErase_data();
    void confirmErase();
    void confirmTyped_data();
    void confirmTyped();
    void explanationPrompt_data();
    void explanationPrompt();

    void dateDialogShape_data();
    void dateDialogShape();
    void dateDialogAnswers_data();
    void dateDialogAnswers();

    void lastModifiedText();
    void lastModifiedTextNeedsBothFields_data();
    void lastModifiedTextNeedsBothFields();
    void commentStamp_data();
    void commentStamp();
    void dateAsText_data();
    void dateAsText();

    void pickFolder_data();
    void pickFolder();
    void pathTexts_data();
    void pathTexts();
    void copyByMask_data();
    void copyByMask();
    void copyByMaskNeedsBothFolders();
    void deleteByMask();
    void padRight_data();
    void padRight();

    void reportMenuEntries();
    void reportMenuHandlerFollowsOwner();
    void fieldOfControl_data();
    void fieldOfControl();
    void windowPlacementRoundTrip();

private:
    // Answers every box the helpers show during the test case.
    ScriptedPrompter m_prompter;
    // Kept alive from initTestCase until the test object is destroyed.
    std::unique_ptr<PrompterOverride> m_override;
};

void TestHelpers::initTestCase()
{
    // The date dialog shows this name as its caption when it is given none.
    QApplication::setApplicationName(u"Tarnwick QRV"_s);
    // Short date texts in a fixed form, whatever the machine's language.
    QLocale::setDefault(QLocale::c());
    // From here on, the helpers' boxes reach m_prompter, which every test's asked list relies on.
    m_override = std::make_unique<PrompterOverride>(m_prompter);
}

void TestHelpers::cleanup()
{
    // A leftover answer means the helper showed fewer boxes than were scripted.
    QVERIFY2(m_prompter.answers.isEmpty(), qPrintable(u"unused answers: "_s + m_prompter.answers.join(u", "_s)));
    m_prompter.answers.clear();
    m_prompter.asked.clear();
}

using Box = std::function<bool()>;
// Each row carries the helper call as a callable returning the box's result.
Q_DECLARE_METATYPE(Box)

void TestHelpers::boxes_data()
{
    QTest::addColumn<Box>("box");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<bool>("result");

    const QString t = u"Post the leg?"_s;
    // Wraps a helper that returns nothing as a Box returning false, so every row has a result to
    // compare.
    const auto shown = [](const std::function<void()> &f) -> Box {
        return [f] {
            f();
            return false;
        };
    };
    // ask offers Yes and No as a confirmation. askOk offers OK and Cancel, and warnOk offers the
    // same as a warning.
    QTest::newRow("ask yes") << Box([t] { return ask(t); }) << u"Yes"_s
                             << QStringList{u"confirmation|"_s + t + u"|Yes,No"_s} << true;
    QTest::newRow("ask no") << Box([t] { return ask(t); }) << u"No"_s
                            << QStringList{u"confirmation|"_s + t + u"|Yes,No"_s} << false;
    QTest::newRow("ask OK") << Box([t] { return askOk(t); }) << u"OK"_s
                            << QStringList{u"confirmation|"_s + t + u"|OK,Cancel"_s} << true;
    QTest::newRow("ask OK cancelled") << Box([t] { return askOk(t); }) << u"Cancel"_s
                                      << QStringList{u"confirmation|"_s + t + u"|OK,Cancel"_s} << false;
    QTest::newRow("warn OK") << Box([t] { return warnOk(t); }) << u"OK"_s
                             << QStringList{u"warning|"_s + t + u"|OK,Cancel"_s} << true;
    QTest::newRow("warn OK cancelled") << Box([t] { return warnOk(t); }) << u"Cancel"_s
                                       << QStringList{u"warning|"_s + t + u"|OK,Cancel"_s} << false;
    // warn beeps before its box and offers only OK.
    QTest::newRow("warn beeps first") << shown([t] { warn(t); }) << u"OK"_s
                                      << QStringList{u"beep"_s, u"warning|"_s + t + u"|OK"_s} << false;
    QTest::newRow("error") << shown([t] { error(t); }) << u"OK"_s << QStringList{u"error|"_s + t + u"|OK"_s} << false;
    // cancelChanges asks a fixed question and returns true on Yes.
    QTest::newRow("cancel changes") << Box([] { return cancelChanges(); }) << u"Yes"_s
                                    << QStringList{u"confirmation|Cancel changes?|Yes,No"_s} << true;
    QTest::newRow("keep changes") << Box([] { return cancelChanges(); }) << u"No"_s
                                  << QStringList{u"confirmation|Cancel changes?|Yes,No"_s} << false;
    // An engine message may itself contain "%1"; it must arrive as written.
    QTest::newRow("statement failure") << shown([] {
        statementFailure(u"Posting the leg"_s, u"Error 7057: %1 key"_s);
    }) << u"OK"_s << QStringList{u"error|Posting the leg failed! ADS/SQL ERROR: Error 7057: %1 key|OK"_s}
                                       << false;
}

void TestHelpers::boxes()
{
    QFETCH(Box, box);
    QFETCH(QString, answer);
    QFETCH(QStringList, asked);
    QFETCH(bool, result);
    // Exactly one answer per row. cleanup fails the row if the box never took it.
    m_prompter.answers = {answer};
    QCOMPARE(box(), result);
    QCOMPARE(m_prompter.asked, asked);
}

void TestHelpers::confirmErase_data()
{
    // verify and skipTyping decide together whether the typed-Yes box appears. details adds a
    // final question.
    QTest::addColumn<bool>("verify");
    QTest::addColumn<bool>("details");
    QTest::addColumn<bool>("skipTyping");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<bool>("result");

    const QString what = u"pilot ADAMS"_s;
    // The typing box's caption is Erase, then the description, then a full stop.
    const QString typeBox = u"line|Erase pilot ADAMS.|"_s + kTypePrompt;
    const QString detailsQuestion
        = u"warning|ALL information associated with this pilot ADAMS will also be erased! Proceed?|Yes,No"_s;

    // In erase confirmation every box follows a beep. A typed yes is accepted in any letter case.
    QTest::newRow("typed yes") << true << false << false << QStringList{u"Yes"_s, u"yes"_s}
                               << QStringList{u"beep"_s, firstQuestion(what), u"beep"_s, typeBox} << true;
    QTest::newRow("typed something else") << true << false << false << QStringList{u"Yes"_s, u"Yup"_s}
                                          << QStringList{u"beep"_s, firstQuestion(what), u"beep"_s, typeBox} << false;
    QTest::newRow("typing cancelled") << true << true << false << QStringList{u"Yes"_s, u"<cancel>"_s}
                                      << QStringList{u"beep"_s, firstQuestion(what), u"beep"_s, typeBox} << false;
    QTest::newRow("first question declined")
        << true << true << false << QStringList{u"No"_s} << QStringList{u"beep"_s, firstQuestion(what)} << false;
    QTest::newRow("typed, details agreed")
        << true << true << false << QStringList{u"Yes"_s, u"YES"_s, u"Yes"_s}
        << QStringList{u"beep"_s, firstQuestion(what), u"beep"_s, typeBox, u"beep"_s, detailsQuestion} << true;
    QTest::newRow("typed, details declined")
        << true << true << false << QStringList{u"Yes"_s, u"yes"_s, u"No"_s}
        << QStringList{u"beep"_s, firstQuestion(what), u"beep"_s, typeBox, u"beep"_s, detailsQuestion} << false;
    // With verify off no typing is asked, and the first Yes is enough.
    QTest::newRow("verify off") << false << false << false << QStringList{u"Yes"_s}
                                << QStringList{u"beep"_s, firstQuestion(what)} << true;
    QTest::newRow("verify off, details") << false << true << false << QStringList{u"Yes"_s, u"Yes"_s}
                                         << QStringList{u"beep"_s, firstQuestion(what), u"beep"_s, detailsQuestion}
                                         << true;
    QTest::newRow("typing skipped") << true << false << true << QStringList{u"Yes"_s}
                                    << QStringList{u"beep"_s, firstQuestion(what)} << true;
    // Skipping the typing still leaves the details question, and a No there refuses.
    QTest::newRow("typing skipped, details declined")
        << true << true << true << QStringList{u"Yes"_s, u"No"_s}
        << QStringList{u"beep"_s, firstQuestion(what), u"beep"_s, detailsQuestion} << false;
}

void TestHelpers::confirmErase()
{
    QFETCH(bool, verify);
    QFETCH(bool, details);
    QFETCH(bool, skipTyping);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, asked);
    QFETCH(bool, result);
    using twq::core::helpers::EraseScope;
    using twq::core::helpers::TypedYes;
    m_prompter.answers = answers;
    // Typing is asked only when verify is on and not skipped.
    QCOMPARE(twq::core::helpers::confirmErase(u"pilot ADAMS"_s,
                                              details ? EraseScope::WithDetails : EraseScope::RecordOnly,
                                              verify && !skipTyping ? TypedYes::Asked : TypedYes::Skipped),
             result);
    QCOMPARE(m_prompter.asked, asked);
}

void TestHelpers::confirmTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("result");
    QTest::newRow("Yes") << u"Yes"_s << true;
    QTest::newRow("yes") << u"yes"_s << true;
    QTest::newRow("YES") << u"YES"_s << true;
    // Case is ignored but blanks are not trimmed, so Yes with a blank is refused. So are Y,
    // nothing typed, and a cancel.
    QTest::newRow("trailing blank") << u"Yes "_s << false;
    QTest::newRow("leading blank") << u" Yes"_s << false;
    QTest::newRow("Y") << u"Y"_s << false;
    QTest::newRow("nothing typed") << QString() << false;
    QTest::newRow("cancelled") << u"<cancel>"_s << false;
}

void TestHelpers::confirmTyped()
{
    QFETCH(QString, typed);
    QFETCH(bool, result);
    m_prompter.answers = {typed};
    QCOMPARE(twq::core::helpers::confirmTyped(u"Void Flight"_s, u"The flight will be voided."_s), result);
    QCOMPARE(m_prompter.asked,
             (QStringList{u"beep"_s, u"line|Void Flight|The flight will be voided."_s + kTypePrompt}));
}

void TestHelpers::explanationPrompt_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<std::optional<QString>>("result");
    QTest::addColumn<bool>("refused");
    QTest::newRow("cancelled") << u"<cancel>"_s << std::optional<QString>() << false;
    // Empty or blank-only text is refused with an error box and gives no result. Those rows
    // therefore script an extra OK for that box.
    QTest::newRow("nothing") << QString() << std::optional<QString>() << true;
    QTest::newRow("only blanks") << u"   \n\t  "_s << std::optional<QString>() << true;
    // Accepted text is trimmed at both ends only; the inner line break stays.
    QTest::newRow("trimmed") << u"  Fuel truck late\nat KBED \n"_s
                             << std::optional<QString>(u"Fuel truck late\nat KBED"_s) << false;
}

void TestHelpers::explanationPrompt()
{
    QFETCH(QString, typed);
    QFETCH(std::optional<QString>, result);
    QFETCH(bool, refused);
    m_prompter.answers = {typed};
    if (refused)
        m_prompter.answers << u"OK"_s;
    QCOMPARE(twq::core::helpers::explanationPrompt(u"Late Departure"_s, u"Why did the flight leave late?"_s), result);
    QStringList asked{u"text|Late Departure|Why did the flight leave late?"_s};
    if (refused)
        asked << u"error|You must enter an explanation!|OK"_s;
    QCOMPARE(m_prompter.asked, asked);
}

void TestHelpers::dateDialogShape_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("monthSelection");
    QTest::addColumn<QString>("shownCaption");
    QTest::addColumn<QString>("shownMessage");
    QTest::newRow("defaults") << QString() << QString() << false << u"Tarnwick QRV"_s << u"Enter a date..."_s;
    QTest::newRow("month") << u"Insert New Schedule Month"_s << u"Choose the month to add"_s << true
                           << u"Insert New Schedule Month"_s << u"Choose the month to add"_s;
}

void TestHelpers::dateDialogShape()
{
    QFETCH(QString, caption);
    QFETCH(QString, message);
    QFETCH(bool, monthSelection);
    QFETCH(QString, shownCaption);
    QFETCH(QString, shownMessage);
    // An empty caption and message fall back to the application name and Enter a date.... The
    // start date is shown selected.
    DateDialog dialog(caption, message, QDate(2011, 3, 3), monthSelection);
    QCOMPARE(dialog.windowTitle(), shownCaption);
    QCOMPARE(dialog.findChild<QLabel *>()->text(), shownMessage);
    QCOMPARE(dialog.selectedDate(), QDate(2011, 3, 3));
    // Minimum and maximum are equal, so the dialog has a fixed size.
    QCOMPARE(dialog.minimumSize(), QSize(303, 201));
    QCOMPARE(dialog.maximumSize(), QSize(303, 201));
    // Only the day-picking form marks today.
    QCOMPARE(dialog.marksToday(), !monthSelection);
    // Today is bold only in the day-picking form; the month form marks nothing.
    QCOMPARE(dialog.calendar()->dateTextFormat(QDate::currentDate()).fontWeight() == QFont::Bold, !monthSelection);

    // Centring is checked only once the dialog is shown, against the screen's available area.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QRect screen = dialog.screen()->availableGeometry();
    QCOMPARE(dialog.frameGeometry().center(), screen.center());
}

void TestHelpers::dateDialogAnswers_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<std::optional<QDate>>("result");
    QTest::newRow("OK") << true << std::optional<QDate>(QDate(2011, 4, 1));
    QTest::newRow("Cancel") << false << std::optional<QDate>();
}

void TestHelpers::dateDialogAnswers()
{
    QFETCH(bool, accept);
    QFETCH(std::optional<QDate>, result);
    // The user picks 1 April and presses a button while the dialog runs modally.
    bool reached = false;
    // A zero timer fires once the modal loop of getDate is running, since nothing processes events
    // before then.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<DateDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        reached = true;
        dialog->calendar()->setSelectedDate(QDate(2011, 4, 1));
        const auto buttons = dialog->findChild<QDialogButtonBox *>();
        buttons->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
    // OK gives the date picked in the calendar, 1 April, not the 3 March the dialog started on.
    // Cancel gives no date.
    QCOMPARE(DateDialog::getDate(u"Aircraft Totals"_s, QString(), QDate(2011, 3, 3), false), result);
    // QVERIFY inside the lambda returns only from the lambda. This flag proves that the lambda ran
    // and found the modal dialog.
    QVERIFY(reached);
}

void TestHelpers::lastModifiedText()
{
    MemTable table(parseFieldList(u"Pilot_No,CHARACTER,15,0;ModifiedBy,CHARACTER,10,0;Modified,TIMESTAMP,8,0;"_s));
    table.open();
    table.append();
    table[u"Pilot_No"_s].setValue(u"P1"_s);
    // Leading blanks are trimmed from the user name, seconds are dropped, and UTC is written as
    // GMT.
    table[u"ModifiedBy"_s].setValue(u"  JSMITH"_s);
    table[u"Modified"_s].setValue(QDateTime(QDate(2011, 3, 3), QTime(14, 5, 59), Qt::UTC));
    table.post();
    QCOMPARE(twq::core::options::lastModifiedText(table), u"Record last modified by JSMITH on 2011-03-03 14:05 GMT."_s);
}

void TestHelpers::lastModifiedTextNeedsBothFields_data()
{
    QTest::addColumn<QString>("fields");
    QTest::newRow("no ModifiedBy") << u"Pilot_No,CHARACTER,15,0;Modified,TIMESTAMP,8,0;"_s;
    QTest::newRow("no Modified") << u"Pilot_No,CHARACTER,15,0;ModifiedBy,CHARACTER,10,0;"_s;
}

void TestHelpers::lastModifiedTextNeedsBothFields()
{
    QFETCH(QString, fields);
    MemTable table(parseFieldList(fields));
    table.open();
    // Missing either field, the text is empty.
    QCOMPARE(twq::core::options::lastModifiedText(table), QString());
}

void TestHelpers::commentStamp_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("dateFmt");
    QTest::addColumn<QString>("timeFmt");
    QTest::addColumn<QString>("stamp");
    QTest::newRow("user") << u"JSMITH"_s << u"mm/dd/yyyy"_s << u"hh:mm"_s << u"[03/04/2011 09:07 by JSMITH]"_s;
    // An empty user shows as a question mark.
    QTest::newRow("nobody") << QString() << u"mm/dd/yyyy"_s << u"hh:mm"_s << u"[03/04/2011 09:07 by ?]"_s;
    // The stamp uses the options' formats. In dd.mm.yyyy, mm is the month, and h:nn gives 9:07: an
    // unpadded hour and the minutes. Seconds never show.
    QTest::newRow("the options' formats")
        << u"JSMITH"_s << u"dd.mm.yyyy"_s << u"h:nn"_s << u"[04.03.2011 9:07 by JSMITH]"_s;
}

void TestHelpers::commentStamp()
{
    QFETCH(QString, user);
    QFETCH(QString, dateFmt);
    QFETCH(QString, timeFmt);
    QFETCH(QString, stamp);
    ProgramFormats formats;
    formats.setFormats(dateFmt, timeFmt);
    QCOMPARE(twq::core::options::commentStamp(formats, user, QDateTime(QDate(2011, 3, 4), QTime(9, 7, 45))), stamp);
}

void TestHelpers::dateAsText_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("dateFmt");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("dateTime");
    const QString us = u"mm/dd/yyyy"_s;
    // A missing moment, day zero 1899-12-30 and any earlier date all read Null.
    QTest::newRow("missing") << QDateTime() << us << u"Null"_s << u"Null"_s;
    QTest::newRow("day zero") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << us << u"Null"_s << u"Null"_s;
    QTest::newRow("before day zero") << QDateTime(QDate(1850, 6, 1), QTime(12, 0)) << us << u"Null"_s << u"Null"_s;
    // Half a day after day zero is a positive moment but still day zero as a date.
    QTest::newRow("noon of day zero") << QDateTime(QDate(1899, 12, 30), QTime(12, 0)) << us << u"Null"_s
                                      << u"12/30/1899 12:00"_s;
    QTest::newRow("day one") << QDateTime(QDate(1899, 12, 31), QTime(0, 0)) << us << u"12/31/1899"_s
                             << u"12/31/1899 00:00"_s;
    QTest::newRow("ordinary") << QDateTime(QDate(2011, 3, 4), QTime(14, 5, 59)) << us << u"03/04/2011"_s
                              << u"03/04/2011 14:05"_s;
    QTest::newRow("day first") << QDateTime(QDate(2011, 3, 4), QTime(14, 5)) << u"dd/mm/yyyy"_s << u"04/03/2011"_s
                               << u"04/03/2011 14:05"_s;
    QTest::newRow("year first") << QDateTime(QDate(2011, 3, 4), QTime(14, 5)) << u"yyyy-mm-dd"_s << u"2011-03-04"_s
                                << u"2011-03-04 14:05"_s;
}

void TestHelpers::dateAsText()
{
    QFETCH(QDateTime, moment);
    QFETCH(QString, dateFmt);
    QFETCH(QString, date);
    QFETCH(QString, dateTime);
    ProgramFormats formats;
    // The time format is fixed, so only the date format varies between rows.
    formats.setFormats(dateFmt, u"hh:mm"_s);
    QCOMPARE(twq::core::options::dateAsText(formats, moment.date()), date);
    QCOMPARE(twq::core::options::dateTimeAsText(formats, moment), dateTime);
}

void TestHelpers::pickFolder_data()
{
    QTest::addColumn<bool>("dataFolder");
    QTest::addColumn<bool>("initialExists");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<std::optional<QString>>("result");
    // The chosen folder comes back with a trailing slash. Root is the exception, since it already
    // ends in one.
    QTest::newRow("chosen") << false << true << u"/srv/flights"_s << std::optional<QString>(u"/srv/flights/"_s);
    QTest::newRow("root") << false << false << u"/"_s << std::optional<QString>(u"/"_s);
    QTest::newRow("cancelled") << false << true << u"<cancel>"_s << std::optional<QString>();
    QTest::newRow("data folder") << true << true << u"/srv/data"_s << std::optional<QString>(u"/srv/data/"_s);
}

void TestHelpers::pickFolder()
{
    QFETCH(bool, dataFolder);
    QFETCH(bool, initialExists);
    QFETCH(QString, chosen);
    QFETCH(std::optional<QString>, result);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Rows marked gone start from a folder that does not exist.
    const QString initial = initialExists ? dir.path() : dir.path() + u"/gone"_s;
    const QString title = dataFolder ? u"Select the folder containing the Tarnwick QRV data files."_s : u"Export To"_s;
    m_prompter.answers = {chosen};
    QCOMPARE(dataFolder ? pickDataFolder(initial) : twq::core::helpers::pickFolder(title, initial), result);
    // A folder that is gone is not offered as the start.
    QCOMPARE(m_prompter.asked, QStringList{u"folder|"_s + title + u'|' + (initialExists ? initial : QString())});
}

void TestHelpers::pathTexts_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("withSlash");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("base");
    // withTrailingSlash appends a slash whatever the path names, even a file.
    QTest::newRow("file") << u"/data/tq/Pilots.adt"_s << u"/data/tq/Pilots.adt/"_s << u"/data/tq"_s << u"Pilots"_s;
    // A path ending in a slash has no base name, and its folder drops the slash.
    QTest::newRow("folder with slash") << u"/data/tq/"_s << u"/data/tq/"_s << u"/data/tq"_s << QString();
    // Only the last extension is removed, and a dot in a folder name is not an extension.
    QTest::newRow("two extensions") << u"/bk/Flights.adt.bak"_s << u"/bk/Flights.adt.bak/"_s << u"/bk"_s
                                    << u"Flights.adt"_s;
    QTest::newRow("no extension") << u"/bk/README"_s << u"/bk/README/"_s << u"/bk"_s << u"README"_s;
    QTest::newRow("dotted folder") << u"/v5.0/log"_s << u"/v5.0/log/"_s << u"/v5.0"_s << u"log"_s;
    // A bare name has no folder. Empty input gives empty text for all three.
    QTest::newRow("bare name") << u"Pilots.adt"_s << u"Pilots.adt/"_s << QString() << u"Pilots"_s;
    QTest::newRow("empty") << QString() << QString() << QString() << QString();
}

void TestHelpers::pathTexts()
{
    QFETCH(QString, path);
    QFETCH(QString, withSlash);
    QFETCH(QString, folder);
    QFETCH(QString, base);
    QCOMPARE(withTrailingSlash(path), withSlash);
    QCOMPARE(folderOf(path), folder);
    QCOMPARE(baseName(path), base);
}

namespace {

// QVERIFY here returns only from this helper, but a failure is still recorded against the running
// test.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList filesIn(const QString &folder)
{
    // Hidden files are listed too, sorted by name, which is the order of the expected lists.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

}  // namespace

void TestHelpers::copyByMask_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QStringList>("target");
    QTest::addColumn<QByteArray>("pilots");
    QTest::addColumn<int>("copied");
    // The target already holds an older Pilots.csv.
    QTest::newRow("keep existing") << u"*.csv"_s << false << QStringList{u"Aircraft.CSV"_s, u"Pilots.csv"_s}
                                   << QByteArray("old") << 1;
    // With overwrite, both csv files are copied. Without it, the old Pilots.csv stays and only
    // Aircraft.CSV counts. The mask matches regardless of case.
    QTest::newRow("overwrite") << u"*.csv"_s << true << QStringList{u"Aircraft.CSV"_s, u"Pilots.csv"_s}
                               << QByteArray("new") << 2;
    // *.* also takes README, which has no extension, and DB.ini. The existing Pilots.csv is
    // skipped, which makes 3.
    QTest::newRow("every file") << u"*.*"_s << false
                                << QStringList{u"Aircraft.CSV"_s, u"DB.ini"_s, u"Pilots.csv"_s, u"README"_s}
                                << QByteArray("old") << 3;
    QTest::newRow("one file") << u"DB.ini"_s << false << QStringList{u"DB.ini"_s, u"Pilots.csv"_s} << QByteArray("old")
                              << 1;
}

void TestHelpers::copyByMask()
{
    QFETCH(QString, mask);
    QFETCH(bool, overwrite);
    QFETCH(QStringList, target);
    QFETCH(QByteArray, pilots);
    QFETCH(int, copied);
    QTemporaryDir from;
    QTemporaryDir to;
    QVERIFY(from.isValid() && to.isValid());
    for (const char *name : {"Pilots.csv", "Aircraft.CSV", "DB.ini", "README"})
        writeFile(from.filePath(QString::fromLatin1(name)), "new");
    QDir(from.path()).mkdir(u"sub.csv"_s);  // folders are not files to copy
    writeFile(to.filePath(u"Pilots.csv"_s), "old");

    // Returns how many files were copied. The target is given with a trailing slash.
    QCOMPARE(twq::files::copyByMask(from.path(), withTrailingSlash(to.path()), mask, overwrite), copied);
    QCOMPARE(filesIn(to.path()), target);
    QCOMPARE(readFile(to.filePath(u"Pilots.csv"_s)), pilots);
}

void TestHelpers::copyByMaskNeedsBothFolders()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeFile(dir.filePath(u"Pilots.csv"_s), "x");
    // A missing target folder is not created and nothing is copied. A missing source also copies
    // nothing.
    QCOMPARE(twq::files::copyByMask(dir.path(), dir.filePath(u"missing"_s), u"*.csv"_s, true), 0);
    QVERIFY(!QFileInfo::exists(dir.filePath(u"missing"_s)));
    QCOMPARE(twq::files::copyByMask(dir.filePath(u"missing"_s), dir.path(), u"*.csv"_s, true), 0);
}

void TestHelpers::deleteByMask()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char *name : {"a.tmp", "b.TMP", "c.tmp.keep", "d.db"})
        writeFile(dir.filePath(QString::fromLatin1(name)), "x");
    // The mask is part of the path. b.TMP matches regardless of case, while c.tmp.keep does not
    // end in .tmp.
    QCOMPARE(twq::files::deleteByMask(dir.filePath(u"*.tmp"_s)), 2);
    QCOMPARE(filesIn(dir.path()), (QStringList{u"c.tmp.keep"_s, u"d.db"_s}));
}

void TestHelpers::padRight_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("padded");
    QTest::newRow("shorter") << u"N101"_s << 7 << u"N101..."_s;
    QTest::newRow("exact") << u"N101TQ"_s << 6 << u"N101TQ"_s;
    // Text longer than the length is returned whole, not cut.
    QTest::newRow("longer stays whole") << u"N101TQ"_s << 3 << u"N101TQ"_s;
}

void TestHelpers::padRight()
{
    QFETCH(QString, text);
    QFETCH(int, length);
    QFETCH(QString, padded);
    QCOMPARE(twq::files::padRight(text, u'.', length), padded);
}

void TestHelpers::reportMenuEntries()
{
    QMenu menu;
    menu.addAction(u"Print Setup"_s);
    QList<int> run;
    QObject owner;
    // Records each report number the menu runs, in order.
    const auto handler = [&run](int number) { run << number; };

    // Flight Log creates the Flights group, and Leg Summary finds that group and goes in after it.
    QAction *log = addReportMenuEntry(&menu, u"Flights"_s, u"Flight Log"_s, handler, &owner, 12);
    QAction *legs = addReportMenuEntry(&menu, u"Flights"_s, u"Leg Summary"_s, handler, &owner, 14);
    // An empty group puts the entry straight into the menu.
    QAction *roster = addReportMenuEntry(&menu, QString(), u"Pilot Roster"_s, handler, &owner, 3);
    addReportMenuEntry(&menu, u"Aircraft"_s, u"Times"_s, handler, &owner, 20);

    // The group was made once, at the position it took, and both flight reports went into it.
    auto *flights = menu.findChild<QMenu *>(u"G1"_s);
    // Groups are named G plus their index in the menu. Print Setup is at 0, so Flights is G1.
    // Aircraft comes after Pilot Roster at 2, so it is G3.
    QVERIFY(flights);
    QCOMPARE(flights->title(), u"Flights"_s);
    QCOMPARE(flights->actions(), (QList<QAction *>{log, legs}));
    QVERIFY(menu.findChild<QMenu *>(u"G3"_s));
    QCOMPARE(menu.actions().size(), 4);
    QCOMPARE(menu.actions().at(2), roster);

    // Report entries get ... appended, are named R plus the report number, and carry that number
    // as data.
    QCOMPARE(log->text(), u"Flight Log..."_s);
    QCOMPARE(log->objectName(), u"R12"_s);
    QCOMPARE(log->data(), QVariant(12));
    QCOMPARE(roster->objectName(), u"R3"_s);

    legs->trigger();
    roster->trigger();
    QCOMPARE(run, (QList<int>{14, 3}));
}

void TestHelpers::reportMenuHandlerFollowsOwner()
{
    QMenu menu;
    int runs = 0;
    auto owner = std::make_unique<QObject>();
    QAction *item = addReportMenuEntry(
        &menu, QString(), u"Pilot Roster"_s, [&runs](int) { ++runs; }, owner.get(), 3);
    // Destroying the owner must cut the handler off, so a later trigger runs nothing.
    owner.reset();
    item->trigger();
    QCOMPARE(runs, 0);
}

using ControlMaker = std::function<QWidget *(twq::dbmanage::Dataset *)>;
Q_DECLARE_METATYPE(ControlMaker)

namespace {

// Makes a control of the given type bound to the named field. The caller owns the result.
template <typename Widget>
ControlMaker bound(const QString &field)
{
    return [field](twq::dbmanage::Dataset *dataset) {
        auto *w = new Widget;
        w->link()->bind(dataset, field);
        return static_cast<QWidget *>(w);
    };
}

}  // namespace

void TestHelpers::fieldOfControl_data()
{
    QTest::addColumn<ControlMaker>("make");
    QTest::addColumn<QString>("field");
    using namespace twq::core::dataui;
    QTest::newRow("edit") << bound<FieldLineEdit>(u"Name"_s) << u"Name"_s;
    QTest::newRow("date edit") << bound<FieldDateEdit>(u"Med_Due"_s) << u"Med_Due"_s;
    QTest::newRow("combo box") << bound<FieldComboBox>(u"Seat"_s) << u"Seat"_s;
    QTest::newRow("check box") << bound<FieldCheckBox>(u"Current"_s) << u"Current"_s;
    QTest::newRow("lookup combo") << bound<FieldLookupCombo>(u"Acft_No"_s) << u"Acft_No"_s;
    QTest::newRow("memo") << bound<FieldMemo>(u"Remarks"_s) << u"Remarks"_s;
    // Controls with no binding, or with no link at all, give no field.
    QTest::newRow("unbound edit") << ControlMaker([](twq::dbmanage::Dataset *) { return new FieldLineEdit; })
                                  << QString();
    QTest::newRow("plain line edit") << ControlMaker([](twq::dbmanage::Dataset *) { return new QLineEdit; })
                                     << QString();
    QTest::newRow("label") << ControlMaker([](twq::dbmanage::Dataset *) { return new QLabel; }) << QString();
}

void TestHelpers::fieldOfControl()
{
    QFETCH(ControlMaker, make);
    QFETCH(QString, field);
    MemTable table(parseFieldList(u"Pilot_No,CHARACTER,15,0;Name,CHARACTER,20,0;Med_Due,DATE,4,0;Seat,CHARACTER,3,0;"
                                  "Current,LOGICAL,1,0;Acft_No,CHARACTER,15,0;Remarks,MEMO,10,0;"_s));
    table.open();
    // Owns the parentless control, which is deleted before the table because it is declared after
    // it.
    const std::unique_ptr<QWidget> control(make(&table));
    twq::dbmanage::Field *found = twq::core::helpers::fieldOfControl(control.get());
    if (field.isEmpty()) {
        QVERIFY(!found);
    } else {
        QVERIFY(found);
        // The found field must be the dataset's own field object.
        QCOMPARE(found, table.findField(field));
    }
}

// A program that fixes its hint time gets it for every control's hint: shown on the hint event,
// there for the time, gone after it (Qt's own rule would keep this short text for ten seconds,
// the first call a minute). The clock is started before the hint, so a slow machine can only
// make the measured time longer, never shorter.
void TestHelpers::toolTipStaysItsSetTime()
{
    twq::core::helpers::setToolTipDuration(60000);
    twq::core::helpers::setToolTipDuration(1200);  // a second call changes the time, no second filter
    QWidget window;
    auto *button = new QPushButton(u"Post"_s, &window);
    button->setToolTip(u"Save the displayed record."_s);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QElapsedTimer shown;
    shown.start();
    QHelpEvent hint(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
    // Sending the hint event directly asks the button to show its hint at once.
    QApplication::sendEvent(button, &hint);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), u"Save the displayed record."_s);
    // Nine seconds is less than Qt's ten-second default, so hiding within it shows that the set
    // 1.2 seconds applies.
    QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 9000);
    // A coarse timer may fire a few percent early.
    QVERIFY2(shown.elapsed() >= 1100, qPrintable(u"hidden after %1 ms"_s.arg(shown.elapsed())));
}

// A window saved and restored comes back at its place, not lower by a title bar each time; with
// nothing stored it stays where it is.
void TestHelpers::windowPlacementRoundTrip()
{
    QTemporaryDir dir;
    twq::ini::IniFile ini(dir.filePath(u"TarnwickQ.ini"_s));
    QWidget window;
    window.resize(300, 200);
    window.move(120, 90);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Taken after showing, since the position may differ from the move once the frame is placed.
    const QPoint place = window.pos();
    twq::core::helpers::saveWindowPlacement(ini, u"frmTest"_s, &window);
    // The width is stored under the form's name.
    QCOMPARE(ini.readInteger(u"frmTest"_s, u"Width"_s), window.width());

    QWidget again;
    again.resize(300, 200);
    // Restoring must give back the saved position exactly.
    twq::core::helpers::restoreWindowPosition(ini, u"frmTest"_s, &again);
    QCOMPARE(again.pos(), place);

    QWidget fresh;
    fresh.move(40, 30);
    // Nothing is stored for frmOther, so the window keeps its place.
    twq::core::helpers::restoreWindowPosition(ini, u"frmOther"_s, &fresh);
    QCOMPARE(fresh.pos(), QPoint(40, 30));
}

QTEST_MAIN(TestHelpers)
#include "test_helpers.moc"
