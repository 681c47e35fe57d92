#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

namespace rumika::test {

// The widget of that object name and type under `root`: tests find the parts of
// the window by the names the program gives them, as a user finds them by sight.
// A widget that is not there ends the test at once, naming the type and name
// looked for, rather than in a crash on a null pointer further on.
template <typename T> T *widget(const QObject &root, const QString &name)
{
    T *found = root.findChild<T *>(name);
    if (!found) {
        qFatal("no %s named \"%s\" in %s \"%s\"", T::staticMetaObject.className(), qPrintable(name),
               root.metaObject()->className(), qPrintable(root.objectName()));
    }
    return found;
}

// One of a numbered row of widgets: "sheet" and 3 find "sheet3".
template <typename T> T *widget(const QObject &root, const char *name, int number)
{
    return widget<T>(root, QString::fromLatin1(name) + QString::number(number));
}

} // namespace rumika::test
