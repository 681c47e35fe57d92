/*
 * Turns the reports of saving, opening, exporting and printing into the window's messages and
 * questions. Each message or question goes to a Prompts object as one Prompt with its text, icon,
 * buttons, default answer and title. Most functions switch on a report's outcome and show at most
 * one message for each case. tellLoad, tellExport and tellPrint can show several messages in a
 * fixed order, and each ask returns before the next one starts. Slot lists become place names
 * through placeNames, the question functions turn the answer into a bool, a PngPictures choice or
 * a path, and no state is kept between calls.
 */
#include "app/reportmessages.h"

#include "album/album.h"
#include "album/albumstore.h"
#include "platform/prompts.h"
#include "platform/files.h"
#include "print/printjob.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace rumika {

namespace {

// Titles shared by the save and open messages; the export and print messages take their caption
// from the caller instead.
const QString SaveTitle = QStringLiteral("保存");
const QString OpenTitle = QStringLiteral("開く");
// The export's messages break their lines as the page file does.
const QString LineBreak = QStringLiteral("\r\n");

// Shows a message with only an OK button, whose default is OK; the answer is dropped because an OK
// box offers no choice.
void tell(Prompts &prompts, const QString &text, PromptIcon icon, const QString &title)
{
    prompts.ask({text, icon, PromptButtons::Ok, PromptAnswer::Ok, title});
}

// Joins the place names of the slots with the Japanese comma, in the order given, keeping
// duplicates; an empty list gives an empty string. For example, slots 3 and 5 give
// slotPlaceName(3), then "、", then slotPlaceName(5).
QString placeNames(const QList<int> &slotNumbers)
{
    QStringList places;
    for (int slot : slotNumbers)
        places.append(slotPlaceName(slot));
    return places.join(QStringLiteral("、"));
}

} // namespace

// Yes is the default answer, so a Prompts that answers with the default without showing anything
// counts as agreeing to overwrite.
bool askOverwrite(Prompts &prompts, const QString &name)
{
    return prompts.ask({name + QStringLiteral(" は既に存在します。上書き保存しますか？"), PromptIcon::Warning,
                        PromptButtons::YesNo, PromptAnswer::Yes, SaveTitle})
        == PromptAnswer::Yes;
}

void tellRemoveFailed(Prompts &prompts, const QString &name)
{
    tell(prompts,
         QStringLiteral("アルバム「%1」を削除できませんでした。\n"
                        "保存先のフォルダの書き込みの権限とディスクの状態を確かめて下さい。")
             .arg(name),
         PromptIcon::Warning, QStringLiteral("削除"));
}

// Only a failure, or a save that had to replace characters, is told; a plain successful save shows
// nothing.
void tellSave(Prompts &prompts, const SaveReport &report)
{
    switch (report.outcome) {
    case SaveReport::Outcome::Failed:
        tell(prompts,
             QStringLiteral("アルバム「%1」を保存できませんでした。\n"
                            "保存先のフォルダの空き容量と書き込みの権限を確かめて下さい。")
                 .arg(report.name),
             PromptIcon::Warning, SaveTitle);
        break;
    case SaveReport::Outcome::Saved:
        if (report.charactersReplaced) {
            tell(prompts,
                 QStringLiteral("アルバム「%1」を保存しました。\n"
                                "保存できない文字は「?」に置き換えました。")
                     .arg(report.name),
                 PromptIcon::Information, SaveTitle);
        }
        break;
    }
}

// A loaded album can bring two messages in this order: first that it was only partly read, then
// which pictures cannot be shown.
void tellLoad(Prompts &prompts, const LoadReport &report)
{
    switch (report.outcome) {
    case LoadReport::Outcome::NotFound:
        tell(prompts, QStringLiteral("ファイルがありません"), PromptIcon::Warning, OpenTitle);
        break;
    case LoadReport::Outcome::Loaded:
        if (report.damaged) {
            tell(prompts,
                 QStringLiteral("アルバム「%1」の一部を読み込めませんでした。\n"
                                "読み込めたところまでを開きました。")
                     .arg(report.name),
                 PromptIcon::Warning, OpenTitle);
        }
        if (!report.unreadableSlots.isEmpty())
            tellPicturesFailed(prompts, report.name, report.unreadableSlots);
        break;
    }
}

