// The record viewer and editor of the data tools: any Rx container as a grid of fields or as plain text; when
// allowed, its lines, ids, header values and XData area are edited on a copy that the caller gets back at the end.
// Callers reach it through XEditRx.
#pragma once

#include <cstdint>
#include <vector>

#include <QDialog>

#include "records/rx_memory.h"

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class TkoGrid;

// A container opens as text when it has no ids, one field per line and fewer lines than this.
inline constexpr int32_t kRxTextViewMaxLines = 1000;

struct TRxViewFacts {
    bool HasIds = false;
    int32_t MaxFields = 1;     // the most fields of any line, at least 1
    bool TextPossible = false; // no ids and every line one field
};
TRxViewFacts RxViewFactsOf(const TRxP &P);

class TfoRxView : public QDialog {
    Q_OBJECT
public:
    TfoRxView(TRxP &Copy, bool Editable);

    // Shows the grid (false) or the text (true); leaving the text rebuilds the container from it when it changed.
    void SetTextView(bool On);
    // Takes the text view's changes into the container.
    void StoreText();
    void Rebuild();
    bool TextView() const { return FTextView; }

    // The actions of the menus and of the grid (tests call them as the menus do).
    void LoadRx(const std::u16string &Path);
    void SaveXData(const std::u16string &Path);
    void EditLine(int32_t Line);
    void EditField(int32_t Line, int32_t Field);
    void EditId(int32_t Line);
    void InsertLine(int32_t Before); // -1: at the end
    void DeleteLine(int32_t Line);
    void SortField(int32_t Field, int32_t Mode); // a negative Mode reverses the order
    // What a cell shows (Row -1: the column's title), as a screen reader reads it.
    QString CellText(int Col, int Row) const;

    QLabel *laIdSize, *IdGL, *Lab1, *Lab2, *Lab3, *Lab4;
    QGroupBox *IdGenGB;
    QPushButton *IdGB;
    QStackedWidget *Pages;
    TkoGrid *Grid;
    QPlainTextEdit *meText;
    QAction *ViewTyp1, *V1M, *V2M, *miLoad, *miSave, *miSaveText, *miLoadX, *miClearX, *miSaveX;

private:
    void UpdateLabels();
    void BuildColumns();
    void DrawCell(const QRect &R, bool Head);
    void GridMenu();
    void GridDblClick();
    void FileMenuShow();
    void EditSerial();
    bool AskId(uint32_t &Id, const char16_t *Prompt);
    void closeEvent(QCloseEvent *Event) override;

    TRxP &Rx;
    bool Edit;
    TRxViewFacts Facts;
    bool FTextView = false, TextDirty = false;
    int FLock = 0;
};

// The entry: nothing for a nil P or while the window is open. Edits a copy; when it changed and "Save changes ?" is
// answered Ok, P becomes the copy and the result is true.
bool RxViewEdit(TRxP &P, bool Editable);
// Makes RxViewEdit the handler of XEditRx.
void InstallRxViewer();
