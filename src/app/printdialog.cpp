#include "app/printdialog.h"

#include "platform/translation.h"
#include "app/textscale.h"

#include "app/printeroptionsdialog.h"

#include "platform/valuereader.h"
#include "platform/prompts.h"
#include "platform/textcodec.h"
#include "platform/units.h"
#include "print/copies.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QValidator>
#include <algorithm>
#include <functional>

namespace rumika {

namespace {

const QString Caption = QStringLiteral("印刷");
const QString PdfFileEntry = QStringLiteral("PDFファイルに保存");
const QString NoPrinterText =
    QStringLiteral("プリンターが見つかりません。PDFファイルに保存することはできます。");
// Only typing is limited; the arrows may count past 999.
constexpr int MaxTypedCopies = 3;
// The lines of the printer-choice file before the printers' options.
constexpr qsizetype SettingsLines = 5;

// A place in twips of the design, grown with the desktop's text size.
void place(QWidget *widget, double left, double top, double width, double height)
{
    const double s = textScale();
    widget->setGeometry(units::twipsToPx(left * s, top * s, width * s, height * s));
}

// A label sized to its text, at a place in twips.
void placeSized(QLabel *label, double left, double top)
{
    label->adjustSize();
    label->move(units::twipsToPx(left * textScale()), units::twipsToPx(top * textScale()));
}

// Gives each row of word-wrapped labels the height its lines need (the taller
// of labels that share a place), moving what stands below down by as much and
// growing the window: a notice is never cut short, whatever the text size.
void makeRoomForLines(QWidget *window, const QList<QList<QLabel *>> &rows)
{
    int grown = 0;
    for (const QList<QLabel *> &row : rows) {
        int extra = 0;
        for (QLabel *label : row)
            extra = std::max(extra, label->heightForWidth(label->width()) - label->height());
        if (extra <= 0)
            continue;
        const int below = row.first()->geometry().bottom();
        for (QWidget *child : window->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!row.contains(qobject_cast<QLabel *>(child)) && child->geometry().top() > below)
                child->move(child->x(), child->y() + extra);
        }
        for (QLabel *label : row)
            label->resize(label->width(), label->height() + extra);
        grown += extra;
    }
    window->setFixedSize(window->width(), window->height() + grown);
}

void makeRed(QLabel *label)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(255, 0, 0));
    label->setPalette(palette);
}

// The copies box takes at most three typed characters; the program itself may
// write longer counts. QLineEdit consults its validator for setText as well, and
// after a text it found invalid it lets every later edit through, so the dialog's
// own changes must be accepted here, not merely survive.
class CopiesValidator : public QValidator
{
public:
    CopiesValidator(std::function<bool(const QString &)> accepts, QObject *parent)
        : QValidator(parent)
        , m_accepts(std::move(accepts))
    {
    }
    State validate(QString &input, int &) const override { return m_accepts(input) ? Acceptable : Invalid; }

private:
    std::function<bool(const QString &)> m_accepts;
};

QFont controlFont(double points)
{
    QFont font = designFont();
    font.setPointSizeF(points * textScale());
    return font;
}

} // namespace

PrintDialog::PrintDialog(const QString &workFolder, Prompts &prompts, const InstalledPrinters &printers,
                         QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint)
    , m_workFolder(workFolder)
    , m_prompts(prompts)
    , m_currentPrinterName(printers.defaultName)
    , m_optionsOf(printers.optionsOf)
{
    setObjectName(QStringLiteral("printDialog"));
    setWindowTitle(Caption);
    setModal(true);
    setUpControls();
    loadPrinters(printers);
}

PrintDialog::~PrintDialog()
{
    // The copies box outlives this object's own members while QDialog's
    // destructor runs, and a focus change then would ask the validator, which
    // reads those members: take the validator away first.
    m_copiesBox->setValidator(nullptr);
}

