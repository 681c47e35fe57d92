#include "app/exportdialog.h"
#include "platform/units.h"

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

template<typename T>
T *child(QWidget &dialog, const char *name)
{
    T *w = dialog.findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// Runs `act` once the dialog is up and modal, then asks.
bool askAndAct(ExportDialog &dialog, const std::function<void()> &act)
{
    bool wasShown = false;
    QTimer::singleShot(0, &dialog, [&] {
        wasShown = dialog.isVisible() && QApplication::activeModalWidget() == &dialog;
        act();
    });
    const bool create = dialog.ask();
    if (!wasShown)
        qWarning("the dialog was not shown modally");
    return create && wasShown;
}

// Types text as an input method commits it (QTest::keyClicks cannot type Japanese).
void type(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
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
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QCOMPARE(dialog.resultText(), QStringLiteral("*"));

    QCOMPARE(child<QLabel>(dialog, "Label1_0")->text(), QStringLiteral("全体タイトル"));
    QCOMPARE(child<QLabel>(dialog, "Label1_1")->text(), QStringLiteral("ファイル名"));
    QCOMPARE(child<QLabel>(dialog, "Label1_3")->text(), QStringLiteral(".htm"));
    QCOMPARE(child<QLabel>(dialog, "Label1_0")->pos(), units::twipsToPx(360, 480, 0, 0).topLeft());
    QCOMPARE(child<QLabel>(dialog, "Label1_3")->pos(), units::twipsToPx(3360, 1320, 0, 0).topLeft());

    const QLabel *notice = child<QLabel>(dialog, "Label1_2");
    QCOMPARE(notice->text(), QString::fromUtf8("※半角英数で入力して下さい。また \\ / : * ? \" < > | \xE3\x80\x80"
                                               "の文字は入力しないでください"));
    QCOMPARE(notice->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QCOMPARE(notice->geometry(), units::twipsToPx(1440, 1560, 2355, 660));

    QCOMPARE(child<QLineEdit>(dialog, "Text1")->geometry(), units::twipsToPx(1440, 480, 2295, 270));
    QCOMPARE(child<QLineEdit>(dialog, "Text2")->geometry(), units::twipsToPx(1440, 1200, 1815, 270));
    QVERIFY(child<QLineEdit>(dialog, "Text1")->text().isEmpty());
    QVERIFY(child<QLineEdit>(dialog, "Text2")->text().isEmpty());

    QCOMPARE(child<QPushButton>(dialog, "CommandPrt0")->text(), QString::fromUtf8("作\xE3\x80\x80\xE3\x80\x80成"));
    QCOMPARE(child<QPushButton>(dialog, "CommandPrt0")->geometry(), units::twipsToPx(1920, 2520, 1215, 375));
    QCOMPARE(child<QPushButton>(dialog, "CommandPrt1")->text(), QStringLiteral("キャンセル"));
    QCOMPARE(child<QPushButton>(dialog, "CommandPrt1")->geometry(), units::twipsToPx(3240, 2520, 1215, 375));
}

void TestExportDialog::endings_data()
{
    QTest::addColumn<int>("ending");
    QTest::addColumn<QString>("result");
    QTest::newRow("create button") << 0 << QStringLiteral("0");
    QTest::newRow("cancel button") << 1 << QStringLiteral("1");
    QTest::newRow("Esc") << 2 << QStringLiteral("1");
    QTest::newRow("close box") << 3 << QStringLiteral("1");
}

void TestExportDialog::endings()
{
    QFETCH(int, ending);
    QFETCH(QString, result);

    ExportDialog dialog;
    const bool create = askAndAct(dialog, [&] {
        switch (ending) {
        case 0: QTest::mouseClick(child<QPushButton>(dialog, "CommandPrt0"), Qt::LeftButton); break;
        case 1: QTest::mouseClick(child<QPushButton>(dialog, "CommandPrt1"), Qt::LeftButton); break;
        case 2: QTest::keyClick(&dialog, Qt::Key_Escape); break;
        // What the window system sends for the title bar's close button.
        case 3: dialog.windowHandle()->close(); break;
        }
    });
    QCOMPARE(dialog.resultText(), result);
    QCOMPARE(create, result == QLatin1String("0"));
    QVERIFY(!dialog.isVisible());
}

void TestExportDialog::textsComeBackAtTheNextExport()
{
    ExportDialog dialog;
    QPointer<ExportDialog> alive(&dialog);
    QVERIFY(askAndAct(dialog, [&] {
        type(child<QLineEdit>(dialog, "Text1"), QStringLiteral("夏の旅行 <家族>"));
        type(child<QLineEdit>(dialog, "Text2"), QStringLiteral("natsu"));
        QTest::mouseClick(child<QPushButton>(dialog, "CommandPrt0"), Qt::LeftButton);
    }));
    QCOMPARE(dialog.title(), QStringLiteral("夏の旅行 <家族>"));
    QCOMPARE(dialog.fileName(), QStringLiteral("natsu"));

    // The close box only hides the dialog; the next export shows the same texts.
    QString shownTitle, shownName;
    QVERIFY(!askAndAct(dialog, [&] {
        shownTitle = child<QLineEdit>(dialog, "Text1")->text();
        shownName = child<QLineEdit>(dialog, "Text2")->text();
        dialog.windowHandle()->close();
    }));
    QVERIFY(alive);
    QCOMPARE(shownTitle, QStringLiteral("夏の旅行 <家族>"));
    QCOMPARE(shownName, QStringLiteral("natsu"));
    QCOMPARE(dialog.resultText(), QStringLiteral("1"));
}

QTEST_MAIN(TestExportDialog)
#include "tst_exportdialog.moc"
