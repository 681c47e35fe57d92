#pragma once

#include "print/installedprinters.h"
#include "print/printdelivery.h"
#include "print/printoptions.h"

#include <QDialog>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace rumika {

class Prompts;

// The print dialog: the printer, the number of copies and three options.
//
//   プリンタ名
//   [printer list (printerList)                 v]
//   フチなし印刷機能・…→ (red)          [プロパティ]
//         [ ] ページ枠を印刷する
//         [x] すべてのページを印刷する
//         [ ] 白黒印刷
//         印刷部数 [copies (copiesBox)][▲]
//                                   [▼]
//   ※テキストが… (red)       [印刷開始] [キャンセル]
//
// Created once, at the first use, and afterwards only hidden, so the printer list
// is built once per run and the user's last entries stay for the next printing.
// The list ends with "PDFファイルに保存", there also when no printer is
// installed: printing then writes a PDF file, and the dialog says so where the
// notice about the printer's properties stands. The choice is remembered between
// runs in the printer-choice file in the work folder. The dialog prints nothing
// itself: the print job reads options() and target(), which closing the dialog
// sets to the selected entry, on a cancel as well.
//
// The printer-choice file holds five CP932 lines, the remembered entry first
// (all that programs before reading options read), then one line a printer
// option chosen in the properties: "printer","keyword","value". The options
// come back at the next start, each for its printer, also for one not
// installed for a while.
class PrintDialog : public QDialog
{
    Q_OBJECT
public:
    // How the dialog was closed: "印刷開始" (or Enter), or a cancel (the button,
    // Esc or the close box).
    enum class Outcome { Start, Cancel };
    Q_ENUM(Outcome)

    // Builds the printer list and preselects the remembered entry, else the
    // system's default printer, else the first entry.
    PrintDialog(const QString &workFolder, Prompts &prompts,
                const InstalledPrinters &printers = InstalledPrinters::fromSystem(),
                QWidget *parent = nullptr);
    ~PrintDialog() override;

    // "pmprt" + the base name of the program file: "pmprtrumika" for the program.
    static QString settingsFileName();
    QString settingsFilePath() const;

    // The last entry of the printer list.
    static QString pdfFileEntry();

    // Shows the dialog modally and returns how it closed.
    Outcome openModal();
    // How the dialog last closed; nothing before the first closing. The hidden
    // label "outcomeLabel" shows the same as "0" (start), "1" (cancel) or "*".
    std::optional<Outcome> outcome() const { return m_outcome; }
    PrintOptions options() const;

    // The program's current entry of the list: the system's default printer at
    // first, afterwards the one selected when the dialog last closed.
    QString currentPrinterName() const { return m_currentPrinterName; }
    // Where printing goes: the current printer with the options chosen in its
    // properties, or a PDF file (whose path the window asks for).
    PrintTarget target() const;

    // Ends the dialog with the outcome: the copies text becomes a count of at
    // least 1 and the selected printer the current one, then the dialog hides.
    void closePrintDialog(Outcome outcome);

public Q_SLOTS:
    // Esc, like the close box, is a cancel that still runs the closing.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setUpControls();
    void loadPrinters(const InstalledPrinters &printers);
    void printerChosen();
    // Writes the remembered entry and every printer's options, whole.
    void writeSettings();
    void showProperties();
    // The copies box and the properties button apply to printers only.
    void followChoice();
    void arrowClicked(double delta);
    void setCopiesText(const QString &text);
    void followCopiesBox();

    QString m_workFolder;
    Prompts &m_prompts;
    QStringList m_installed;
    QString m_currentPrinterName;
    // The entry the choice file remembers, as it is there (a printer switched
    // off for a while included).
    QString m_rememberedPrinter;
    // What the user chose in each printer's properties, kept between runs.
    std::map<QString, QueueOptions> m_printerOptions;
    std::function<QList<QueueOption>(const QString &printer)> m_optionsOf;
    // The copies text before the change being validated: typing is refused beyond
    // three characters, while the program itself may write longer counts.
    QString m_copiesText;
    bool m_settingCopies = false;
    bool m_centred = false;
    std::optional<Outcome> m_outcome;

    QLabel *m_printerCaption = nullptr;
    QComboBox *m_printerList = nullptr;
    QLabel *m_standardPrintingNotice = nullptr;
    QLabel *m_noPrinterNotice = nullptr;
    QPushButton *m_propertiesButton = nullptr;
    QCheckBox *m_frameCheck = nullptr;
    QCheckBox *m_allPagesCheck = nullptr;
    QCheckBox *m_blackAndWhiteCheck = nullptr;
    QLabel *m_copiesCaption = nullptr;
    QLineEdit *m_copiesBox = nullptr;
    std::array<QPushButton *, 2> m_copiesArrows{}; // ▲, ▼
    QLabel *m_overflowNotice = nullptr;
    QPushButton *m_startButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QLabel *m_outcomeLabel = nullptr;
};

} // namespace rumika
