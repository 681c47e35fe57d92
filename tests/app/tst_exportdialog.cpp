/*
 * Tests ExportDialog: its fixed size, captions, red notice and control positions, each given in
 * twips and converted to pixels; the four ways a shown dialog can end and the outcome each
 * records; and that typed texts survive a close for the next ask. Every test that shows the dialog
 * goes through askAndAct, which queues the test's actions on a zero-delay timer so they run once
 * ask() is showing the dialog, and records whether the dialog was visible and the active modal
 * widget at that moment.
 */
#include "app/exportdialog.h"
#include "platform/units.h"
#include "findwidget.h"

#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

using namespace rumika;
using rumika::test::widget;
using Outcome = rumika::ExportDialog::Outcome;

class TestExportDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void controlsAndTexts();
    void endings_data();
    void endings();
    void textsComeBackAtTheNextExport();
};

namespace {

// Runs `act` once the dialog is up and modal, then asks.
bool askAndAct(ExportDialog &dialog, const std::function<void()> &act)
{
    // Stays false if the timer never fires while the dialog is up, so a dialog that returns from
    // ask() without showing fails the test.
    bool wasShown = false;
    // The dialog is the timer's context object, so the lambda and its reference captures are
    // dropped if the dialog is gone before the timer fires.
    QTimer::singleShot(0, &dialog, [&] {
        wasShown = dialog.isVisible() && QApplication::activeModalWidget() == &dialog;
        act();
    });
    // A Create outcome counts only together with a modal showing: a dialog accepted without being
    // modal still makes askAndAct return false.
    const bool create = dialog.ask() == Outcome::Create;
    if (!wasShown)
        qWarning("the dialog was not shown modally");
    return create && wasShown;
}

// Types text as an input method commits it (QTest::keyClicks cannot type Japanese).
void type(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    // A commit string alone inserts the whole text at once, as an input method does when composing
    // ends, with no key events.
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(edit, &event);
}

} // namespace

void TestExportDialog::controlsAndTexts()
{
    ExportDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("htm作成"));
    QCOMPARE(dialog.size(), QSize(units::twipsToPx(4680), units::twipsToPx(3090)));
    // Equal minimum and maximum sizes leave the dialog no room to be resized.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    // No outcome exists until the dialog has been asked once.
    QVERIFY(!dialog.outcome().has_value());

    QCOMPARE(widget<QLabel>(dialog, "titleCaption")->text(), QStringLiteral("全体タイトル"));
    QCOMPARE(widget<QLabel>(dialog, "fileNameCaption")->text(), QStringLiteral("ファイル名"));
    QCOMPARE(widget<QLabel>(dialog, "extensionLabel")->text(), QStringLiteral(".htm"));
    QCOMPARE(widget<QLabel>(dialog, "titleCaption")->pos(), units::twipsToPx(360, 480, 0, 0).topLeft());
    QCOMPARE(widget<QLabel>(dialog, "extensionLabel")->pos(), units::twipsToPx(3360, 1320, 0, 0).topLeft());

    const QLabel *notice = widget<QLabel>(dialog, "exportNotice");
    QCOMPARE(notice->text(),
             QString::fromUtf8("※半角英数で入力して下さい。また \\ / : * ? \" < > | \xE3\x80\x80"
                               "の文字は入力しないでください"));
    QCOMPARE(notice->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // Where it was drawn, taller where its lines need more room, never cut short.
    const QRect designed = units::twipsToPx(1440, 1560, 2355, 660);
    QCOMPARE(notice->pos(), designed.topLeft());
    QCOMPARE(notice->width(), designed.width());
    // The designed 660-twip height is a floor; if the wrapped text at the designed width needs
    // more, heightForWidth gives the taller value and the label grows downward.
    QCOMPARE(notice->height(), std::max(designed.height(), notice->heightForWidth(designed.width())));
    // Even when grown, the notice has to end above the accept button.
    QVERIFY(notice->geometry().bottom() < widget<QPushButton>(dialog, "acceptButton")->y());

    QCOMPARE(widget<QLineEdit>(dialog, "titleBox")->geometry(), units::twipsToPx(1440, 480, 2295, 270));
    QCOMPARE(widget<QLineEdit>(dialog, "fileNameBox")->geometry(), units::twipsToPx(1440, 1200, 1815, 270));
    QVERIFY(widget<QLineEdit>(dialog, "titleBox")->text().isEmpty());
    QVERIFY(widget<QLineEdit>(dialog, "fileNameBox")->text().isEmpty());

    QCOMPARE(widget<QPushButton>(dialog, "acceptButton")->text(),
             QString::fromUtf8("作\xE3\x80\x80\xE3\x80\x80成"));
    QCOMPARE(widget<QPushButton>(dialog, "acceptButton")->geometry(),
             units::twipsToPx(1920, 2520, 1215, 375));
    QCOMPARE(widget<QPushButton>(dialog, "cancelButton")->text(), QStringLiteral("キャンセル"));
    QCOMPARE(widget<QPushButton>(dialog, "cancelButton")->geometry(),
             units::twipsToPx(3240, 2520, 1215, 375));
}