// The slots are named through placeNames, so the list reads as places in the album rather than
// bare numbers.
void tellPicturesFailed(Prompts &prompts, const QString &name, const QList<int> &slotNumbers)
{
    tell(prompts,
         QStringLiteral("アルバム「%1」の次の写真は表示できません（形式が読めないか、ファイルが"
                        "壊れています）。\n%2\n\n"
                        "写真のファイルはアルバムにそのまま残り、保存しても消えません。")
             .arg(name, placeNames(slotNumbers)),
         PromptIcon::Warning, OpenTitle);
}

// Yes is the default and keeps PNG files as they are; any other answer gives Convert.
PngPictures askPngPictures(Prompts &prompts, const QString &caption)
{
    const PromptAnswer answer =
        prompts.ask({QStringLiteral("このdevaにはpng形式のファイルが含まれています") + LineBreak
                         + QStringLiteral("png形式のままでhtmに組み込みますか？"),
                     PromptIcon::None, PromptButtons::YesNo, PromptAnswer::Yes, caption});
    return answer == PromptAnswer::Yes ? PngPictures::Keep : PngPictures::Convert;
}

// A refusal or failure before the page exists ends with one message. Once the page is written
// (PicturesNotWritten or Exported), up to three messages follow in order: the missing pictures,
// the replaced characters, and then either the unwritten picture files or the success message.
void tellExport(Prompts &prompts, const QString &caption, const ExportReport &report)
{
    // Shared by both name refusals; the doubled backslash is a C++ escape, so the user sees a
    // single backslash.
    const QString nameHint =
        QStringLiteral("「\\」「/」や制御文字を含まない名前を入力して下さい（「.」「..」も使えません）。");
    switch (report.outcome) {
    case ExportReport::Outcome::TitleRefused:
        tell(prompts, QStringLiteral("この全体タイトルはフォルダ名に使えません。") + LineBreak + nameHint,
             PromptIcon::Warning, caption);
        return;
    case ExportReport::Outcome::FileNameRefused:
        tell(prompts, QStringLiteral("このファイル名は使えません。") + LineBreak + nameHint,
             PromptIcon::Warning, caption);
        return;
    case ExportReport::Outcome::FileInTheWay:
        // Unlike the other failures, this one names the export title rather than a path, because
        // the clash is with a file of that name on the desktop.
        tell(prompts,
             QStringLiteral("デスクトップに「") + report.title
                 + QStringLiteral("」という名前のファイルがあるため、フォルダを作成できません。"),
             PromptIcon::Warning, caption);
        return;
    case ExportReport::Outcome::FolderNotMade:
        tell(prompts, QStringLiteral("フォルダを作成できませんでした。") + LineBreak + report.path,
             PromptIcon::Warning, caption);
        return;
    case ExportReport::Outcome::PicturesFolderNotMade:
        tell(prompts,
             QStringLiteral("画像を入れるフォルダを作成できませんでした。") + LineBreak + report.path,
             PromptIcon::Warning, caption);
        return;
    case ExportReport::Outcome::Stopped:
        // The program is quitting: nobody is there to read about it.
        return;
    // Shown with the Critical icon, and it ends the report: without the page, there is nothing
    // more to tell.
    case ExportReport::Outcome::PageNotWritten:
        tell(prompts, QStringLiteral("htmファイルを作成できませんでした。") + LineBreak + report.path,
             PromptIcon::Critical, caption);
        return;
    case ExportReport::Outcome::PicturesNotWritten:
    case ExportReport::Outcome::Exported:
        break;
    }

    // The page was written.
    if (!report.slotsWithoutPicture.isEmpty()) {
        tell(prompts,
             QStringLiteral("次の画像は読み込めなかったため、画像なしでhtmファイルを作成しました。")
                 + LineBreak + placeNames(report.slotsWithoutPicture),
             PromptIcon::Warning, caption);
    }
    if (report.charactersReplaced) {
        tell(prompts, QStringLiteral("htmファイルに書けない文字があったため、「?」に置き換えました。"),
             PromptIcon::Information, caption);
    }
    // A partial export stops here, so the desktop success message is never shown when some picture
    // file was not written.
    if (report.outcome == ExportReport::Outcome::PicturesNotWritten) {
        tell(prompts,
             QStringLiteral("次の画像ファイルを書き込めませんでした。") + LineBreak
                 + report.picturesNotWritten.join(LineBreak),
             PromptIcon::Critical, caption);
        return;
    }
    // Reached only for Exported.
    tell(prompts,
         QStringLiteral("デスクトップに ") + report.title
             + QStringLiteral(" フォルダを作成し、htmファイルを作成しました"),
         PromptIcon::None, caption);
}

