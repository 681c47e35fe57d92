/*
 * Tests the print dialog on its own, without the main window. It covers the controls' texts and
 * places against the design's twip rectangles and the fixed window size. It also covers the copies
 * box with its arrow buttons and keys, the ways of closing and the outcome each leaves, and the
 * settings file that carries the chosen printer and each printer's options to the next start.
 * Every test builds a PrintDialog over a fresh temporary folder with a printer list made up in the
 * test, so no settings file exists unless a test writes one. ScriptedPrompts records any message
 * the dialog raises, and most tests require none. A modal opening is driven by a zero-time single
 * shot, which acts inside the dialog's own event loop and then closes it.
 */
#include "scriptedprompts.h"
#include "platform/prompts.h"
#include "platform/textcodec.h"
#include "platform/units.h"
#include "app/printdialog.h"
#include "print/copies.h"
#include "app/printeroptionsdialog.h"
#include "platform/valuereader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include "findwidget.h"
#include "printservergone.h"
#include "testhome.h"

using namespace rumika;
using rumika::test::widget;
using Outcome = rumika::PrintDialog::Outcome;

namespace {

// The entry for saving to a PDF file instead of printing. It sits in the printer list and is
// remembered in the settings file like a printer.
const QString PdfEntry = QStringLiteral("PDFファイルに保存");

// Four printers, with "Alpha" as the default. The non-ASCII name exercises the CP932 settings
// file, and the name with a comma exercises reading a stored name only up to a comma.
InstalledPrinters threePrinters()
{
    return InstalledPrinters{{QStringLiteral("Alpha"), QStringLiteral("ベータ"), QStringLiteral("Beta,Gamma"),
                              QStringLiteral("Gamma")},
                             QStringLiteral("Alpha")};
}

} // namespace

class TestPrintDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void controls_data();
    void controls();
    void initialState();
    void copies_data();
    void copies();
    void typingIsLimitedToThreeCharacters();
    void closingWays_data();
    void closingWays();
    void optionsKeptFromOneOpeningToTheNext();
    void arrowsFollowTheCopiesBox();
    void settingsFileName();
    void preselection_data();
    void preselection();
    void choosingWritesTheFileForTheNextStart();
    void cancelStillMakesTheSelectedPrinterCurrent();
    void pdfEntry_data();
    void pdfEntry();
    void noDefaultPrinterOffersTheFirst();
    void noPrinterIsSaid_data();
    void printerOptionsKeptForTheNextStart();
    void noPrinterIsSaid();

private:
    // Recreated in init before every test function and every data row. Each case therefore starts
    // with an empty folder and no settings file, and the previous folder goes with the old
    // pointer.
    std::unique_ptr<QTemporaryDir> m_work;
    // Cleared in init, so asked() holds only the current case's messages.
    ScriptedPrompts m_prompts;
};

void TestPrintDialog::init()
{
    m_work = std::make_unique<QTemporaryDir>();
    m_prompts.clear();
}

void TestPrintDialog::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("twips"); // width 0: a label sized to its text
    QTest::newRow("LabelPrt(0)") << "printerCaption"
                                 << "プリンタ名" << QRect(360, 120, 0, 0);
    QTest::newRow("printerList") << "printerList"
                                 << "" << QRect(360, 360, 4695, 405);
    QTest::newRow("LabelF(1)")
        << "standardPrintingNotice"
        << "フチなし印刷機能・フィットページ印刷機能はOFFにしておいて下さい（標準印刷にする）→"
        << QRect(360, 840, 3450, 420);
    QTest::newRow("propertiesButton") << "propertiesButton"
                                      << "プロパティ" << QRect(3840, 840, 1215, 375);
    QTest::newRow("frameCheck") << "frameCheck"
                                << "ページ枠を印刷する" << QRect(960, 1320, 1935, 255);
    QTest::newRow("allPagesCheck") << "allPagesCheck"
                                   << "すべてのページを印刷する" << QRect(960, 1680, 2415, 255);
    QTest::newRow("blackAndWhiteCheck") << "blackAndWhiteCheck"
                                        << "白黒印刷" << QRect(960, 2040, 1095, 255);
    QTest::newRow("LabelPrt(1)") << "copiesCaption"
                                 << "印刷部数" << QRect(960, 2520, 0, 0);
    QTest::newRow("copiesBox") << "copiesBox"
                               << "1" << QRect(1800, 2520, 615, 420);
    QTest::newRow("copiesArrow(0)") << "copiesArrow0"
                                    << "▲" << QRect(2400, 2520, 495, 210);
    QTest::newRow("copiesArrow(1)") << "copiesArrow1"
                                    << "▼" << QRect(2400, 2730, 495, 210);
    QTest::newRow("overflowNotice") << "overflowNotice"
                                    << "※テキストがはみ出ないように注意して下さい"
                                    << QRect(120, 3120, 2295, 375);
    QTest::newRow("CommandPrt(0)") << "acceptButton"
                                   << "印刷開始" << QRect(2640, 3120, 1215, 495);
    QTest::newRow("CommandPrt(1)") << "cancelButton"
                                   << "キャンセル" << QRect(3960, 3120, 1215, 495);
    QTest::newRow("outcomeLabel") << "outcomeLabel"
                                  << "*" << QRect(2040, 3240, 0, 0);
}

