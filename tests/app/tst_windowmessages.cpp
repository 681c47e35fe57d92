/*
 * Tests the main window's handling of mouse-wheel events and of key-press texts that other
 * programs send over a local socket. turnWheel builds one wheel event at a window point and gives
 * it to the window's QWindow, as real input arrives. send connects to the server named by
 * WindowMessages::socketName, writes the bytes and disconnects. The tests check three wheel
 * behaviours: in the upper part it moves the vertical bar, which moves the sheets; in the lowest
 * fifth it turns pages; and small touchpad deltas add up to whole notches. They also check which
 * texts parseKeyMessage accepts, and that a second WindowMessages cannot take the first one's
 * socket.
 */
#include "app/pagesheet.h"
#include "app/windowmessages.h"
#include "platform/textcodec.h"
#include "platform/units.h"
#include "findwidget.h"
#include "windowfixture.h"

#include <QLabel>
#include <QLocalSocket>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

using namespace rumika;
using namespace rumika::test;

namespace {

// One notch of the wheel at a point of the window, as the window system delivers it.
void turnWheel(MainWindow &w, QPoint pos, int delta)
{
    const QPoint global = w.mapToGlobal(pos);
    // No pixel delta, only an angle delta in eighths of a degree: 120 is one 15-degree notch. A
    // negative value turns towards the user. The last argument says the direction is not inverted.
    QWheelEvent event(QPointF(pos), QPointF(global), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Sending to the QWindow rather than to a widget lets Qt find the widget under `pos`, as it
    // does for input from the window system.
    QCoreApplication::sendEvent(w.windowHandle(), &event);
}

bool send(const QByteArray &bytes)
{
    QLocalSocket socket;
    socket.connectToServer(WindowMessages::socketName());
    // False within two seconds if no server listens under the name.
    if (!socket.waitForConnected(2000))
        return false;
    socket.write(bytes);
    socket.flush();
    // Disconnecting waits for pending bytes to be written. The function returns before the server
    // has read anything, so callers wait with QTRY.
    socket.disconnectFromServer();
    return true;
}

} // namespace

// The mouse wheel over the window, and key presses sent by other programs.
class WindowMessagesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wheelInTheUpperPartMovesTheSheets()
    {
        WindowFixture f;
        MainWindow &w = f.window();
        // 500 pixels is lower than a sheet, so the bar is enabled and has a range.
        w.resize(900, 500); // lower than a sheet: the bar scrolls
        // The resize may reach the window later, so it is awaited.
        QTRY_COMPARE(w.height(), 500);
        QScrollBar *bar = widget<QScrollBar>(w, "verticalBar");
        QVERIFY(bar->isEnabled());
        const QPoint upper(w.width() / 2, w.height() / 2);
        turnWheel(w, upper, -120); // towards the user: down
        // One notch moves the bar by 30, clamped to its maximum.
        QCOMPARE(bar->value(), std::min(30, bar->maximum()));
        const PageSheet *first = widget<PageSheet>(w, "sheet", 0);
        // A sheet's top in millimetres is 2.5 minus the bar value: after one notch of 30 it sits
        // at -27.5.
        QVERIFY(std::abs(units::geometryMm(first).top() - (2.5 - bar->value())) < 1e-9);
        for (int i = 0; i < 10; ++i)
            turnWheel(w, upper, -120);
        // Eleven notches in all (330) reach the end, and the bar stops at its maximum.
        QCOMPARE(bar->value(), bar->maximum());
        for (int i = 0; i < 10; ++i)
            turnWheel(w, upper, 120);
        // Ten notches back (300) return from the maximum to 0, with no movement below 0.
        QCOMPARE(bar->value(), 0);

        // Over the bar itself the sheets move by the same 30 mm, not more.
        turnWheel(w, bar->geometry().center(), -120);
        QCOMPARE(bar->value(), std::min(30, bar->maximum()));
    }

    void wheelDoesNothingWhileTheBarIsDisabled()
    {
        WindowFixture f;
        MainWindow &w = f.window();
        // At 900 pixels the sheets fit, so the bar is disabled.
        w.resize(900, 900);
        QTRY_COMPARE(w.height(), 900);
        QVERIFY(!widget<QScrollBar>(w, "verticalBar")->isEnabled());
        const double top = units::geometryMm(widget<PageSheet>(w, "sheet", 0)).top();
        // y = 300 is above 80 % of 900 (720), in the part where the wheel would scroll.
        turnWheel(w, QPoint(450, 300), -120);
        QCOMPARE(widget<QScrollBar>(w, "verticalBar")->value(), 0);
        QCOMPARE(units::geometryMm(widget<PageSheet>(w, "sheet", 0)).top(), top);
    }

