/*
 * Builds a modal form with one list per driver option for one printer, and reports back only the
 * options set away from their defaults. The constructor adds one combo box per QueueOption in the
 * same order as m_options, and chosen() pairs each list with its option by that shared index.
 */
#include "app/printeroptionsdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace rumika {

PrinterOptionsDialog::PrinterOptionsDialog(const QString &printer, const QList<QueueOption> &options,
                                           const QueueOptions &chosen, QWidget *parent)
    : QDialog(parent)
    , m_options(options)
{
    setObjectName(QStringLiteral("printerOptions"));
    setWindowTitle(QStringLiteral("プロパティ - %1").arg(printer));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    // With no options, this message stands above an empty form, and OK and キャンセル are still
    // offered.
    if (options.isEmpty()) {
        layout->addWidget(new QLabel(
            QStringLiteral("プリンター「%1」には、ここで選べる設定がありません。").arg(printer), this));
    }
    auto *form = new QFormLayout;
    layout->addLayout(form);
    for (const QueueOption &option : options) {
        auto *list = new QComboBox(this);
        list->setObjectName(QString::fromLatin1(option.keyword));
        QByteArray current = option.defaultChoice;
        // A keyword listed more than once in `chosen` takes its last value; a keyword not listed
        // keeps the driver's default.
        for (const auto &[name, value] : chosen) {
            if (name == option.keyword)
                current = value;
        }
        for (const auto &[value, text] : option.choices) {
            list->addItem(text, value);
            // Each choice's value rides along as item data; if no value matches `current`, the
            // first item added stays selected.
            if (value == current)
                list->setCurrentIndex(list->count() - 1);
        }
        form->addRow(option.text, list);
        m_lists.append(list);
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QueueOptions PrinterOptionsDialog::chosen() const
{
    QueueOptions chosen;
    for (qsizetype i = 0; i < m_lists.size(); ++i) {
        const QByteArray value = m_lists.at(i)->currentData().toByteArray();
        // Only departures from the default are returned, so picking the default again drops that
        // option and an empty result means all defaults.
        if (value != m_options.at(i).defaultChoice)
            chosen.append({m_options.at(i).keyword, value});
    }
    return chosen;
}

} // namespace rumika