// Finds the control by object name and checks its text according to its type: label, button or
// line edit. Other types, such as the printer combo box, get no text check. The geometry is
// checked afterwards.
void TestPrintDialog::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QRect, twips);

    PrintDialog dialog(m_work->path(), m_prompts, threePrinters());
    QWidget *control = widget<QWidget>(dialog, name);
    if (auto *label = qobject_cast<QLabel *>(control))
        QCOMPARE(label->text(), text);
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
        QCOMPARE(button->text(), text);
    else if (auto *edit = qobject_cast<QLineEdit *>(control))
        QCOMPARE(edit->text(), text);

    // The row's twip rectangle converted to the pixels the dialog is laid out in.
    QRect expected = units::twipsToPx(twips.x(), twips.y(), twips.width(), twips.height());
    // The notice under the printer list takes the lines its text needs (the
    // design's two cut it short); what stands below it moves down as much.
    const auto *notice = widget<QLabel>(dialog, QStringLiteral("standardPrintingNotice"));
    // grown is how many pixels the wrapped notice is taller than its design height. The notice
    // spans 840 to 840 + 420 = 1260 twips, so only rows starting at 1260 or lower are shifted,
    // from frameCheck at 1320 down. The properties button at 840 stays put.
    const int grown = notice->height() - units::twipsToPx(840, 840, 3450, 420).height();
    QVERIFY(grown >= 0);
    if (twips.y() >= 1260)
        expected.translate(0, grown);
    // A width of 0 means only the position is fixed, and the size must be the control's own size
    // hint.
    if (twips.width() == 0) {
        QCOMPARE(control->pos(), expected.topLeft());
        QCOMPARE(control->size(), control->sizeHint());
    } else if (auto *label = qobject_cast<QLabel *>(control); label && label->wordWrap()) {
        QCOMPARE(control->pos(), expected.topLeft());
        QCOMPARE(control->width(), expected.width());
        QVERIFY(control->height() >= expected.height());
        QVERIFY(control->height() >= label->heightForWidth(label->width()));
    } else {
        QCOMPARE(control->geometry(), expected);
    }
}

void TestPrintDialog::initialState()
{
    PrintDialog dialog(m_work->path(), m_prompts, threePrinters());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("印刷"));
    // The design's size, taller by the lines the notices need more (see controls()).
    const auto *notice = widget<QLabel>(dialog, QStringLiteral("standardPrintingNotice"));
    const auto *overflow = widget<QLabel>(dialog, QStringLiteral("overflowNotice"));
    // Sums the extra height of both notices. For example, if the first grows 8 pixels and the
    // second none, the dialog must be 8 pixels taller than 3855 twips.
    const int grown = notice->height() - units::twipsToPx(840, 840, 3450, 420).height() + overflow->height()
        - units::twipsToPx(120, 3120, 2295, 375).height();
    QCOMPARE(dialog.size(), QSize(units::twipsToPx(5415), units::twipsToPx(3855) + grown));
    // Fixed size: the minimum equals the maximum, and the minimize and maximize buttons are
    // absent.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QVERIFY(!(dialog.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowMaximizeButtonHint));

    // Before any closing there is no outcome, and the outcome label stays hidden.
    QVERIFY(!dialog.outcome().has_value());
    QVERIFY(widget<QLabel>(dialog, "outcomeLabel")->isHidden());
    // The defaults are all pages, no frame, colour and one copy. The copies count is compared as a
    // long long.
    const PrintOptions options = dialog.options();
    QVERIFY(options.allPages);
    QVERIFY(!options.frame);
    QVERIFY(!options.blackAndWhite);
    QCOMPARE(options.copies, 1LL);

    // The list is not editable and holds five entries: the four printers, then the PDF entry last.
    auto *combo = widget<QComboBox>(dialog, "printerList");
    QVERIFY(!combo->isEditable());
    // The printers, then the PDF file.
    QCOMPARE(combo->count(), 5);
    QCOMPARE(combo->itemText(1), QStringLiteral("ベータ"));
    QCOMPARE(combo->itemText(4), PdfEntry);
    QCOMPARE(PrintDialog::pdfFileEntry(), PdfEntry);
    QVERIFY(widget<QPushButton>(dialog, "acceptButton")->isDefault());
    // Both notices are drawn in pure red.
    QColor red = widget<QLabel>(dialog, "standardPrintingNotice")->palette().color(QPalette::WindowText);
    QCOMPARE(red, QColor(255, 0, 0));
    red = widget<QLabel>(dialog, "overflowNotice")->palette().color(QPalette::WindowText);
    QCOMPARE(red, QColor(255, 0, 0));
    // Building the dialog raises no message.
    QVERIFY(m_prompts.asked().isEmpty());
}

