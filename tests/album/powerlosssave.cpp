// The saving side of the power-loss check: puts the album of a shape that stands
// before the save into the data folder, says "ready", waits for a line on its
// input (the check copies the data folder meanwhile), then does the one save of
// the shape and says "saved" or "failed". The check records the file-system
// calls of all of it and replays those after "ready".
//
//   powerlosssave DATAFOLDER WORKFOLDER SHAPE

#include "album/album.h"
#include "album/albumstore.h"
#include "crashalbums.h"
#include "powerlossalbums.h"

#include <QCoreApplication>
#include <QDir>

using namespace rumika;
using namespace rumika::test;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        qWarning("usage: powerlosssave DATAFOLDER WORKFOLDER SHAPE");
        return 2;
    }
    const std::optional<SaveShape> shape = saveShape(args.at(3));
    if (!shape) {
        qWarning("powerlosssave: no shape %s", qPrintable(args.at(3)));
        return 2;
    }
    const QString workFolder = args.at(2);
    QDir().mkpath(workFolder);

    Album album;
    album.setName(PowerLossAlbumName);
    AlbumStore::Context context;
    context.album = &album;
    context.dataFolder = args.at(1);
    context.workFolder = workFolder;
    context.fixedAlbumMode = true;
    AlbumStore store(context);
    if (!prepareSave(*shape, store, album, context.dataFolder, workFolder)) {
        say("failed to prepare");
        return 1;
    }

    say("ready");
    char answer = 0;
    while (::read(STDIN_FILENO, &answer, 1) == 1 && answer != '\n') { }
    const SaveReport report = store.save();
    say(report.outcome == SaveReport::Outcome::Saved ? "saved" : "failed");
    return 0;
}