// Loops until the user cancels, gives a name ending in .pdf in any letter case, or agrees to
// replace an existing file named with the added extension. Refusing to replace offers the dialog
// again with that name.
QString askPdfFileName(Prompts &prompts, const QString &albumName)
{
    const QString title = QStringLiteral("PDFファイルに保存");
    const QString extension = QStringLiteral(".pdf");
    // An album name that isPlainFileName rejects is not offered as a file name; a fixed generic
    // name is offered instead.
    const QString name = isPlainFileName(albumName) ? albumName : QStringLiteral("アルバム");
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The file dialog opens a folder that is not there in the program's current
    // folder, wherever that is: the home folder is the user's own.
    if (!QFileInfo(folder).isDir())
        folder = QDir::homePath();
    QString suggested = QDir(folder).filePath(name + extension);
    for (;;) {
        QString path = prompts.saveFileName(title, suggested, QStringLiteral("PDFファイル (*.pdf)"));
        // An empty path means cancel and is returned as it is; a path already ending in .pdf needs
        // no question here.
        if (path.isEmpty() || path.endsWith(extension, Qt::CaseInsensitive))
            return path;
        // A name typed without the extension gets it (a dotted name such as
        // "2024.08.15" too). The dialog asked only about the name as typed, so
        // a file of the name with it is asked about here.
        path += extension;
        // No is the default here, so a prompt answered by its default keeps the existing file and
        // goes round the loop again.
        if (!QFileInfo::exists(path)
            || prompts.ask({QStringLiteral("「%1」は既に存在します。置き換えますか？").arg(path),
                            PromptIcon::Warning, PromptButtons::YesNo, PromptAnswer::No, title})
                == PromptAnswer::Yes)
            return path;
        // The next dialog starts from the name with the extension; for example, typing report
        // gives report.pdf as the new suggestion.
        suggested = path;
    }
}

namespace {

// Why the document did not reach the printer or the file, and what to check;
// empty when it did.
QString deliveryText(const PrintReport &report)
{
    // The printer's name or the PDF file's path, whichever the job was sent to; every message
    // below puts it in place of %1.
    const QString &to = report.destination;
    switch (report.delivery) {
    // These two cases leave the text empty, which tellPrint takes to mean that the document got
    // through.
    case PrintReport::Delivery::None:
    case PrintReport::Delivery::Delivered:
        break;
    case PrintReport::Delivery::QueueStopped:
        return QStringLiteral("プリンター「%1」は停止しています。\nプリンターの電源と設定を確かめて下さい。")
            .arg(to);
    case PrintReport::Delivery::QueueNotAccepting:
        return QStringLiteral("プリンター「%1」は印刷を受け付けていません。\n"
                              "プリンターの設定で、印刷を受け付けるようになっているか確かめて下さい。")
            .arg(to);
    case PrintReport::Delivery::QueueMissing:
        return QStringLiteral("プリンター「%1」が見つかりません。\n"
                              "プリンターが接続され、設定されているか確かめて下さい。")
            .arg(to);
    case PrintReport::Delivery::NoServer:
        return QStringLiteral(
                   "印刷を受け付けるサービスが動いていないため、プリンター「%1」で印刷できませんでした。\n"
                   "コンピューターの印刷の設定を確かめて下さい。")
            .arg(to);
    case PrintReport::Delivery::JobRefused:
        return QStringLiteral("プリンター「%1」は印刷を受け付けませんでした。何も印刷されていません。\n"
                              "プリンターの電源と設定を確かめて下さい。")
            .arg(to);
    case PrintReport::Delivery::FileNotWritten:
        return QStringLiteral("PDFファイル「%1」を作成できませんでした。\n"
                              "保存先のフォルダの空き容量と書き込みの権限を確かめて下さい。")
            .arg(to);
    }
    // Also reached if delivery holds a value outside the listed cases.
    return QString();
}

} // namespace

