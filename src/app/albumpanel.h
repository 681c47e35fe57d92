#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace rumika {

class Album;
class AlbumStore;
class Prompts;

// The album panel on the main window's top-left corner: the one place where the
// user names, opens, saves and deletes albums. The same panel opens and saves,
// as its mode says; the heading and the main button's caption show the mode.
class AlbumPanel : public QWidget
{
    Q_OBJECT
public:
    enum class Mode { Save, Open };

    AlbumPanel(Album &album, AlbumStore &store, Prompts &prompts, const QString &dataFolder,
               QWidget *parent = nullptr);

    // Shows the panel for saving or opening with the album list read anew, the
    // name box focused and its text selected.
    void showPanel(Mode mode);
    Mode mode() const { return m_mode; }
    void refreshList();

    QLabel *heading() const { return m_heading; }
    QLabel *folderLabel() const { return m_folderLabel; }
    QListWidget *fileList() const { return m_fileList; }
    QLineEdit *nameBox() const { return m_nameBox; }
    QPushButton *mainButton() const { return m_mainButton; }
    QPushButton *deleteButton() const { return m_deleteButton; }

    // Hides the panel; closing() comes first, while its boxes may still hold the focus.
    void closePanel();
    // Opens or saves, as the main button says, and closes the panel.
    void openOrSave();
    // Deletes the named album after asking; the panel stays.
    void deleteNamed();

Q_SIGNALS:
    // The panel is about to hide. Qt would hand the focus of a hidden box on to the
    // next box of the window; the owner takes it somewhere harmless first.
    void closing();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Saves under the name in the box, asking before an album is replaced.
    void save();

    Album &m_album;
    AlbumStore &m_store;
    Prompts &m_prompts;
    QString m_dataFolder;
    Mode m_mode = Mode::Save;
    QLabel *m_heading;
    QLabel *m_folderLabel;
    QListWidget *m_fileList;
    QLineEdit *m_nameBox;
    QPushButton *m_mainButton;
    QPushButton *m_deleteButton;
};

} // namespace rumika
