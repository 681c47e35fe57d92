#include "app/printdialog.h"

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
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QValidator>
#include <algorithm>
#include <functional>

namespace rumika {

namespace {

const QString Caption = QStringLiteral("印刷");
const QString NoPrinterMessage =
    QStringLiteral("プリンタが接続されていないか、プリンタドライバがインストールされていません");
const QString ControlFont = QStringLiteral("ＭＳ Ｐゴシック");
// Only typing is limited; the arrows may count past 999.
constexpr int MaxTypedCopies = 3;

void place(QWidget *widget, double left, double top, double width, double height)
{
    widget->setGeometry(units::twipsToPx(left, top, width, height));
}

// A label sized to its text, at a place in twips.
void placeSized(QLabel *label, double left, double top)
{
    label->adjustSize();
    label->move(units::twipsToPx(left), units::twipsToPx(top));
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
    State validate(QString &input, int &) const override
    {
        return m_accepts(input) ? Acceptable : Invalid;
    }

private:
    std::function<bool(const QString &)> m_accepts;
};

QFont controlFont(double points)
{
    QFont font(ControlFont);
    font.setPointSizeF(points);
    return font;
}

} // namespace

FormPrt::FormPrt(const QString &workFolder, Prompts &prompts, const InstalledPrinters &printers,
                 QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_workFolder(workFolder)
    , m_prompts(prompts)
    , m_currentPrinterName(printers.defaultName)
{
    setObjectName(QStringLiteral("FormPrt"));
    setWindowTitle(Caption);
    setModal(true);
    setUpControls();
    loadPrinters(printers);
}

FormPrt::~FormPrt()
{
    // The copies box outlives this object's own members while QDialog's
    // destructor runs, and a focus change then would ask the validator, which
    // reads those members: take the validator away first.
    m_textPrt->setValidator(nullptr);
}

void FormPrt::setUpControls()
{
    setFont(controlFont(9));
    setFixedSize(units::twipsToPx(5415), units::twipsToPx(3855));

    m_labelPrt[0] = new QLabel(QStringLiteral("プリンタ名"), this);
    m_labelPrt[0]->setObjectName(QStringLiteral("LabelPrt0"));
    placeSized(m_labelPrt[0], 360, 120);

    m_comboPrt = new QComboBox(this);
    m_comboPrt->setObjectName(QStringLiteral("ComboPrt"));
    m_comboPrt->setEditable(false);
    m_comboPrt->setFont(controlFont(14.25));
    place(m_comboPrt, 360, 360, 4695, 405);
    connect(m_comboPrt, &QComboBox::activated, this, &FormPrt::printerChosen);

    // The arrow points at the properties button to its right.
    m_labelF = new QLabel(QStringLiteral("フチなし印刷機能・フィットページ印刷機能はOFFにしておいて下さい（標準印刷にする）→"), this);
    m_labelF->setObjectName(QStringLiteral("LabelF1"));
    m_labelF->setWordWrap(true);
    makeRed(m_labelF);
    place(m_labelF, 360, 840, 3450, 420);

    m_command2 = new QPushButton(QStringLiteral("プロパティ"), this);
    m_command2->setObjectName(QStringLiteral("Command2"));
    m_command2->setAutoDefault(false);
    place(m_command2, 3840, 840, 1215, 375);
    connect(m_command2, &QPushButton::clicked, this, &FormPrt::showProperties);

    m_checkWaku = new QCheckBox(QStringLiteral("ページ枠を印刷する"), this);
    m_checkWaku->setObjectName(QStringLiteral("CheckWaku"));
    place(m_checkWaku, 960, 1320, 1935, 255);

    m_checkPage = new QCheckBox(QStringLiteral("すべてのページを印刷する"), this);
    m_checkPage->setObjectName(QStringLiteral("CheckPage"));
    m_checkPage->setChecked(true);
    place(m_checkPage, 960, 1680, 2415, 255);

    m_checkBW = new QCheckBox(QStringLiteral("白黒印刷"), this);
    m_checkBW->setObjectName(QStringLiteral("CheckBW"));
    place(m_checkBW, 960, 2040, 1095, 255);

    m_labelPrt[1] = new QLabel(QStringLiteral("印刷部数"), this);
    m_labelPrt[1]->setObjectName(QStringLiteral("LabelPrt1"));
    placeSized(m_labelPrt[1], 960, 2520);

    m_textPrt = new QLineEdit(this);
    m_textPrt->setObjectName(QStringLiteral("TextPrt"));
    m_textPrt->setFont(controlFont(14.25));
    place(m_textPrt, 1800, 2520, 615, 420);
    m_textPrt->installEventFilter(this);
    // Validation runs before the change is signalled, so this is the text before it.
    connect(m_textPrt, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_copiesText = text; });
    // An edit of the user that makes the text longer than three characters and
    // longer than it was is refused, pasting included; a long count the arrows
    // made can still be shortened.
    m_textPrt->setValidator(new CopiesValidator(
        [this](const QString &text) {
            return m_settingCopies || text.size() <= MaxTypedCopies
                || text.size() <= m_copiesText.size();
        },
        m_textPrt));
    setCopiesText(QStringLiteral("1"));

    const double arrowTops[2] = {2520, 2730};
    const QString arrowTexts[2] = {QStringLiteral("▲"), QStringLiteral("▼")};
    // ▼ takes two away, not one: that is how the dialog has always counted.
    const double arrowSteps[2] = {1, -2};
    for (int i = 0; i < 2; ++i) {
        m_commandC[i] = new QPushButton(arrowTexts[i], this);
        m_commandC[i]->setObjectName(QStringLiteral("CommandC%1").arg(i));
        m_commandC[i]->setFont(controlFont(6));
        m_commandC[i]->setAutoDefault(false);
        place(m_commandC[i], 2400, arrowTops[i], 495, 210);
        const double step = arrowSteps[i];
        connect(m_commandC[i], &QPushButton::clicked, this, [this, step] { arrowClicked(step); });
    }

    m_label1 = new QLabel(QStringLiteral("※テキストがはみ出ないように注意して下さい"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setWordWrap(true);
    makeRed(m_label1);
    place(m_label1, 120, 3120, 2295, 375);

    const double buttonLefts[2] = {2640, 3960};
    const QString buttonTexts[2] = {QStringLiteral("印刷開始"), QStringLiteral("キャンセル")};
    for (int i = 0; i < 2; ++i) {
        m_commandPrt[i] = new QPushButton(buttonTexts[i], this);
        m_commandPrt[i]->setObjectName(QStringLiteral("CommandPrt%1").arg(i));
        place(m_commandPrt[i], buttonLefts[i], 3120, 1215, 495);
        connect(m_commandPrt[i], &QPushButton::clicked, this, [this, i] { closePrintDialog(i); });
    }
    // Enter presses "印刷開始"; Esc cancels through reject().
    m_commandPrt[0]->setDefault(true);
    m_commandPrt[1]->setAutoDefault(false);

    m_labelBool = new QLabel(QStringLiteral("*"), this);
    m_labelBool->setObjectName(QStringLiteral("LabelBool"));
    placeSized(m_labelBool, 2040, 3240);
    m_labelBool->hide();
}

QString FormPrt::settingsFileName()
{
    return QStringLiteral("pmprt")
        + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

QString FormPrt::settingsFilePath() const
{
    return QDir(m_workFolder).filePath(settingsFileName());
}

void FormPrt::loadPrinters(const InstalledPrinters &printers)
{
    QString wanted = m_currentPrinterName;
    // Only the first value of the file counts; an empty or unreadable file is as
    // good as none.
    QString text;
    if (!m_workFolder.isEmpty() && QFileInfo::exists(settingsFilePath())
        && readTextFile(settingsFilePath(), &text)) {
        if (const std::optional<QString> stored = ValueReader(text).next())
            wanted = *stored;
    }

    m_installed = printers.names;
    m_comboPrt->addItems(m_installed);
    // A remembered printer that is gone gives way to the current one. Letter
    // case counts, as in the system's own names.
    if (!m_installed.contains(wanted))
        wanted = m_currentPrinterName;

    if (m_installed.isEmpty()) {
        m_prompts.ask(Prompt{NoPrinterMessage, PromptIcon::Critical, PromptButtons::Ok,
                             PromptAnswer::Ok, Caption});
        return;
    }
    // Without a default printer nothing matches: the first printer is offered, so
    // that starting to print always has a printer to go to.
    m_comboPrt->setCurrentIndex(std::max<qsizetype>(0, m_installed.indexOf(wanted)));
}

void FormPrt::printerChosen()
{
    // Only a choice of the user is remembered; the preselection rewrites nothing,
    // so a remembered printer that is off for a while is still there next time.
    // A folder that cannot be written keeps nothing, and says nothing.
    if (m_workFolder.isEmpty())
        return;
    writeTextFile(settingsFilePath(),
                  {m_comboPrt->currentText(), QString(), QString(), QString(), QString()});
}

void FormPrt::showProperties()
{
    const QString name = m_comboPrt->currentText();
    if (name.isEmpty())
        return;
    QPrinter *printer = printerNamed(name);
    QPrintDialog dialog(printer, this);
    dialog.setWindowTitle(name);
    // The job decides paper, pages and copies; the sheet is for the printer's own settings.
    dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize);
    dialog.exec();
    // The sheet belongs to this printer even if the user picked another one in it.
    printer->setPrinterName(name);
}

void FormPrt::arrowClicked(double delta)
{
    setCopiesText(copies::afterArrow(m_textPrt->text(), delta));
    m_textPrt->setFocus();
}

void FormPrt::setCopiesText(const QString &text)
{
    // Setting the same text again would lose the caret and the selection.
    if (m_textPrt->text() == text)
        return;
    m_settingCopies = true;
    m_textPrt->setText(text);
    m_settingCopies = false;
}

bool FormPrt::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_textPrt && event->type() == QEvent::KeyPress) {
        // Before the key acts, the text is rewritten in its whole-number form; the
        // arrow keys count by one. A text left unchanged keeps caret and selection.
        const int key = static_cast<QKeyEvent *>(event)->key();
        const int step = key == Qt::Key_Up ? 1 : key == Qt::Key_Down ? -1 : 0;
        setCopiesText(copies::afterKey(m_textPrt->text(), step));
        if (step != 0)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

QString FormPrt::openModal()
{
    m_textPrt->setEnabled(true);
    exec();
    return result();
}

QString FormPrt::result() const { return m_labelBool->text(); }

PrintOptions FormPrt::options() const
{
    return PrintOptions{m_checkPage->isChecked(), m_checkWaku->isChecked(),
                        m_checkBW->isChecked(), m_textPrt->text()};
}

QPrinter *FormPrt::currentPrinter()
{
    if (m_currentPrinterName.isEmpty() || !m_installed.contains(m_currentPrinterName))
        return nullptr;
    return printerNamed(m_currentPrinterName);
}

QPrinter *FormPrt::printerNamed(const QString &name)
{
    std::unique_ptr<QPrinter> &printer = m_printers[name];
    if (!printer) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setPrinterName(name);
    }
    return printer.get();
}

void FormPrt::closePrintDialog(int result)
{
    m_labelBool->setText(QString::number(result));
    setCopiesText(copies::atClose(m_textPrt->text()));
    // Also on a cancel: the printer selected is the current one from now on.
    const QString selected = m_comboPrt->currentText();
    if (selected != m_currentPrinterName && m_installed.contains(selected))
        m_currentPrinterName = selected;
    QDialog::done(result == 0 ? QDialog::Accepted : QDialog::Rejected);
}

void FormPrt::reject() { closePrintDialog(1); }

void FormPrt::closeEvent(QCloseEvent *event)
{
    // The close box cancels; the dialog is only hidden, never destroyed.
    event->ignore();
    if (isVisible())
        closePrintDialog(1);
}

void FormPrt::followCopiesBox()
{
    for (QPushButton *arrow : m_commandC)
        arrow->setEnabled(m_textPrt->isEnabled());
}

void FormPrt::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    followCopiesBox();
}

void FormPrt::showEvent(QShowEvent *event)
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
