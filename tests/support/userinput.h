#pragma once

#include <QMimeData>
#include <QPoint>
#include <QStringList>
#include <functional>

class QWidget;

namespace rumika::test {

// Drops data on a widget the way a drag from another program ends: enter, move,
// drop, at the given point (the widget's centre by default). Returns whether the
// widget accepted the drop.
bool drop(QWidget *target, const QMimeData &data, QPoint pos = QPoint(-1, -1));
// A drop of local files from a file manager (a text/uri-list).
bool dropFiles(QWidget *target, const QStringList &paths, QPoint pos = QPoint(-1, -1));

// Runs `act` once the next modal window or pop-up menu is up, from the event loop,
// then runs `trigger` (which opens it and returns when it is closed). Fails the
// test when nothing modal shows up.
void whenModalShows(const std::function<void(QWidget *)> &act, const std::function<void()> &trigger);

// Types text into the focused widget one character at a time; QTest::keyClicks
// cannot send Japanese text.
void typeText(QWidget *target, const QString &text);

} // namespace rumika::test