    void wheelInTheLowestFifthTurnsPages()
    {
        WindowFixture f;
        MainWindow &w = f.window();
        // 0.9 of the height lies in the lowest fifth, where the wheel turns pages.
        const QPoint lowest(w.width() / 2, int(w.height() * 0.9));
        turnWheel(w, lowest, 120); // away from the user on the first page: stays
        QCOMPARE(w.currentPage(), 0);
        // One notch towards the user turns to the next page.
        turnWheel(w, lowest, -120);
        QCOMPARE(w.currentPage(), 1);
        QVERIFY(widget<PageSheet>(w, "sheet", 2)->isVisible());
        for (int i = 0; i < 12; ++i)
            turnWheel(w, lowest, -120);
        // Thirteen notches from page 0 would pass page 12, yet the page stops at 9, the last one.
        QCOMPARE(w.currentPage(), 9);
        turnWheel(w, lowest, 120);
        QCOMPARE(w.currentPage(), 8);
    }

    void touchpadTurnsAddUpToNotches()
    {
        WindowFixture f;
        MainWindow &w = f.window();
        const QPoint lowest(w.width() / 2, int(w.height() * 0.9));
        // Three deltas of -40 add up to -120, exactly one notch, so one page turns.
        for (int i = 0; i < 3; ++i)
            turnWheel(w, lowest, -40);
        QCOMPARE(w.currentPage(), 1);
        // A fourth -40 is only a third of a notch, so no page turns. The sum is counted again from
        // zero after each notch.
        turnWheel(w, lowest, -40);
        QCOMPARE(w.currentPage(), 1);
    }

    void keyMessages_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("shift");
        // Each text is key, underscore, shift; "valid" is whether the parse yields a pair.
        QTest::newRow("enter") << "13_0" << true << 13 << 0;
        QTest::newRow("A with shift") << "65_1" << true << 65 << 1;
        // Leading digits are taken and trailing letters ignored on both sides.
        QTest::newRow("leading numbers") << "65abc_1x" << true << 65 << 1;
        // 2.5 becomes 2: a decimal is rounded half to even.
        QTest::newRow("half to even") << "2.5_0" << true << 2 << 0;
        QTest::newRow("no underscore") << "65" << false << 0 << 0;
        // 99999 exceeds 65535, so the text is refused.
        QTest::newRow("out of 16 bits") << "99999_1" << false << 0 << 0;
        // Non-numbers are still valid, and read as 0 and 0.
        QTest::newRow("not numbers") << "a_b" << true << 0 << 0;
        QTest::newRow("SEND") << "SEND" << false << 0 << 0;
    }
    void keyMessages()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(int, key);
        QFETCH(int, shift);
        const auto parsed = parseKeyMessage(text);
        QCOMPARE(parsed.has_value(), valid);
        if (valid)
            QCOMPARE(*parsed, std::make_pair(key, shift));
    }

    void textFromAnotherProgramReachesTheKeyHandler()
    {
        WindowFixture f;
        MainWindow &w = f.window();
        QVERIFY(w.windowMessages().isListening());
        // The text travels in CP932, as another program would send it.
        QVERIFY(send(cp932::encode(QStringLiteral("65_1"))));
        // Delivery through the socket is asynchronous, so it is awaited.
        QTRY_VERIFY(w.lastKeyDown().has_value());
        QCOMPARE(*w.lastKeyDown(), std::make_pair(65, 1));
        QCOMPARE(widget<QLabel>(w, "sendLabel")->text(), QStringLiteral("SEND"));

        // Texts that are no key press change nothing, and the program goes on.
        for (const char *text : {"SEND", "garbage", "99999_99999", ""}) {
            QVERIFY(send(QByteArray(text)));
        }
        // A 100000-byte text of digits must not stop the listener either.
        QVERIFY(send(QByteArray(100000, '7')));
        // A valid text after all the refused ones shows that the listener still works.
        QVERIFY(send(cp932::encode(QStringLiteral("13_0"))));
        QTRY_COMPARE(*w.lastKeyDown(), std::make_pair(13, 0));
        QCOMPARE(widget<QLabel>(w, "sendLabel")->text(), QStringLiteral("SEND"));
    }

    void secondProgramLeavesTheFirstOnesSocket()
    {
        WindowFixture f;
        QVERIFY(f.window().windowMessages().isListening());
        // The second WindowMessages gets its own widget and bars, so only the socket name is
        // shared.
        QScrollBar v, h;
        QWidget other;
        other.show();
        WindowMessages second(&other, &v, &h);
        // listen fails because the first window holds the name.
        QVERIFY(!second.listen());
        // The first window still gets the text, so the second one's failed listen left the socket
        // in place.
        QVERIFY(send("65_1"));
        QTRY_VERIFY(f.window().lastKeyDown().has_value());
    }
};

QTEST_MAIN(WindowMessagesTest)
#include "tst_windowmessages.moc"