// Each row gives the box's start text, an action and the text expected afterwards. The rows show
// that the arrows and the Up and Down keys never go below 1 and may pass the three-character
// typing limit, as 999 becomes 1000. Closing turns an empty or zero box into 1 and full-width
// digits into ASCII, but keeps a fraction as typed. In the "End 5" row, 3.5 is first rewritten as
// 4 and the 5 is then appended, giving 45.
void TestPrintDialog::copies_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("expected");
    QTest::newRow("▼ on 5") << "5"
                            << "▼"
                            << "3";
    QTest::newRow("▼ on 2 gives 1") << "2"
                                    << "▼"
                                    << "1";
    QTest::newRow("▲ on 1") << "1"
                            << "▲"
                            << "2";
    QTest::newRow("▲ on 1.5") << "1.5"
                              << "▲"
                              << "2.5";
    QTest::newRow("▲ on 999 passes the typing limit") << "999"
                                                      << "▲"
                                                      << "1000";
    QTest::newRow("Up on 1") << "1"
                             << "Up"
                             << "2";
    QTest::newRow("Down on 1") << "1"
                               << "Down"
                               << "1";
    QTest::newRow("Up on 999") << "999"
                               << "Up"
                               << "1000";
    QTest::newRow("Up on 2.5, halves to even") << "2.5"
                                               << "Up"
                                               << "3";
    QTest::newRow("a key rewrites 3.5 as 4 before it types") << "3.5"
                                                             << "End 5"
                                                             << "45";
    QTest::newRow("a digit typed into an emptied box") << ""
                                                       << "7"
                                                       << "7";
    QTest::newRow("３ at close") << "３"
                                 << "close"
                                 << "3";
    QTest::newRow("empty at close") << ""
                                    << "close"
                                    << "1";
    QTest::newRow("0 at close") << "0"
                                << "close"
                                << "1";
    QTest::newRow("1.5 kept at close") << "1.5"
                                       << "close"
                                       << "1.5";
}

void TestPrintDialog::copies()
{
    QFETCH(QString, start);
    QFETCH(QString, action);
    QFETCH(QString, expected);

    PrintDialog dialog(m_work->path(), m_prompts, threePrinters());
    // The dialog is shown and exposure awaited so that focus and key events reach the box.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *box = widget<QLineEdit>(dialog, "copiesBox");
    box->setText(start);
    box->setFocus();

    if (action == QStringLiteral("▲") || action == QStringLiteral("▼")) {
        auto *arrow =
            widget<QPushButton>(dialog, action == QStringLiteral("▲") ? "copiesArrow0" : "copiesArrow1");
        QTest::mouseClick(arrow, Qt::LeftButton);
        // Clicking an arrow must leave the keyboard focus in the box.
        QVERIFY(box->hasFocus());
    } else if (action == QLatin1String("Up")) {
        QTest::keyClick(box, Qt::Key_Up);
    } else if (action == QLatin1String("Down")) {
        QTest::keyClick(box, Qt::Key_Down);
    } else if (action == QLatin1String("close")) {
        // The accept button hides the dialog, normalising the text on the way.
        QTest::mouseClick(widget<QPushButton>(dialog, "acceptButton"), Qt::LeftButton);
        QVERIFY(dialog.isHidden());
        QCOMPARE(box->text(), expected);
        // The job gets the count: the text's value, rounded half to even.
        QCOMPARE(dialog.options().copies, copies::toPrint(expected));
    } else {
        // Keys typed as they come, each first rewriting the text.
        for (const QString &key : action.split(u' ')) {
            if (key == QLatin1String("End"))
                QTest::keyClick(box, Qt::Key_End);
            else
                QTest::keyClicks(box, key);
        }
    }
    // Every action ends with the same text check, including the arrow, key and typed paths.
    QCOMPARE(box->text(), expected);
}