void TestExportDialog::endings_data()
{
    // The ending number selects the case in endings() that closes the dialog.
    QTest::addColumn<int>("ending");
    QTest::addColumn<Outcome>("outcome");
    QTest::newRow("create button") << 0 << Outcome::Create;
    QTest::newRow("cancel button") << 1 << Outcome::Cancel;
    QTest::newRow("Esc") << 2 << Outcome::Cancel;
    QTest::newRow("close box") << 3 << Outcome::Cancel;
}

void TestExportDialog::endings()
{
    QFETCH(int, ending);
    QFETCH(Outcome, outcome);

    ExportDialog dialog;
    const bool create = askAndAct(dialog, [&] {
        switch (ending) {
        case 0:
            QTest::mouseClick(widget<QPushButton>(dialog, "acceptButton"), Qt::LeftButton);
            break;
        case 1:
            QTest::mouseClick(widget<QPushButton>(dialog, "cancelButton"), Qt::LeftButton);
            break;
        case 2:
            QTest::keyClick(&dialog, Qt::Key_Escape);
            break;
        // What the window system sends for the title bar's close button.
        case 3:
            // Closing the QWindow rather than the widget takes the window system's path for the
            // title bar's close button.
            dialog.windowHandle()->close();
            break;
        }
    });
    QVERIFY(dialog.outcome().has_value());
    QCOMPARE(*dialog.outcome(), outcome);
    // This holds only because askAndAct also saw the dialog shown modally.
    QCOMPARE(create, outcome == Outcome::Create);
    QVERIFY(!dialog.isVisible());
}

void TestExportDialog::textsComeBackAtTheNextExport()
{
    ExportDialog dialog;
    // alive becomes null if the dialog object is destroyed, so checking it later shows that the
    // close box did not delete it.
    QPointer<ExportDialog> alive(&dialog);
    QVERIFY(askAndAct(dialog, [&] {
        // Spaces and angle brackets in the title come back unchanged through title().
        type(widget<QLineEdit>(dialog, "titleBox"), QStringLiteral("夏の旅行 <家族>"));
        type(widget<QLineEdit>(dialog, "fileNameBox"), QStringLiteral("natsu"));
        QTest::mouseClick(widget<QPushButton>(dialog, "acceptButton"), Qt::LeftButton);
    }));
    QCOMPARE(dialog.title(), QStringLiteral("夏の旅行 <家族>"));
    QCOMPARE(dialog.fileName(), QStringLiteral("natsu"));

    // The close box only hides the dialog; the next export shows the same texts.
    QString shownTitle, shownName;
    // The close box yields Cancel, so askAndAct must return false here.
    QVERIFY(!askAndAct(dialog, [&] {
        shownTitle = widget<QLineEdit>(dialog, "titleBox")->text();
        shownName = widget<QLineEdit>(dialog, "fileNameBox")->text();
        dialog.windowHandle()->close();
    }));
    QVERIFY(alive);
    QCOMPARE(shownTitle, QStringLiteral("夏の旅行 <家族>"));
    QCOMPARE(shownName, QStringLiteral("natsu"));
    QVERIFY(dialog.outcome().has_value());
    QCOMPARE(*dialog.outcome(), Outcome::Cancel);
}

QTEST_MAIN(TestExportDialog)
#include "tst_exportdialog.moc"