void PrintDialog::setUpControls()
{
    setFont(controlFont(9));
    setFixedSize(units::twipsToPx(5415 * textScale()), units::twipsToPx(3855 * textScale()));

    m_printerCaption = new QLabel(QStringLiteral("プリンタ名"), this);
    m_printerCaption->setObjectName(QStringLiteral("printerCaption"));
    placeSized(m_printerCaption, 360, 120);

    m_printerList = new QComboBox(this);
    m_printerList->setObjectName(QStringLiteral("printerList"));
    m_printerList->setEditable(false);
    m_printerList->setFont(controlFont(14.25));
    place(m_printerList, 360, 360, 4695, 405);
    m_printerList->setAccessibleName(QStringLiteral("プリンタ名"));
    connect(m_printerList, &QComboBox::activated, this, &PrintDialog::printerChosen);
    connect(m_printerList, &QComboBox::currentIndexChanged, this, &PrintDialog::followChoice);

    // The arrow points at the properties button to its right.
    m_standardPrintingNotice = new QLabel(
        QStringLiteral("フチなし印刷機能・フィットページ印刷機能はOFFにしておいて下さい（標準印刷にする）→"),
        this);
    m_standardPrintingNotice->setObjectName(QStringLiteral("standardPrintingNotice"));
    m_standardPrintingNotice->setWordWrap(true);
    makeRed(m_standardPrintingNotice);
    place(m_standardPrintingNotice, 360, 840, 3450, 420);
    m_standardPrintingNotice->setAccessibleName(
        QStringLiteral("フチなし印刷機能・フィットページ印刷機能はOFFにしておいて下さい（標準印刷にする）"));

    // Said in place of the notice above when there is no printer at all (no
    // print server, or none set up): its arrow would point at properties that
    // cannot open.
    m_noPrinterNotice = new QLabel(NoPrinterText, this);
    m_noPrinterNotice->setObjectName(QStringLiteral("noPrinterNotice"));
    m_noPrinterNotice->setAccessibleName(NoPrinterText);
    m_noPrinterNotice->setWordWrap(true);
    place(m_noPrinterNotice, 360, 840, 4695, 420);
    m_noPrinterNotice->hide();

    m_propertiesButton = new QPushButton(QStringLiteral("プロパティ"), this);
    m_propertiesButton->setObjectName(QStringLiteral("propertiesButton"));
    m_propertiesButton->setAutoDefault(false);
    place(m_propertiesButton, 3840, 840, 1215, 375);
    m_propertiesButton->setAccessibleDescription(
        QStringLiteral("選んだプリンタの設定を変えます。"
                       "フチなし印刷とフィットページ印刷はOFFにして下さい"));
    connect(m_propertiesButton, &QPushButton::clicked, this, &PrintDialog::showProperties);

    m_frameCheck = new QCheckBox(QStringLiteral("ページ枠を印刷する"), this);
    m_frameCheck->setObjectName(QStringLiteral("frameCheck"));
    place(m_frameCheck, 960, 1320, 1935, 255);

    m_allPagesCheck = new QCheckBox(QStringLiteral("すべてのページを印刷する"), this);
    m_allPagesCheck->setObjectName(QStringLiteral("allPagesCheck"));
    m_allPagesCheck->setChecked(true);
    place(m_allPagesCheck, 960, 1680, 2415, 255);

    m_blackAndWhiteCheck = new QCheckBox(QStringLiteral("白黒印刷"), this);
    m_blackAndWhiteCheck->setObjectName(QStringLiteral("blackAndWhiteCheck"));
    place(m_blackAndWhiteCheck, 960, 2040, 1095, 255);

    m_copiesCaption = new QLabel(QStringLiteral("印刷部数"), this);
    m_copiesCaption->setObjectName(QStringLiteral("copiesCaption"));
    placeSized(m_copiesCaption, 960, 2520);

    m_copiesBox = new QLineEdit(this);
    m_copiesBox->setObjectName(QStringLiteral("copiesBox"));
    m_copiesBox->setFont(controlFont(14.25));
    place(m_copiesBox, 1800, 2520, 615, 420);
    m_copiesBox->setAccessibleName(QStringLiteral("印刷部数"));
    m_copiesBox->setAccessibleDescription(QStringLiteral("上下の矢印キーで1部ずつ増減します"));
    m_copiesBox->installEventFilter(this);
    // Validation runs before the change is signalled, so this is the text before it.
    connect(m_copiesBox, &QLineEdit::textChanged, this, [this](const QString &text) { m_copiesText = text; });
    // An edit of the user that makes the text longer than three characters and
    // longer than it was is refused, pasting included; a long count the arrows
    // made can still be shortened.
    m_copiesBox->setValidator(new CopiesValidator(
        [this](const QString &text) {
            return m_settingCopies || text.size() <= MaxTypedCopies || text.size() <= m_copiesText.size();
        },
        m_copiesBox));
    setCopiesText(QStringLiteral("1"));

    const double arrowTops[2] = {2520, 2730};
    const QString arrowTexts[2] = {QStringLiteral("▲"), QStringLiteral("▼")};
    // ▼ takes two away, not one: that is how the dialog has always counted.
    const double arrowSteps[2] = {1, -2};
    for (int i = 0; i < 2; ++i) {
        m_copiesArrows[i] = new QPushButton(arrowTexts[i], this);
        m_copiesArrows[i]->setObjectName(QStringLiteral("copiesArrow%1").arg(i));
        m_copiesArrows[i]->setFont(controlFont(6));
        m_copiesArrows[i]->setAutoDefault(false);
        place(m_copiesArrows[i], 2400, arrowTops[i], 495, 210);
        m_copiesArrows[i]->setAccessibleName(i == 0 ? QStringLiteral("部数を増やす")
                                                    : QStringLiteral("部数を減らす"));
        const double step = arrowSteps[i];
        connect(m_copiesArrows[i], &QPushButton::clicked, this, [this, step] { arrowClicked(step); });
    }

    m_overflowNotice = new QLabel(QStringLiteral("※テキストがはみ出ないように注意して下さい"), this);
    m_overflowNotice->setObjectName(QStringLiteral("overflowNotice"));
    m_overflowNotice->setWordWrap(true);
    makeRed(m_overflowNotice);
    place(m_overflowNotice, 120, 3120, 2295, 375);

    m_startButton = new QPushButton(QStringLiteral("印刷開始"), this);
    m_startButton->setObjectName(QStringLiteral("acceptButton"));
    place(m_startButton, 2640, 3120, 1215, 495);
    connect(m_startButton, &QPushButton::clicked, this, [this] { closePrintDialog(Outcome::Start); });

    m_cancelButton = new QPushButton(QStringLiteral("キャンセル"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    place(m_cancelButton, 3960, 3120, 1215, 495);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { closePrintDialog(Outcome::Cancel); });

    // Enter presses "印刷開始"; Esc cancels through reject().
    m_startButton->setDefault(true);
    m_cancelButton->setAutoDefault(false);

    // The outcome as a caption too, "*" until the first closing.
    m_outcomeLabel = new QLabel(QStringLiteral("*"), this);
    m_outcomeLabel->setObjectName(QStringLiteral("outcomeLabel"));
    placeSized(m_outcomeLabel, 2040, 3240);
    m_outcomeLabel->hide();

    makeRoomForLines(this, {{m_standardPrintingNotice, m_noPrinterNotice}, {m_overflowNotice}});
}

QString PrintDialog::settingsFileName()
{
    return QStringLiteral("pmprt") + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

QString PrintDialog::settingsFilePath() const
{
    return QDir(m_workFolder).filePath(settingsFileName());
}

void PrintDialog::loadPrinters(const InstalledPrinters &printers)
{
    QString wanted = m_currentPrinterName;
    // The first value of the file is the entry; an empty or unreadable file is
    // as good as none. Lines past the fifth are the printers' options.
    QString text;
    if (!m_workFolder.isEmpty() && QFileInfo::exists(settingsFilePath())
        && readTextFile(settingsFilePath(), &text)) {
        if (const std::optional<QString> stored = ValueReader(text).next()) {
            m_rememberedPrinter = *stored;
            wanted = *stored;
        }
        const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        for (qsizetype i = SettingsLines; i < lines.size(); ++i) {
            ValueReader line(lines.at(i));
            const std::optional<QString> printer = line.next();
            const std::optional<QString> keyword = line.next();
            const std::optional<QString> value = line.next();
            if (printer && keyword && value && !keyword->isEmpty() && !value->isEmpty())
                m_printerOptions[*printer].append({keyword->toUtf8(), value->toUtf8()});
        }
    }

    // The PDF file is one more entry, after the printers: printing always has
    // somewhere to go, with no printer installed as well.
    m_installed = printers.names;
    m_installed.append(PdfFileEntry);
    const bool noPrinter = printers.names.isEmpty();
    m_noPrinterNotice->setVisible(noPrinter);
    m_standardPrintingNotice->setVisible(!noPrinter);
    m_propertiesButton->setVisible(!noPrinter);
    // A screen reader on the list, where the focus starts, reads it as well.
    m_printerList->setAccessibleDescription(noPrinter ? NoPrinterText : QString());
    m_printerList->addItems(m_installed);
    // A remembered printer that is gone gives way to the current one. Letter
    // case counts, as in the system's own names.
    if (!m_installed.contains(wanted))
        wanted = m_currentPrinterName;
    // Without a default printer nothing matches: the first entry is offered, so
    // that starting to print always has a place to go to.
    m_printerList->setCurrentIndex(std::max<qsizetype>(0, m_installed.indexOf(wanted)));
    if (m_currentPrinterName.isEmpty())
        m_currentPrinterName = m_printerList->currentText();
    followChoice();
}

void PrintDialog::printerChosen()
{
    // Only a choice of the user is remembered; the preselection rewrites nothing,
    // so a remembered printer that is off for a while is still there next time.
    m_rememberedPrinter = m_printerList->currentText();
    writeSettings();
}

void PrintDialog::writeSettings()
{
    if (m_workFolder.isEmpty())
        return;
    QStringList lines{m_rememberedPrinter, QString(), QString(), QString(), QString()};
    for (const auto &[printer, options] : m_printerOptions) {
        for (const auto &[keyword, value] : options) {
            const QStringList fields{printer, QString::fromUtf8(keyword), QString::fromUtf8(value)};
            // Each value is quoted, so a comma in a printer's name stays in it; a
            // value that quoting or CP932 cannot carry would come back as
            // another, and is not kept.
            bool keepable = true;
            for (const QString &field : fields) {
                bool replaced = false;
                cp932::encode(field, &replaced);
                keepable = keepable && !replaced && !field.contains(u'"') && !field.contains(u'\r')
                    && !field.contains(u'\n');
            }
            if (keepable)
                lines.append(u'"' + fields.join(QStringLiteral("\",\"")) + u'"');
        }
    }
    // A folder that cannot be written keeps nothing, and says nothing.
    writeTextFile(settingsFilePath(), lines);
}

QString PrintDialog::pdfFileEntry()
{
    return PdfFileEntry;
}

void PrintDialog::showProperties()
{
    const QString name = m_printerList->currentText();
    if (name.isEmpty() || name == PdfFileEntry)
        return;
    // The job decides paper, pages and copies; the window is for the printer's
    // own settings, which go with every later job to it.
    PrinterOptionsDialog dialog(name, m_optionsOf(name), m_printerOptions[name], this);
    if (dialog.exec() == QDialog::Accepted) {
        m_printerOptions[name] = dialog.chosen();
        writeSettings();
    }
}

void PrintDialog::followChoice()
{
    const bool printer = m_printerList->currentText() != PdfFileEntry;
    m_copiesBox->setEnabled(printer);
    m_propertiesButton->setEnabled(printer);
    followCopiesBox();
}

void PrintDialog::arrowClicked(double delta)
{
    setCopiesText(copies::afterArrow(m_copiesBox->text(), delta));
    m_copiesBox->setFocus();
}

void PrintDialog::setCopiesText(const QString &text)
{
    // Setting the same text again would lose the caret and the selection.
    if (m_copiesBox->text() == text)
        return;
    m_settingCopies = true;
    m_copiesBox->setText(text);
    m_settingCopies = false;
}

bool PrintDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_copiesBox && event->type() == QEvent::KeyPress) {
        // Before the key acts, the text is rewritten in its whole-number form; the
        // arrow keys count by one. A text left unchanged keeps caret and selection.
        const int key = static_cast<QKeyEvent *>(event)->key();
        const int step = key == Qt::Key_Up ? 1 : key == Qt::Key_Down ? -1 : 0;
        setCopiesText(copies::afterKey(m_copiesBox->text(), step));
        if (step != 0)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

PrintDialog::Outcome PrintDialog::openModal()
{
    followChoice();
    // exec() also returns, without a closing of the dialog's own, when the
    // program's event loops quit under it (the session ending): that is no
    // start, whatever the last opening ended with.
    return exec() == QDialog::Accepted ? Outcome::Start : Outcome::Cancel;
}

PrintOptions PrintDialog::options() const
{
    return PrintOptions{m_allPagesCheck->isChecked(), m_frameCheck->isChecked(),
                        m_blackAndWhiteCheck->isChecked(), copies::toPrint(m_copiesBox->text())};
}

PrintTarget PrintDialog::target() const
{
    PrintTarget target;
    if (m_currentPrinterName == PdfFileEntry)
        return target;
    target.printer = m_currentPrinterName;
    if (const auto chosen = m_printerOptions.find(m_currentPrinterName); chosen != m_printerOptions.end())
        target.printerOptions = chosen->second;
    return target;
}

void PrintDialog::closePrintDialog(Outcome outcome)
{
    m_outcome = outcome;
    m_outcomeLabel->setText(outcome == Outcome::Start ? QStringLiteral("0") : QStringLiteral("1"));
    setCopiesText(copies::atClose(m_copiesBox->text()));
    // Also on a cancel: the printer selected is the current one from now on.
    const QString selected = m_printerList->currentText();
    if (selected != m_currentPrinterName && m_installed.contains(selected))
        m_currentPrinterName = selected;
    QDialog::done(outcome == Outcome::Start ? QDialog::Accepted : QDialog::Rejected);
}

void PrintDialog::reject()
{
    closePrintDialog(Outcome::Cancel);
}

void PrintDialog::closeEvent(QCloseEvent *event)
{
    // The close box cancels; the dialog is only hidden, never destroyed.
    event->ignore();
    if (isVisible())
        closePrintDialog(Outcome::Cancel);
}

void PrintDialog::followCopiesBox()
{
    for (QPushButton *arrow : m_copiesArrows)
        arrow->setEnabled(m_copiesBox->isEnabled());
}

void PrintDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    followCopiesBox();
}

void PrintDialog::showEvent(QShowEvent *event)
{
    followCopiesBox();
    if (!m_centred) {
        // Centred on the screen, not over the main window.
        if (const QScreen *s = screen()) {
            move(s->availableGeometry().center() - rect().center());
            m_centred = true;
        }
    }
    QDialog::showEvent(event);
}

} // namespace rumika