void TestPrintDialog::typingIsLimitedToThreeCharacters()
{
    PrintDialog dialog(m_work->path(), m_prompts, threePrinters());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *box = widget<QLineEdit>(dialog, "copiesBox");
    box->setFocus();
    // With "1" selected, the first '2' replaces it, then "23" and "234" follow. The '5' would be a
    // fourth character and is refused.
    box->selectAll();
    // "1" stays "1" at each key, so the selection survives and the digit replaces it.
    QTest::keyClicks(box, "2345");
    QCOMPARE(box->text(), QStringLiteral("234"));

    // The arrows may count past three characters, and the user may shorten that.
    box->setText(QStringLiteral("999"));
    QTest::mouseClick(widget<QPushButton>(dialog, "copiesArrow0"), Qt::LeftButton);
    QCOMPARE(box->text(), QStringLiteral("1000"));
    // 1000 came from the arrow. A typed fifth character is refused, but Backspace still shortens
    // the text to 100.
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClick(box, Qt::Key_5);
    QCOMPARE(box->text(), QStringLiteral("1000"));
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(box->text(), QStringLiteral("100"));
}

void TestPrintDialog::closingWays_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("caption"); // of the hidden label
    // After Start the hidden outcome label reads "0", and after Cancel it reads "1".
    QTest::newRow("印刷開始") << "start" << Outcome::Start << "0";
    QTest::newRow("Enter presses 印刷開始") << "enter" << Outcome::Start << "0";
    QTest::newRow("キャンセル") << "cancel" << Outcome::Cancel << "1";
    QTest::newRow("Esc") << "escape" << Outcome::Cancel << "1";
    QTest::newRow("close box counts as cancel") << "close" << Outcome::Cancel << "1";
}

void TestPrintDialog::closingWays()
{
    QFETCH(QString, way);
    QFETCH(Outcome, outcome);
    QFETCH(QString, caption);

    // The dialog is created on the heap behind a QPointer, so the test can see whether closing
    // deletes it.
    QPointer<PrintDialog> dialog = new PrintDialog(m_work->path(), m_prompts, threePrinters());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto *box = widget<QLineEdit>(*dialog, "copiesBox");
    // A full-width zero, which every way of closing must turn into "1".
    box->setText(QStringLiteral("０"));

    if (way == QLatin1String("start")) {
        QTest::mouseClick(widget<QPushButton>(*dialog, "acceptButton"), Qt::LeftButton);
    } else if (way == QLatin1String("cancel")) {
        QTest::mouseClick(widget<QPushButton>(*dialog, "cancelButton"), Qt::LeftButton);
    } else if (way == QLatin1String("enter")) {
        // Return pressed while a checkbox has focus still triggers the default accept button.
        widget<QCheckBox>(*dialog, "blackAndWhiteCheck")->setFocus();
        QTest::keyClick(dialog, Qt::Key_Return);
    } else if (way == QLatin1String("escape")) {
        QTest::keyClick(dialog, Qt::Key_Escape);
    } else {
        // close() reports false because the window isn't closed the usual way. The dialog only
        // hides, with the Cancel outcome.
        QVERIFY(!dialog->close());
    }

    QVERIFY(dialog->outcome().has_value());
    QCOMPARE(*dialog->outcome(), outcome);
    QCOMPARE(widget<QLabel>(*dialog, "outcomeLabel")->text(), caption);
    QVERIFY(dialog->isHidden());
    // The closing normalises the copies on every way out.
    QCOMPARE(box->text(), QStringLiteral("1"));
    // Only hidden, never destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Even after pending deferred deletes have run, the dialog still exists, so the test deletes
    // it itself.
    QVERIFY(!dialog.isNull());
    delete dialog.data();
}

void TestPrintDialog::optionsKeptFromOneOpeningToTheNext()
{
    PrintDialog dialog(m_work->path(), m_prompts, threePrinters());
    // Fires once openModal's event loop is running. It turns on the frame, turns off all pages,
    // turns on black and white, raises copies from 1 to 2 and then cancels.
    QTimer::singleShot(0, &dialog, [&dialog] {
        QTest::mouseClick(widget<QCheckBox>(dialog, "frameCheck"), Qt::LeftButton);
        QTest::mouseClick(widget<QCheckBox>(dialog, "allPagesCheck"), Qt::LeftButton);
        QTest::mouseClick(widget<QCheckBox>(dialog, "blackAndWhiteCheck"), Qt::LeftButton);
        QTest::mouseClick(widget<QPushButton>(dialog, "copiesArrow0"), Qt::LeftButton);
        QTest::mouseClick(widget<QPushButton>(dialog, "cancelButton"), Qt::LeftButton);
    });
    QCOMPARE(dialog.openModal(), Outcome::Cancel);

    QTimer::singleShot(0, &dialog, [&dialog] {
        QTest::mouseClick(widget<QPushButton>(dialog, "acceptButton"), Qt::LeftButton);
    });
    // The second opening is accepted untouched, and the choices from the cancelled first opening
    // are still in effect.
    QCOMPARE(dialog.openModal(), Outcome::Start);
    const PrintOptions options = dialog.options();
    QVERIFY(options.frame);
    QVERIFY(!options.allPages);
    QVERIFY(options.blackAndWhite);
    QCOMPARE(options.copies, 2LL);
}

