// The rich text frame: a formatted-text editor with its toolbar and context menu, loading and saving RTF (or plain
// text) from a file or from one line of an Rx container, hostable as a Vx frame. Its unit installs the read-only
// formatted text dialog into the dialog unit (RichEditDialogHook).
#pragma once

#include <cstdint>
#include <string>

#include <QWidget>

#include "documents/rtf.h"
#include "records/rx_memory.h"
#include "widgets/vx.h"

class QComboBox;
class QFontComboBox;
class QTextDocument;
class QTextEdit;
class QToolBar;
class QToolButton;

// The document of a text editor as paragraphs and runs, and back (the editor's default font stays the default).
TRtfDocument RtfFromDocument(const QTextDocument &Doc);
void RtfToDocument(const TRtfDocument &Rtf, QTextDocument &Doc);
// The number at the start of a size box's text, at least 1 and below 1000.
int32_t FontSizeOfText(const QString &Text);

class TfrRichEd : public QWidget {
    Q_OBJECT
public:
    explicit TfrRichEd(QWidget *Owner = nullptr);

    void Init();
    void SetEditMode(bool Edit);
    // The messages of the functions below are empty when all went well. Text that is not RTF, or RTF it cannot
    // read, is shown as plain text (the latter with the reader's message).
    std::u16string LoadFile(std::u16string_view FileName, bool Edit);
    std::u16string LoadFromRx(const TRxP &Rx, uint32_t Lid, bool Edit);
    std::u16string SaveToRx(TRxP &Rx, uint32_t Lid, bool Trim);
    std::u16string SaveFile(std::u16string_view FileName);
    // The content as RTF, empty without lines; clears the modified flag.
    std::u16string GetText();
    std::u16string SetText(std::u16string_view S, bool Edit);
    bool Empty() const;
    void HighlightSel();
    // Applies the size box's text to the selection.
    void ApplySizeText(const QString &Text);

    bool FLock = false, IniDone = false, Modif = false;
    bool PlainText = false; // files are loaded and saved as plain text
    TVx Vx1;

    QToolBar *TB1;
    QFontComboBox *cbFont;
    QComboBox *cbFontSize;
    QToolButton *buSizeUp, *buSizeDown, *buBold, *buItalic, *buUnderline, *cbColF, *buAlLeft, *buAlCenter, *buAlRight,
        *buBull;
    QTextEdit *RiEd;

    // The frame's side of the Vx protocol.
    bool FrameFunc(uint8_t Func, int32_t Para);
    void FrameKeyPress(char16_t &Key);

private:
    void SelectionChanged();
    void EditChanged();
    void ContextMenu(const QPoint &Pos);
    void LoadText();
    void SaveText();
    void ToggleStyle(int Style, bool Down);
    void StepSize(int Step);
    void ChooseColor();
    void Align(Qt::Alignment A);
    void Bullets(bool On);
    bool OpenLinkAt(const QPoint &Pos);
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    std::u16string ShowText(std::u16string_view S);
};

TVxP RichEdFactory();
// Shows Text read only in the frame's dialog.
void RichEditDialog(std::u16string &Text, std::u16string_view Caption, int32_t Para);
// Installs RichEditDialog into the dialog unit.
void InstallRichEdit();