// A delivery problem is the only message shown: when the document did not arrive, the notes about
// empty pages and pictures are skipped.
void tellPrint(Prompts &prompts, const QString &caption, const PrintReport &report)
{
    if (const QString text = deliveryText(report); !text.isEmpty()) {
        tell(prompts, text, PromptIcon::Warning, caption);
        return;
    }
    // Told once for every copy the job went through, as the job came to it.
    if (report.outcome == PrintReport::Outcome::CurrentPageEmpty) {
        // Zero or negative copies show nothing; three copies of an empty page show the same
        // message three times.
        for (long long copy = 0; copy < report.copies; ++copy)
            tell(prompts, QStringLiteral("このページは何も印刷するものがありません"), PromptIcon::Information,
                 caption);
    }
    if (!report.picturesPassedOver.isEmpty()) {
        tell(prompts,
             QStringLiteral("次の写真は表示できない形式のため、写真なしで印刷しました：\n%1")
                 .arg(placeNames(report.picturesPassedOver)),
             PromptIcon::Warning, caption);
    }
    if (!report.picturesPrintedFromScreen.isEmpty()) {
        tell(prompts,
             QStringLiteral("次の写真は元の画像ファイルが読めなかったため、"
                            "画面の画像で印刷しました：\n%1")
                 .arg(placeNames(report.picturesPrintedFromScreen)),
             PromptIcon::Warning, caption);
    }
}

namespace {

// What to check at the printer, from its state reasons ("media-empty-error"):
// the first reason that names something the user can see to, else the usual
// three.
QString whatToCheck(const QStringList &reasons)
{
    // The outer loop walks the reasons in the order given, and each reason is tested against these
    // entries in table order, so the first reason that matches any keyword wins. For example,
    // ["marker-supply-low", "media-jam-error"] gives the paper jam text, because the first reason
    // matches nothing.
    static const std::pair<const char *, const char *> parts[] = {
        {"media-empty", "プリンターに用紙を補給して下さい。"},
        {"media-needed", "プリンターに用紙を補給して下さい。"},
        {"media-jam", "プリンターに詰まった用紙を取り除いて下さい。"},
        {"cover-open", "プリンターのカバーが開いていないか確かめて下さい。"},
        {"door-open", "プリンターのカバーが開いていないか確かめて下さい。"},
        {"toner-empty", "プリンターのインクまたはトナーを確かめて下さい。"},
        {"marker-supply-empty", "プリンターのインクまたはトナーを確かめて下さい。"},
    };
    for (const QString &reason : reasons) {
        for (const auto &[keyword, text] : parts) {
            // A reason may end in "-error", "-warning" or "-report".
            if (reason.startsWith(QLatin1String(keyword)))
                return QString::fromUtf8(text);
        }
    }
    // Used when reasons is empty or when no reason starts with a known keyword.
    return QStringLiteral("プリンターの電源、用紙、接続を確かめて下さい。");
}

} // namespace

// Failed and QueueStopped name the printer with fixed advice. Retrying adds advice drawn from the
// printer's reasons, plus its own message. Going and Ended say nothing.
void tellPrintJobHeld(Prompts &prompts, const QString &caption, const QString &printer,
                      const JobStatus &status)
{
    switch (status.progress) {
    case JobProgress::Failed:
        tell(prompts,
             QStringLiteral(
                 "プリンター「%1」での印刷は中止されました。最後まで印刷されていない可能性があります。\n"
                 "プリンターの電源、用紙、接続を確かめてから、もう一度印刷して下さい。")
                 .arg(printer),
             PromptIcon::Warning, caption);
        return;
    case JobProgress::QueueStopped:
        tell(prompts,
             QStringLiteral(
                 "プリンター「%1」が停止したため、印刷が止まっています。\n"
                 "プリンターの電源、用紙、接続を確かめてから、プリンターの設定で印刷を再開して下さい。")
                 .arg(printer),
             PromptIcon::Warning, caption);
        return;
    case JobProgress::Retrying: {
        // arg with two strings fills %1 and %2 in a single pass, so a printer name that contains
        // %2 is not substituted again.
        QString text = QStringLiteral("プリンター「%1」で印刷できませんでした。"
                                      "プリンターの準備ができれば、印刷は自動でやり直されます。\n%2")
                           .arg(printer, whatToCheck(status.printerReasons));
        // The printer's own words, as the server passes them on: they may name
        // what the general advice cannot.
        if (!status.printerMessage.isEmpty())
            text += QStringLiteral("\n（プリンターからの知らせ：%1）").arg(status.printerMessage);
        tell(prompts, text, PromptIcon::Warning, caption);
        return;
    }
    case JobProgress::Going:
    case JobProgress::Ended:
        return;
    }
}

} // namespace rumika