void TestPrintDialog::arrowsFollowTheCopiesBox()
{
    PrintDialog dialog(m_work->path(), m_prompts, threePrinters());
    auto *box = widget<QLineEdit>(dialog, "copiesBox");
    // Disabling the box alone must also disable both arrows.
    box->setEnabled(false);
    dialog.resize(dialog.size() + QSize(1, 1)); // fixed size: no real change
    dialog.show();
    QVERIFY(!widget<QPushButton>(dialog, "copiesArrow0")->isEnabled());
    QVERIFY(!widget<QPushButton>(dialog, "copiesArrow1")->isEnabled());
    dialog.hide();

    // Opening enables the box first, and the arrows with it.
    bool arrowsEnabled = false;
    // Runs inside the modal loop, so it sees the state after openModal has re-enabled the box. It
    // then ends the loop with closePrintDialog.
    QTimer::singleShot(0, &dialog, [&dialog, &arrowsEnabled] {
        arrowsEnabled = widget<QPushButton>(dialog, "copiesArrow0")->isEnabled()
            && widget<QPushButton>(dialog, "copiesArrow1")->isEnabled();
        dialog.closePrintDialog(Outcome::Cancel);
    });
    dialog.openModal();
    QVERIFY(box->isEnabled());
    QVERIFY(arrowsEnabled);
}

void TestPrintDialog::settingsFileName()
{
    // The test program's own base name stands where the program's "rumika" does.
    QCOMPARE(PrintDialog::settingsFileName(), QStringLiteral("pmprttst_printdialog"));
    PrintDialog dialog(m_work->path(), m_prompts, threePrinters());
    // The settings file sits directly in the folder given to the constructor.
    QCOMPARE(dialog.settingsFilePath(), m_work->filePath(QStringLiteral("pmprttst_printdialog")));
}

void TestPrintDialog::preselection_data()
{
    // Rows use a null QByteArray for no file. QByteArray("") is not null, so the last-but-one row
    // writes an empty file.
    QTest::addColumn<QByteArray>("file"); // empty: no file
    QTest::addColumn<QString>("selected");
    QTest::newRow("no file: the default printer") << QByteArray() << "Alpha";
    // The stored file holds five CRLF lines, the first being the printer's name.
    QTest::newRow("stored printer") << QByteArray("Gamma\r\n\r\n\r\n\r\n\r\n") << "Gamma";
    QTest::newRow("stored Japanese name in CP932")
        << cp932::encodeLines({QStringLiteral("ベータ"), {}, {}, {}, {}}) << "ベータ";
    QTest::newRow("blanks before the name are skipped") << QByteArray("  Gamma\r\n") << "Gamma";
    // Read up to the comma, the name is "Beta", which isn't installed, so the default wins.
    QTest::newRow("a name with a comma is read up to it: default")
        << QByteArray("Beta,Gamma\r\n\r\n\r\n\r\n\r\n") << "Alpha";
    QTest::newRow("letter case counts: default") << QByteArray("gamma\r\n") << "Alpha";
    QTest::newRow("a printer no longer installed: default") << QByteArray("Delta\r\n") << "Alpha";
    QTest::newRow("an empty file counts as none") << QByteArray("") << "Alpha";
    QTest::newRow("the PDF file is remembered like a printer")
        << cp932::encodeLines({PdfEntry, {}, {}, {}, {}}) << PdfEntry;
}

void TestPrintDialog::preselection()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, selected);
    const QString path = m_work->filePath(PrintDialog::settingsFileName());
    // isNull rather than isEmpty, so an empty file is still written.
    if (!file.isNull())
        test::writeFile(path, file);

    PrintDialog dialog(m_work->path(), m_prompts, threePrinters());
    QCOMPARE(widget<QComboBox>(dialog, "printerList")->currentText(), selected);
    // The preselection is no choice of the user: the file stays as it was.
    QCOMPARE(QFile::exists(path), !file.isNull());
    if (!file.isNull())
        QCOMPARE(test::readFile(path), file);
    // Unreadable or unknown content falls back quietly, without any message.
    QVERIFY(m_prompts.asked().isEmpty());
}

void TestPrintDialog::choosingWritesTheFileForTheNextStart()
{
    const QString path = m_work->filePath(PrintDialog::settingsFileName());
    {
        PrintDialog dialog(m_work->path(), m_prompts, threePrinters());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *combo = widget<QComboBox>(dialog, "printerList");
        combo->setFocus();
        // Down from "Alpha" selects the second entry, and that choice alone writes the file at
        // once.
        QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(combo->currentText(), QStringLiteral("ベータ"));
        // Five CP932 lines: the name, then four empty ones.
        QCOMPARE(test::readFile(path), QByteArray("\x83\x78\x81\x5b\x83\x5e\r\n\r\n\r\n\r\n\r\n"));
        // Written on every choice.
        QTest::keyClick(combo, Qt::Key_Down);
        // Two more presses go from "ベータ" past "Beta,Gamma" to "Gamma".
        QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(test::readFile(path), QByteArray("Gamma\r\n\r\n\r\n\r\n\r\n"));
        // Choosing is not yet making current.
        QCOMPARE(dialog.currentPrinterName(), QStringLiteral("Alpha"));
    }
    // The next start of the program preselects the printer chosen.
    PrintDialog next(m_work->path(), m_prompts, threePrinters());
    QCOMPARE(widget<QComboBox>(next, "printerList")->currentText(), QStringLiteral("Gamma"));
}

