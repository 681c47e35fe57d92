#pragma once

#include <QDialog>
#include <QString>
#include <optional>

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
    // How the dialog was closed: "作成", or a cancel (the cancel button, Esc or
    // the close box).
    enum class Outcome { Create, Cancel };
    Q_ENUM(Outcome)

    explicit ExportDialog(QWidget *parent = nullptr);

    // Shows the dialog modally, centred on the screen, until the user creates or
    // cancels, and returns which.
    Outcome ask();

    QString title() const;
    QString fileName() const;
    // How the dialog last closed; nothing before the first use.
    std::optional<Outcome> outcome() const { return m_outcome; }

    // Esc: the same as the cancel button.
    void reject() override;

protected:
    // The close box does not close the dialog; it acts as the cancel button.
    void closeEvent(QCloseEvent *event) override;

private:
    void choose(Outcome outcome);

    QLineEdit *m_title;
    QLineEdit *m_fileName;
    std::optional<Outcome> m_outcome;
};

} // namespace rumika
