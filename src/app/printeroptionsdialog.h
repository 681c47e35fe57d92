#pragma once

#include "print/printqueue.h"

#include <QDialog>
#include <QList>

class QComboBox;

namespace rumika {

// The printer's own options (paper source, quality, colour, two-sided...), as
// its driver offers them: one list per option, "OK" and "キャンセル". It prints
// nothing; what is chosen goes with the next jobs to that printer.
class PrinterOptionsDialog : public QDialog
{
    Q_OBJECT
public:
    // `chosen` holds the values chosen before; every other option shows the
    // driver's default.
    PrinterOptionsDialog(const QString &printer, const QList<QueueOption> &options,
                         const QueueOptions &chosen, QWidget *parent = nullptr);

    // The options whose value differs from the driver's default.
    QueueOptions chosen() const;

private:
    QList<QueueOption> m_options;
    QList<QComboBox *> m_lists;
};

} // namespace rumika