void TestPrintDialog::cancelStillMakesTheSelectedPrinterCurrent()
{
    PrintDialog dialog(m_work->path(), m_prompts, threePrinters());
    QCOMPARE(dialog.currentPrinterName(), QStringLiteral("Alpha"));
    QTimer::singleShot(0, &dialog, [&dialog] {
        auto *combo = widget<QComboBox>(dialog, "printerList");
        combo->setFocus();
        // End goes to the last entry, the PDF entry, and Up then goes back to "Gamma".
        QTest::keyClick(combo, Qt::Key_End);
        QTest::keyClick(combo, Qt::Key_Up);
        QTest::mouseClick(widget<QPushButton>(dialog, "cancelButton"), Qt::LeftButton);
    });
    QCOMPARE(dialog.openModal(), Outcome::Cancel);
    // Even a cancelled opening makes the selected printer both current and the print target.
    QCOMPARE(dialog.currentPrinterName(), QStringLiteral("Gamma"));
    QCOMPARE(dialog.target().printer, QStringLiteral("Gamma"));
    // Still selected at the next opening.
    QString shown;
    // The next opening shows the printer left selected, not the default.
    QTimer::singleShot(0, &dialog, [&dialog, &shown] {
        shown = widget<QComboBox>(dialog, "printerList")->currentText();
        dialog.closePrintDialog(Outcome::Cancel);
    });
    dialog.openModal();
    QCOMPARE(shown, QStringLiteral("Gamma"));
}

void TestPrintDialog::pdfEntry_data()
{
    QTest::addColumn<QStringList>("printers");
    QTest::addColumn<int>("presses"); // Down presses from the preselection
    QTest::addColumn<bool>("pdf");
    // With no printer at all, the PDF file is there, and nothing is said.
    QTest::newRow("no printer: the PDF file alone") << QStringList() << 0 << true;
    QTest::newRow("a printer chosen") << QStringList{"Alpha"} << 0 << false;
    QTest::newRow("the PDF file chosen after a printer") << QStringList{"Alpha"} << 1 << true;
}

