#pragma once

#include "print/installedprinters.h"
#include "print/printoptions.h"

#include <QDialog>
#include <array>
#include <map>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;

namespace rumika {

class Prompts;

// The print dialog: the printer, the number of copies and three options.
//
//   プリンタ名
//   [ComboPrt                                   v]
//   フチなし印刷機能・…→ (red)          [プロパティ]
//         [ ] ページ枠を印刷する
//         [x] すべてのページを印刷する
//         [ ] 白黒印刷
//         印刷部数 [TextPrt][▲]
//                          [▼]
//   ※テキストが… (red)       [印刷開始] [キャンセル]
//
// Created once, at the first use, and afterwards only hidden, so the printer list
// is built once per run and the user's last entries stay for the next printing.
// The chosen printer is remembered between runs in the printer-choice file in the
// work folder. The dialog prints nothing itself: the print job reads options(),
// and the current printer, which closing the dialog sets to the selected one, on
// a cancel as well.
class FormPrt : public QDialog
{
    Q_OBJECT
public:
    // Builds the printer list and preselects the remembered printer, else the
    // system's default; with no printer installed it says so (critical, "印刷")
    // and the list stays empty.
    FormPrt(const QString &workFolder, Prompts &prompts,
            const InstalledPrinters &printers = InstalledPrinters::fromSystem(),
            QWidget *parent = nullptr);
    ~FormPrt() override;

    // "pmprt" + the base name of the program file: "pmprtrumika" for the program.
    static QString settingsFileName();
    QString settingsFilePath() const;

    // Enables the copies box, shows the dialog modally and returns the result.
    QString openModal();
    // The dialog's result: "0" start, "1" cancel, "*" before the first closing.
    QString result() const;
    PrintOptions options() const;

    // The program's current printer: the system's default at first, afterwards the
    // one selected when the dialog last closed.
    QString currentPrinterName() const { return m_currentPrinterName; }
    // The current printer, carrying what the user set in its properties; null when
    // no printer of that name is installed.
    QPrinter *currentPrinter();

    // Ends the dialog with the result (0 start, 1 cancel): the copies text becomes
    // a count of at least 1 and the selected printer the current one, then the
    // dialog hides.
    void closePrintDialog(int result);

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
    void showProperties();
    void arrowClicked(double delta);
    void setCopiesText(const QString &text);
    void followCopiesBox();
    QPrinter *printerNamed(const QString &name);

    QString m_workFolder;
    Prompts &m_prompts;
    QStringList m_installed;
    QString m_currentPrinterName;
    // Printers whose properties were opened keep their settings for the run.
    std::map<QString, std::unique_ptr<QPrinter>> m_printers;
    // The copies text before the change being validated: typing is refused beyond
    // three characters, while the program itself may write longer counts.
    QString m_copiesText;
    bool m_settingCopies = false;
    bool m_centred = false;

    std::array<QLabel *, 2> m_labelPrt{};
    QComboBox *m_comboPrt = nullptr;
    QLabel *m_labelF = nullptr;
    QPushButton *m_command2 = nullptr;
    QCheckBox *m_checkWaku = nullptr;
    QCheckBox *m_checkPage = nullptr;
    QCheckBox *m_checkBW = nullptr;
    QLineEdit *m_textPrt = nullptr;
    std::array<QPushButton *, 2> m_commandC{};
    QLabel *m_label1 = nullptr;
    std::array<QPushButton *, 2> m_commandPrt{};
    QLabel *m_labelBool = nullptr;
};

} // namespace rumika
