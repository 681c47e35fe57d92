#include "app/albumpanel.h"
#include "app/exportdialog.h"
#include "app/printdialog.h"
#include "app/toolbuttons.h"
#include "platform/units.h"
#include "findwidget.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace rumika;
using namespace rumika::test;

namespace {

// The texts under `root` that do not fit their widgets, or widgets that stand
// out of their window (the page sheets aside): what a user with larger text
// would find cut off.
QStringList cutOff(QWidget *root)
{
    QStringList cut;
    const QRect window = root->rect();
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(root) || w->width() == 0)
            continue;
        const QString name = QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName();
        const QFontMetrics metrics = w->fontMetrics();
        const QRect place(w->mapTo(root, QPoint(0, 0)), w->size());
        // The pages beside the current one stand partly out of the view, as drawn.
        bool onPages = false;
        for (const QWidget *up = w; up && !onPages; up = up->parentWidget())
            onPages = up->objectName() == QLatin1String("pageView");
        if (!onPages
            && (qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w)
                || qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w))
            && !window.contains(place))
            cut << name + QStringLiteral(" out of its window");
        if (auto *label = qobject_cast<QLabel *>(w); label && !label->text().isEmpty()) {
            const bool fits = label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                                                : metrics.horizontalAdvance(label->text()) <= label->width()
                    && metrics.height() <= label->height();
            if (!fits)
                cut << name + u' ' + label->text();
        } else if (auto *button = qobject_cast<QAbstractButton *>(w); button && !button->text().isEmpty()) {
            if (metrics.horizontalAdvance(button->text()) > button->width() - 4
                || metrics.height() > button->height())
                cut << name + u' ' + button->text();
        } else if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)) {
            if (metrics.height() > w->height() - 2)
                cut << name;
        }
    }
    return cut;
}

} // namespace

// The windows at one and a half times the desktop's normal text size, as a
// desktop set to larger text gives it to the program (its application font):
// they grow with the text, and nothing is cut off.
class LargeTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
        font.setPointSizeF(13.5);
        QApplication::setFont(font);
    }

    void nothingIsCutOff()
    {
        WindowFixture f;
        MainWindow &w = f.window();
        QVERIFY2(cutOff(&w).isEmpty(), qPrintable(cutOff(&w).join(QStringLiteral("; "))));
        w.runCommand(Command::Save);
        AlbumPanel *panel = widget<AlbumPanel>(w, "albumPanel");
        QVERIFY2(cutOff(panel).isEmpty(), qPrintable(cutOff(panel).join(QStringLiteral("; "))));
        // Grown with the text, not merely left as drawn for 9 points.
        QVERIFY(panel->width() > units::twipsToPx(4575));

        ExportDialog exportDialog(&w);
        exportDialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&exportDialog));
        QVERIFY2(cutOff(&exportDialog).isEmpty(),
                 qPrintable(cutOff(&exportDialog).join(QStringLiteral("; "))));

        PrintDialog printDialog(f.home().file("work"), f.prompts(), InstalledPrinters{{"Office"}, "Office"},
                                &w);
        printDialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&printDialog));
        QVERIFY2(cutOff(&printDialog).isEmpty(), qPrintable(cutOff(&printDialog).join(QStringLiteral("; "))));

        // For looking at: RUMIKA_SHOTS=folder keeps what they look like.
        if (const QString shots = qEnvironmentVariable("RUMIKA_SHOTS"); !shots.isEmpty()) {
            w.grab().save(shots + QStringLiteral("/window-panel.png"));
            exportDialog.grab().save(shots + QStringLiteral("/export.png"));
            printDialog.grab().save(shots + QStringLiteral("/print.png"));
        }
    }
};

QTEST_MAIN(LargeTextTest)
#include "tst_largetext.moc"
