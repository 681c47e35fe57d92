#include "app/exportdialog.h"

#include "platform/translation.h"
#include "app/textscale.h"
#include "platform/units.h"

#include <QCloseEvent>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>

namespace rumika {

namespace {

// A place in twips of the design, grown with the desktop's text size.
QRect scaled(double left, double top, double width, double height)
{
    const double s = textScale();
    return units::twipsToPx(left * s, top * s, width * s, height * s);
}

// Places a label sized to its text, with its top left corner at the given twips.
QLabel *textLabel(QWidget *parent, const QString &text, double left, double top)
{
    auto *label = new QLabel(text, parent);
    label->move(scaled(left, top, 0, 0).topLeft());
    label->adjustSize();
    return label;
}

} // namespace

ExportDialog::ExportDialog(QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                  | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("exportDialog"));
    setWindowTitle(QStringLiteral("htm作成"));
    setModal(true);
    // The dialog's texts are laid out for this font at 9 points; at the
    // desktop's larger text size the whole dialog grows with it.
    QFont dialogFont = designFont();
    dialogFont.setPointSizeF(DesignTextPoints * textScale());
    setFont(dialogFont);
    setFixedSize(scaled(0, 0, 4680, 3090).size());

    QLabel *titleCaption = textLabel(this, QStringLiteral("全体タイトル"), 360, 480);
    titleCaption->setObjectName(QStringLiteral("titleCaption"));
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("titleBox"));
    m_title->setGeometry(scaled(1440, 480, 2295, 270));
    titleCaption->setBuddy(m_title);
    m_title->setAccessibleName(QStringLiteral("全体タイトル"));

    QLabel *fileCaption = textLabel(this, QStringLiteral("ファイル名"), 360, 1200);
    fileCaption->setObjectName(QStringLiteral("fileNameCaption"));
    m_fileName = new QLineEdit(this);
    m_fileName->setObjectName(QStringLiteral("fileNameBox"));
    m_fileName->setGeometry(scaled(1440, 1200, 1815, 270));
    fileCaption->setBuddy(m_fileName);
    m_fileName->setAccessibleName(QStringLiteral("ファイル名"));
    textLabel(this, QStringLiteral(".htm"), 3360, 1320)->setObjectName(QStringLiteral("extensionLabel"));

    // One line of text that the label wraps; the dialog does not enforce it.
    auto *notice = new QLabel(QStringLiteral("※半角英数で入力して下さい。また \\ / : * ? \" < > | "
                                             "\u3000の文字は入力しないでください"),
                              this);
    notice->setObjectName(QStringLiteral("exportNotice"));
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette red = notice->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    notice->setPalette(red);
    notice->setGeometry(scaled(1440, 1560, 2355, 660));
    // Larger text wraps into more lines than the design's: the notice takes
    // the room above the buttons rather than lose its end.
    if (notice->heightForWidth(notice->width()) > notice->height())
        notice->resize(notice->width(), notice->heightForWidth(notice->width()));
    // The rule the notice shows, read with the box it is about.
    m_fileName->setAccessibleDescription(QStringLiteral("末尾に .htm が付きます。") + notice->text());

    auto *create = new QPushButton(QStringLiteral("作\u3000\u3000成"), this);
    create->setObjectName(QStringLiteral("acceptButton"));
    create->setGeometry(scaled(1920, 2520, 1215, 375));
    create->setDefault(true);
    create->setAccessibleName(QStringLiteral("作成"));
    connect(create, &QPushButton::clicked, this, [this] { choose(Outcome::Create); });

    auto *cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setGeometry(scaled(3240, 2520, 1215, 375));
    connect(cancel, &QPushButton::clicked, this, [this] { choose(Outcome::Cancel); });
}

ExportDialog::Outcome ExportDialog::ask()
{
    // Centred on the screen rather than on the main window; moving the dialog
    // first keeps QDialog from placing it over its parent.
    const QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
    // exec() also returns, without a closing of the dialog's own, when the
    // program's event loops quit under it (the session ending): that is no
    // create, whatever the last opening ended with.
    return exec() == QDialog::Accepted ? Outcome::Create : Outcome::Cancel;
}

QString ExportDialog::title() const
{
    return m_title->text();
}
QString ExportDialog::fileName() const
{
    return m_fileName->text();
}

void ExportDialog::reject()
{
    choose(Outcome::Cancel);
}

void ExportDialog::closeEvent(QCloseEvent *event)
{
    event->ignore();
    choose(Outcome::Cancel);
}

void ExportDialog::choose(Outcome outcome)
{
    m_outcome = outcome;
    // done() only hides the dialog; it is never destroyed, so the texts stay.
    done(outcome == Outcome::Create ? QDialog::Accepted : QDialog::Rejected);
}

} // namespace rumika
