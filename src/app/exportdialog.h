#pragma once

#include <QDialog>
#include <QString>

class QCloseEvent;
class QLineEdit;

namespace rumika {

// The small modal dialog that asks for the whole title and the file name of an
// HTML export. It checks nothing: the texts go to the export as typed. It is
// made once and afterwards only hidden, so both texts are offered again at the
// next export.
//
//   +-- htm作成 ------------------------------+
//   |  全体タイトル [________________]        |
//   |  ファイル名   [_____________] .htm      |
//   |               ※半角英数で… (red)        |
//   |                       [作　　成][キャンセル] |
//   +-----------------------------------------+
class ExportDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ExportDialog(QWidget *parent = nullptr);

    // Shows the dialog modally, centred on the screen, until the user creates or
    // cancels. True unless the result is "1" (cancel).
    bool ask();

    QString title() const;
    QString fileName() const;
    // "0" after create, "1" after cancel (the cancel button, Esc or the close
    // box), "*" before the first use.
    QString resultText() const { return m_result; }

    // Esc: the same as the cancel button.
    void reject() override;

protected:
    // The close box does not close the dialog; it acts as the cancel button.
    void closeEvent(QCloseEvent *event) override;

private:
    void choose(int button);

    QLineEdit *m_title;
    QLineEdit *m_fileName;
    QString m_result = QStringLiteral("*");
};

} // namespace rumika
