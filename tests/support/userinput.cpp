/*
 * Simulates user input for widget tests. A drag from outside is replayed as synthetic enter, move
 * and drop events sent straight to the widget, and file drops wrap local paths as URLs for that
 * same path. A 10 ms polling timer finds a modal window or pop-up while a blocking call runs. Text
 * goes in as one key event per character.
 */
#include "userinput.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace rumika::test {

bool drop(QWidget *target, const QMimeData &data, QPoint pos)
{
    if (pos == QPoint(-1, -1))
        pos = target->rect().center();
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(pos, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A widget that refuses the enter event would get no move or drop from a real drag, so the
    // replay stops here and reports a refusal.
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(pos, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent dropEvent(QPointF(pos), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropEvent);
    return dropEvent.isAccepted();
}

bool dropFiles(QWidget *target, const QStringList &paths, QPoint pos)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls.append(QUrl::fromLocalFile(p));
    data.setUrls(urls);
    return drop(target, data, pos);
}

void whenModalShows(const std::function<void(QWidget *)> &act, const std::function<void()> &trigger)
{
    bool seen = false;
    auto *timer = new QTimer;
    timer->setInterval(10);
    int tries = 0;
    // The lambda holds seen and tries by reference, which stays valid only because the timer is
    // stopped and deleted before this function returns.
    QObject::connect(timer, &QTimer::timeout, timer, [&, timer] {
        QWidget *w = QApplication::activePopupWidget();
        if (!w)
            w = QApplication::activeModalWidget();
        if (w && w->isVisible()) {
            timer->stop();
            seen = true;
            act(w);
            return;
        }
        // 500 ticks of 10 ms give up after about five seconds spent inside the trigger's event
        // loop.
        if (++tries > 500)
            timer->stop();
    });
    timer->start();
    // Ticks only fire while trigger runs an event loop, such as a dialog's exec, so act runs
    // inside it.
    trigger();
    timer->stop();
    delete timer;
    QVERIFY2(seen, "no modal window or menu was shown");
}

void typeText(QWidget *target, const QString &text)
{
    // Key_unknown with the character as event text lets any character through, not only those with
    // a key code.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace rumika::test