void TestPrintDialog::pdfEntry()
{
    QFETCH(QStringList, printers);
    QFETCH(int, presses);
    QFETCH(bool, pdf);
    // The default is the first printer, or an empty name when there are none.
    PrintDialog dialog(m_work->path(), m_prompts, InstalledPrinters{printers, printers.value(0)});
    QVERIFY(m_prompts.asked().isEmpty());
    auto *combo = widget<QComboBox>(dialog, "printerList");
    // Always one entry more than the printers, for the PDF entry.
    QCOMPARE(combo->count(), printers.size() + 1);

    // Copies and the printer's properties are for paper only.
    QTimer::singleShot(0, &dialog, [&dialog, combo, presses, pdf] {
        combo->setFocus();
        for (int i = 0; i < presses; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
        // The copies box, the up arrow and the properties button are enabled exactly when a real
        // printer is selected.
        QCOMPARE(widget<QLineEdit>(dialog, "copiesBox")->isEnabled(), !pdf);
        QCOMPARE(widget<QPushButton>(dialog, "copiesArrow0")->isEnabled(), !pdf);
        QCOMPARE(widget<QPushButton>(dialog, "propertiesButton")->isEnabled(), !pdf);
        QTest::mouseClick(widget<QPushButton>(dialog, "acceptButton"), Qt::LeftButton);
    });
    QCOMPARE(dialog.openModal(), Outcome::Start);
    QCOMPARE(dialog.target().isPdfFile(), pdf);
    // With no printers and no presses, the PDF entry is already preselected, so the current name
    // is the PDF entry.
    QCOMPARE(dialog.currentPrinterName(), pdf ? PdfEntry : printers.value(0));
    QVERIFY(m_prompts.asked().isEmpty());
}

void TestPrintDialog::noDefaultPrinterOffersTheFirst()
{
    // With an empty default name, the first printer is preselected.
    PrintDialog dialog(m_work->path(), m_prompts, InstalledPrinters{{"Alpha", "Gamma"}, QString()});
    QCOMPARE(widget<QComboBox>(dialog, "printerList")->currentText(), QStringLiteral("Alpha"));
    // closePrintDialog works without the dialog ever being opened, and it makes the selection
    // current.
    dialog.closePrintDialog(Outcome::Start);
    QCOMPARE(dialog.currentPrinterName(), QStringLiteral("Alpha"));
}

void TestPrintDialog::noPrinterIsSaid_data()
{
    QTest::addColumn<bool>("serverGone"); // the system's list, with no print server reachable
    QTest::addColumn<QStringList>("printers");
    QTest::addColumn<bool>("said");
    QTest::newRow("printers installed") << false << QStringList{"Alpha"} << false;
    QTest::newRow("none installed") << false << QStringList() << true;
    QTest::newRow("no print server") << true << QStringList() << true;
}

void TestPrintDialog::noPrinterIsSaid()
{
    QFETCH(bool, serverGone);
    QFETCH(QStringList, printers);
    QFETCH(bool, said);
    // The server-gone row reads the system's printer list while a PrintServerGone object exists.
    // That row expects the list to be empty, hence the single PDF entry.
    std::unique_ptr<test::PrintServerGone> gone;
    if (serverGone)
        gone = std::make_unique<test::PrintServerGone>();
    PrintDialog dialog(m_work->path(), m_prompts,
                       serverGone ? InstalledPrinters::fromSystem()
                                  : InstalledPrinters{printers, printers.value(0)});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(widget<QComboBox>(dialog, "printerList")->count(), printers.size() + 1);

    // In words a screen reader reads too, where the notice pointing at the
    // properties stands: that notice and the button go while nothing can use them.
    const QString text = QStringLiteral("プリンターが見つかりません。PDFファイルに保存することはできます。");
    // Searches every label for a visible one with exactly this text, rather than by object name.
    const QList<QLabel *> labels = dialog.findChildren<QLabel *>();
    const auto notice = std::find_if(labels.begin(), labels.end(), [&](QLabel *label) {
        return label->isVisible() && label->text() == text;
    });
    QCOMPARE(notice != labels.end(), said);
    if (said) {
        // Screen readers get the same words as the accessible name.
        QCOMPARE((*notice)->accessibleName(), text);
        // Whole: inside the dialog, and tall enough for its wrapped lines.
        QVERIFY(dialog.rect().contains((*notice)->geometry()));
        QVERIFY2((*notice)->heightForWidth((*notice)->width()) <= (*notice)->height(),
                 qPrintable(QStringLiteral("%1 > %2")
                                .arg((*notice)->heightForWidth((*notice)->width()))
                                .arg((*notice)->height())));
    }
    // The printing notice and the properties button are hidden exactly when the no-printer message
    // shows.
    QCOMPARE(widget<QLabel>(dialog, "standardPrintingNotice")->isVisible(), !said);
    QCOMPARE(widget<QPushButton>(dialog, "propertiesButton")->isVisible(), !said);
    QVERIFY(m_prompts.asked().isEmpty());
}

namespace {

// Printers that each offer two options of their own, as a driver does.
InstalledPrinters printersWithOptions(const QStringList &names)
{
    // The first name given is the default printer.
    InstalledPrinters printers{names, names.value(0)};
    // Every printer name gets the same two options. Each has a keyword, a shown name,
    // value-and-text choices and the value used when nothing is chosen, "300dpi" and "RGB".
    printers.optionsOf = [](const QString &) {
        return QList<QueueOption>{
            {"Resolution",
             QStringLiteral("解像度"),
             {{"300dpi", "300 dpi"}, {"600dpi", "600 dpi"}},
             "300dpi"},
            {"ColorModel", QStringLiteral("色"), {{"RGB", "カラー"}, {"Gray", "グレー"}}, "RGB"},
        };
    };
    return printers;
}

// Chooses the printer in the list as a user does, opens its properties and
// sets each option given (a list named by its keyword) before "OK".
void chooseOptions(PrintDialog &dialog, const QString &printer, const QueueOptions &options)
{
    auto *combo = widget<QComboBox>(dialog, "printerList");
    // setCurrentIndex doesn't emit activated, which Qt sends only for a user's choice. The signal
    // is therefore emitted by hand, so the dialog reacts as to a user.
    combo->setCurrentIndex(combo->findText(printer));
    emit combo->activated(combo->currentIndex());
    bool shown = false;
    // Runs inside the options sheet's modal loop that the properties click starts, so
    // activeModalWidget is that sheet.
    QTimer::singleShot(0, &dialog, [&] {
        auto *sheet = qobject_cast<PrinterOptionsDialog *>(QApplication::activeModalWidget());
        QVERIFY(sheet);
        shown = true;
        for (const auto &[keyword, value] : options) {
            // Each list's object name is the option's keyword, and findData matches the option's
            // value.
            auto *list = widget<QComboBox>(*sheet, QString::fromLatin1(keyword));
            list->setCurrentIndex(list->findData(value));
        }
        sheet->accept();
    });
    QTest::mouseClick(widget<QPushButton>(dialog, "propertiesButton"), Qt::LeftButton);
    // shown proves that the sheet really opened and the single shot ran inside it.
    QVERIFY(shown);
}

QueueOptions optionsAtStart(PrintDialog &dialog, const QString &printer)
{
    auto *combo = widget<QComboBox>(dialog, "printerList");
    // Selected without emitting activated, then closed with Start, so target() carries the options
    // kept for that printer.
    combo->setCurrentIndex(combo->findText(printer));
    dialog.closePrintDialog(Outcome::Start);
    return dialog.target().printerOptions;
}

} // namespace

void TestPrintDialog::printerOptionsKeptForTheNextStart()
{
    const QString path = m_work->filePath(PrintDialog::settingsFileName());
    // One option changed for the printer with a comma in its name, and two for the one with a
    // Japanese name, to check both name forms in the file.
    const QueueOptions commaPrinter{{"Resolution", "600dpi"}};
    const QueueOptions japanesePrinter{{"Resolution", "600dpi"}, {"ColorModel", "Gray"}};
    {
        PrintDialog dialog(m_work->path(), m_prompts, printersWithOptions({"Alpha", "Beta,Gamma", "ベータ"}));
        chooseOptions(dialog, QStringLiteral("Beta,Gamma"), commaPrinter);
        chooseOptions(dialog, QStringLiteral("ベータ"), japanesePrinter);
        // Back to the driver's own choices: nothing of Alpha's to keep.
        chooseOptions(dialog, QStringLiteral("Alpha"), {{"ColorModel", "Gray"}});
        chooseOptions(dialog, QStringLiteral("Alpha"), {{"ColorModel", "RGB"}});
    }
    // The five lines of the choice come first, as programs that read no
    // options know them: the printer chosen last.
    const QByteArray file = test::readFile(path);
    // The file's first five lines are the choice, as in files without options, naming "Alpha", the
    // printer chosen last.
    QVERIFY2(file.startsWith("Alpha\r\n\r\n\r\n\r\n\r\n"), file.constData());
    QString text;
    // The same file read as text: its first value is the printer's name.
    QVERIFY(readTextFile(path, &text));
    QCOMPARE(ValueReader(text).next(), QStringLiteral("Alpha"));

    // The next start, "ベータ" switched off meanwhile: each printer's own come
    // back, and a write of another choice keeps those of the printer away.
    {
        // "ベータ" is absent from this start's list, yet its options must survive the rewrite.
        PrintDialog dialog(m_work->path(), m_prompts, printersWithOptions({"Alpha", "Beta,Gamma", "Gamma"}));
        QCOMPARE(widget<QComboBox>(dialog, "printerList")->currentText(), QStringLiteral("Alpha"));
        // Alpha's options end up empty because the last choice set them back to the values used
        // when nothing is chosen.
        QCOMPARE(optionsAtStart(dialog, QStringLiteral("Alpha")), QueueOptions());
        QCOMPARE(optionsAtStart(dialog, QStringLiteral("Beta,Gamma")), commaPrinter);
        auto *combo = widget<QComboBox>(dialog, "printerList");
        // Choosing "Gamma" rewrites the file, which must keep the options of the uninstalled
        // "ベータ".
        combo->setCurrentIndex(combo->findText(QStringLiteral("Gamma")));
        emit combo->activated(combo->currentIndex());
    }
    PrintDialog dialog(m_work->path(), m_prompts,
                       printersWithOptions({"Alpha", "Beta,Gamma", "Gamma", "ベータ"}));
    // Preselected from that last choice.
    QCOMPARE(widget<QComboBox>(dialog, "printerList")->currentText(), QStringLiteral("Gamma"));
    // With "ベータ" installed again, its two options come back.
    QCOMPARE(optionsAtStart(dialog, QStringLiteral("ベータ")), japanesePrinter);
    // The properties show them chosen.
    QTimer::singleShot(0, &dialog, [&] {
        // The sheet belongs to "ベータ", left selected by optionsAtStart.
        auto *sheet = qobject_cast<PrinterOptionsDialog *>(QApplication::activeModalWidget());
        QVERIFY(sheet);
        QCOMPARE(widget<QComboBox>(*sheet, "ColorModel")->currentData().toByteArray(), QByteArray("Gray"));
        // Rejected, so the kept options stay unchanged.
        sheet->reject();
    });
    QTest::mouseClick(widget<QPushButton>(dialog, "propertiesButton"), Qt::LeftButton);
    // No step of the test raised a message.
    QVERIFY(m_prompts.asked().isEmpty());
}

QTEST_MAIN(TestPrintDialog)
#include "tst_printdialog.moc"
