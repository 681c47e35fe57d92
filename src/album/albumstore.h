#pragma once

#include <QString>
#include <functional>

namespace rumika {

class Album;
class Prompts;

// The name check of a save: a name holding any of \ / : , ; * ? < > | or a
// double quote is turned whole into full-width characters (the backslash into
// "￥", the blank into U+3000, half-width katakana into full-width ones).
bool albumNameNeedsWidening(const QString &name);
QString widenAlbumName(const QString &name);

// Saving, opening and deleting albums in the data folder: the album text file
// named like the album, and beside it the folder name + ".files" with one file
// per slot picture. It works on the album model and the work pictures; the
// questions and messages go through the prompt service.
class AlbumStore
{
public:
    struct Context
    {
        Album *album = nullptr;
        Prompts *prompts = nullptr;
        QString dataFolder;        // with a trailing separator
        QString workFolder;        // where the work pictures are
        bool fixedAlbumMode = false;
        qreal devicePixelRatio = 1.0;
    };

    enum class SaveResult { Saved, Declined, Failed };

    explicit AlbumStore(const Context &context);

    // Writes the album under its name. Outside the one-album mode the name is
    // checked (and widened) and an existing album is only replaced when the user
    // agrees. A save never destroys the album it replaces: pictures are copied
    // first, the text file is replaced whole, and a save cut short by a crash is
    // finished or undone at the next open. A failure is reported and leaves the
    // album marked as edited.
    SaveResult save();
    // Reads the album named like the album's name into the model. False when it
    // does not exist (the user is told) .
    bool load();
    // Removes an album's text file and picture folder; whatever is missing or
    // cannot be removed is passed over.
    void remove(const QString &name) const;

    QString albumFile(const QString &name) const;
    QString albumFilesFolder(const QString &name) const;
    bool exists(const QString &name) const;

    // Finishes or undoes a save that was cut short (by a crash or a pulled plug)
    // so that the album is wholly the old one or wholly the new one.
    void recoverInterruptedSave(const QString &name) const;

private:
    void tellSaveFailed(const QString &name) const;

    Context m_context;
};

} // namespace rumika
