// Which lines a grid shows and in which order, and how the person changes that: filters, sorting, type-ahead,
// the header and row popup menus, and column layouts.
#include <algorithm>
#include <cmath>

#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

#include "foundation/fields.h"
#include "foundation/numbers.h"
#include "foundation/settings.h"
#include "foundation/text_compare.h"
#include "foundation/text_utils.h"
#include "grid/gx_int.h"
#include "grid/ko_grid.h"
#include "records/rx_search.h"
#include "widgets/dialog.h"

namespace {

bool Loose(const TGxDrawDef &F) {
    return F.fldFlags & ffLoose;
}

bool IsTextKind(const TGxDrawDef &F) {
    return F.srcType == stText || F.srcType == stStrFunc;
}

// One term: spaces, an optional "!", an optional operator, spaces, a number starting with a digit.
struct TTerm {
    int Op = 0; // 0 =, 1 <, 2 <=, 3 >, 4 >=
    double Number = 0;
};

bool ReadTerm(std::u16string_view S, size_t &I, TTerm &T) {
    auto Spaces = [&] {
        while (I < S.size() && S[I] == u' ')
            ++I;
    };
    Spaces();
    if (I < S.size() && S[I] == u'!') ++I;
    T = TTerm();
    if (I < S.size() && (S[I] == u'<' || S[I] == u'>')) {
        const bool Less = S[I] == u'<';
        ++I;
        const bool Equal = I < S.size() && S[I] == u'=';
        if (Equal) ++I;
        T.Op = Less ? (Equal ? 2 : 1) : (Equal ? 4 : 3);
    }
    Spaces();
    if (I >= S.size() || S[I] < u'0' || S[I] > u'9') return false;
    // ParseFloat gets a zero-terminated copy, because a string view need not end in a zero. How
    // far P has moved in the copy tells how many characters of S the number took.
    const std::u16string Rest(S.substr(I));
    TTextPtr P = Rest.c_str();
    const TTextPtr Start = P;
    ParseFloat(P, T.Number);
    I += static_cast<size_t>(P - Start);
    return true;
}

bool Compare(double V, const TTerm &T) {
    switch (T.Op) {
    case 1:
        return V < T.Number;
    case 2:
        return V <= T.Number;
    case 3:
        return V > T.Number;
    case 4:
        return V >= T.Number;
    default:
        return V == T.Number;
    }
}

} // namespace

bool GxNumberPasses(std::u16string_view Filter, double Value, bool Date) {
    size_t I = 0;
    TTerm A, B;
    // A filter that does not begin with a readable number, such as "-", passes just the lines
    // whose value is 0.
    if (!ReadTerm(Filter, I, A)) return Value == 0;
    const bool Two = ReadTerm(Filter, I, B);
    // For dates the terms are the first and the last day, and operators play no part. The last day
    // counts in full, hence the + 1: with 100 and 101 a value of 101.75 passes and 102 does not. A
    // missing or zero second term leaves the period open at the end.
    if (Date) return Value >= A.Number && (!Two || B.Number == 0 || Value < B.Number + 1);
    if (!Two) return Compare(Value, A);
    // Two plain numbers form a range that includes both ends: "5 10" passes 5, 7.5 and 10, while
    // "10 5" passes nothing.
    if (A.Op == 0 && B.Op == 0) return Value >= A.Number && Value <= B.Number;
    return Compare(Value, A);
}

namespace {

// Keeps the rows of G whose line passes Keep; the order stays.
template <typename F> void Compact(TkoGrid *G, int &Count, F Keep) {
    // Works in place: Out never runs ahead of R, so a row is read before its slot can be
    // overwritten. Only Count shrinks; the slots behind it keep old entries until GxBuildRows cuts
    // the list.
    int Out = 0;
    for (int R = 0; R < Count; ++R)
        if (Keep(static_cast<int>(G->RowData[R] & rlLine))) G->RowData[Out++] = G->RowData[R];
    Count = Out;
}

// Narrows the rows by one filter text, read according to the value kind of the field: a numeric or
// date filter, a prefix when the text starts with char 1 (the mark ExternalFilter puts there), or
// else words that must all occur in the value. An empty text leaves the rows as they are.
void FilterPass(TGx &Gx, int &Count, const TGxDrawDef &F, const std::u16string &Text) {
    if (Text.empty()) return;
    TkoGrid *G = Gx.Grid;
    const int Kind = F.fldFlags & 3;
    if (Kind == ffNumber || Kind == ffDate) {
        Compact(G, Count, [&](int Line) {
            return GxNumberPasses(Text, GxItemNumber(Gx, F, GxLine(Gx, Line), Line, GxLineId(Gx, Line)),
                                  Kind == ffDate);
        });
    } else if (Text[0] == 1) {
        const std::u16string Prefix = Text.substr(1);
        Compact(G, Count, [&](int Line) {
            const std::u16string V = GxItemText(Gx, F, GxLine(Gx, Line), Line);
            return TextCompare(Prefix.c_str(), V.c_str(), false, cmPrefix) == 0;
        });
    } else {
        const std::u16string Words = WordsToFields(Text.c_str());
        Compact(G, Count, [&](int Line) {
            const std::u16string V = GxItemText(Gx, F, GxLine(Gx, Line), Line);
            return MatchAllWords(V.c_str(), Words.c_str(), Loose(F));
        });
    }
}

// The word filter: every word occurs in some visible text column of the row.
void WordFilter(TGx &Gx, int &Count, const std::u16string &Text) {
    TkoGrid *G = Gx.Grid;
    std::vector<std::u16string> Words;
    SepToStrings(WordsToFields(Text.c_str()).c_str(), Words, kFieldSep);
    std::vector<const TGxDrawDef *> Fields;
    // Only columns now shown whose first field is a text take part, so a word is never looked up
    // in numbers, dates or hidden columns.
    for (int C = 0; C < G->XColCount; ++C)
        if (const TGxDrawDef *F = GxFirstField(Gx, G->XFields[C]); F && IsTextKind(*F)) Fields.push_back(F);
    // Each word makes its own pass over the rows the previous words left, so the words may match
    // in different columns: "jan utrecht" finds a row with jan under one column and utrecht under
    // another.
    for (const std::u16string &W : Words) {
        if (W.empty()) continue;
        const TTextPtr Key = W.c_str();
        Compact(G, Count, [&](int Line) {
            const TTextPtr Data = GxLine(Gx, Line);
            for (const TGxDrawDef *F : Fields) {
                // A text made by the owner's function does not exist in the line, so it has to be
                // built before it can be compared.
                if (F->srcType == stStrFunc) {
                    if (TextCompare(Key, GxItemText(Gx, *F, Data, Line).c_str(), Loose(*F), cmContains) == 0)
                        return true;
                    continue;
                }
                if (!Data) continue;
                // Texts are compared in place: a comparison ends at the next separator.
                if (F->Ix2 >= 0) {
                    if (TextCompare(Key, FieldPtr(Data, F->Ix1, F->Ix2), Loose(*F), cmContains) == 0) return true;
                    continue;
                }
                // Without an item number all items of the field are tried in turn. Codes up to 3,
                // the closing zero among them, end an item, and only the item separator leads on
                // to another one; anything else ends the field.
                for (TTextPtr P = FieldPtr(Data, F->Ix1, 0); P;) {
                    if (TextCompare(Key, P, Loose(*F), cmContains) == 0) return true;
                    while (*P > 3)
                        ++P;
                    if (*P != kItemSep) break;
                    ++P;
                }
            }
            return false;
        });
    }
}

// Orders the first Count entries of RowData by the first field of the sort column. The keys are
// numbered by row position, not by line, so Texts and Numbers must be filled in row order, one key
// per row. Without a usable field the rows keep the order they have.
void Sort(TGx &Gx, int Count) {
    TkoGrid *G = Gx.Grid;
    const TGxDrawDef *F = GxFirstField(Gx, Gx.gSortField);
    if (!F || Count < 2) return;
    const bool Text = IsTextKind(*F);
    const bool Number = !Text && F->srcType != 0 && F->srcType != stAuto;
    // A field whose source is still stAuto gives neither a text nor a number key, so it cannot be
    // sorted on.
    if (!Text && !Number) return;
    // Keys once per row (texts in place where they can be), then a stable sort: each row goes after every row whose
    // key is not greater.
    std::vector<TTextPtr> Texts;
    std::vector<std::u16string> Made;
    std::vector<double> Numbers;
    for (int R = 0; R < Count; ++R) {
        const int Line = static_cast<int>(G->RowData[R] & rlLine);
        if (F->srcType == stText) {
            const TTextPtr Data = GxLine(Gx, Line);
            // The pointer goes into the line itself, so the lines must stay unchanged until the
            // sort is done. A line without text sorts as an empty text.
            Texts.push_back(Data ? FieldPtr(Data, F->Ix1, F->Ix2 < 0 ? -1 : F->Ix2) : TTextPtr(u""));
        } else if (Text) {
            Made.push_back(GxItemText(Gx, *F, GxLine(Gx, Line), Line));
        } else {
            Numbers.push_back(GxItemNumber(Gx, *F, GxLine(Gx, Line), Line, GxLineId(Gx, Line)));
        }
    }
    // The pointers are taken only after Made is complete: a later push_back could move the strings
    // and leave earlier pointers dangling.
    if (!Made.empty())
        for (const std::u16string &S : Made)
            Texts.push_back(S.c_str());
    const bool IsLoose = Loose(*F);
    auto Less = [&](int A, int B) {
        if (Text) return TextCompare(Texts[A], Texts[B], IsLoose, cmOrder) < 0;
        return Numbers[A] < Numbers[B];
    };
    std::vector<int> Sorted(static_cast<size_t>(Count));
    for (int R = 0; R < Count; ++R)
        Sorted[R] = R;
    std::stable_sort(Sorted.begin(), Sorted.end(), Less);
    // The new order is collected apart, because writing straight into RowData would overwrite rows
    // that are still to be copied.
    std::vector<uint32_t> Rows(static_cast<size_t>(Count));
    for (int K = 0; K < Count; ++K)
        Rows[K] = G->RowData[Sorted[K]];
    // Descending order is the ascending result turned round, so rows with equal keys swap too: a1,
    // a2, b becomes b, a2, a1.
    if (Gx.gSortInv) std::reverse(Rows.begin(), Rows.end());
    std::copy(Rows.begin(), Rows.end(), G->RowData.begin());
}

} // namespace

// Starts with the lines the owner's own filter accepts, in line order, then narrows them by the
// column filters and the word filter and sorts what remains. TotCnt must be set beforehand. The
// result is the number of rows, which is also the final size of RowData.
int GxBuildRows(TGx &Gx) {
    TkoGrid *G = Gx.Grid;
    G->HasRowList = true;
    G->RowData.resize(static_cast<size_t>(Gx.TotCnt));
    int Count = 0;
    for (int Line = 0; Line < Gx.TotCnt; ++Line)
        if (!Gx.gCustFilt || Gx.gCustFilt(&Gx, GxLine(Gx, Line), Line))
            G->RowData[Count++] = static_cast<uint32_t>(Line);
    // Only the columns now shown are visited, so a filter text on a column that is not shown has
    // no effect.
    for (int C = 0; C < G->XColCount; ++C) {
        const TGxDrawDef *F = GxFirstField(Gx, G->XFields[C]);
        if (!F) continue;
        FilterPass(Gx, Count, *F, F->drwDataStr);
        if (Gx.gGetXFilt1) {
            std::u16string X;
            // The owner's hook can add a second filter to a column, told apart by the drwId of its
            // first field. Both filters must pass, and leaving X empty adds none.
            Gx.gGetXFilt1(&Gx, F->drwId, X);
            FilterPass(Gx, Count, *F, X);
        }
    }
    if (Gx.gGetXFilt2) {
        std::u16string Words;
        Gx.gGetXFilt2(&Gx, Words);
        if (!Words.empty()) WordFilter(Gx, Count, Words);
    }
    // Drops the leftover entries behind Count that the filter passes did not clear.
    G->RowData.resize(static_cast<size_t>(Count));
    Sort(Gx, Count);
    return Count;
}

// --- Filters --------------------------------------------------------------------------------------------------------

void GxSetFilter(TGx &Gx, int Field, std::u16string_view Text, bool Update) {
    // A number that is not a column of the table is ignored altogether, even when Update is set.
    if (Field < 1 || Field >= Gx.gDrawDefCnt || Gx.gDrawDefP[Field].Kind() != dkColumn) return;
    TGxDrawDef &C = Gx.gDrawDefP[Field];
    C.colFiltOn = false;
    if (TGxDrawDef *F = GxFirstField(Gx, Field)) {
        // The text is kept in the first field entry of the column, where GxBuildRows looks for it.
        // The column entry only records whether a filter is on, so the two must change together.
        F->drwDataStr = Text;
        C.colFiltOn = !Text.empty();
    }
    if (Update) GxUpdate(Gx);
}

// Opens the filter box over a column and fills it with the filter in force. Field 0, or a column
// that is not shown, just closes the box; the filter itself stays.
void GxEditFilter(TGx &Gx, int Field) {
    TkoGrid *G = Gx.Grid;
    if (!G) return;
    Gx.gFilEdFld = 0;
    G->Edit1->hide();
    const int Col = Field > 0 ? G->FindColumn(Field) : -1;
    if (Col < 0) return;
    G->Ed1Col = Col;
    Gx.gFilEdFld = static_cast<uint8_t>(Field);
    const TGxDrawDef *F = GxFirstField(Gx, Field);
    ++G->Lock;
    G->Edit1->setText(F && Gx.gDrawDefP[Field].colFiltOn ? QStr(F->drwDataStr) : QString());
    --G->Lock;
    G->AdjustEdit1();
    G->Edit1->setFocus();
}

namespace {

// Supplies the filter for the column whose first field has drwId 1, taken from the bound edits.
// The search edit counts only while it has the focus and its mode is not 0; otherwise the filter
// edit is used, if there is one.
void ExternalFilter(TGx *Gx, uint8_t DrwId, std::u16string &Text) {
    Text.clear();
    if (DrwId != 1) return;
    QLineEdit *Search = Gx->gEdDat;
    if (!Search || !Search->hasFocus() || Gx->gEdMode == 0) {
        if (Gx->gEdFilt) Text = Gx->gFiltOfEdit ? Gx->gFiltOfEdit(Gx->gEdFilt->text()) : UStr(Gx->gEdFilt->text());
        return;
    }
    if (Gx->gEdMode == 1) {
        Text = u"\x01" + UStr(Search->text());
    } else if (Gx->gEdMode == 2 && Gx->gKLen > 0) {
        // In mode 2 only the typed part filters, as the rest is completion: with "ams" typed and
        // "amsterdam" shown, gKLen is 3 and the prefix is "ams". With nothing typed there is no
        // filter.
        Text = u"\x01" + UStr(Search->text().left(Gx->gKLen));
    }
}

// Keys of both edits: Up and Down move the grid's selection; Backspace and Delete keep the completion right.
class TEditKeys : public QObject {
public:
    // The grid is the Qt parent and deletes this object, so an edit is bound after Gx.Grid is set.
    // FGx is a plain pointer: the TGx must stay at its address for as long as the edits send keys.
    explicit TEditKeys(TGx *Gx) : QObject(Gx->Grid), FGx(Gx) {}

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override {
        if (Event->type() != QEvent::KeyPress) return false;
        auto *Edit = static_cast<QLineEdit *>(Watched);
        auto *K = static_cast<QKeyEvent *>(Event);
        // The mark holds for one key only; GxEditChange reads it when that key changes the text.
        FGx->gSkip1 = false;
        if (K->key() == Qt::Key_Backspace && FGx->gEdMode == 2 && Edit->hasSelectedText() &&
            Edit->selectionStart() > 0) {
            // Widens the selected completion by one typed character, and the edit then deletes the
            // selection itself. With "amsterdam" and "terdam" selected, the selection goes from 3,
            // length 6, to 2, length 7, and "am" remains. Otherwise Backspace would remove just
            // the completion, which would then come back.
            Edit->setSelection(Edit->selectionStart() - 1, Edit->selectedText().size() + 1);
        } else if (K->key() == Qt::Key_Delete && FGx->gEdMode == 2) {
            // Makes GxEditChange select no row, so that GxEditFromSel does not put back the
            // completion just deleted.
            FGx->gSkip1 = true;
        } else if ((K->key() == Qt::Key_Up || K->key() == Qt::Key_Down) && FGx->Grid) {
            if (K->key() == Qt::Key_Up)
                FGx->Grid->SelectUp();
            else
                FGx->Grid->SelectDown();
            return true;
        }
        return false;
    }

private:
    TGx *FGx;
};

} // namespace

void GxBindSearchEdit(TGx &Gx, QLineEdit *Edit, int FieldIdx, int Mode) {
    // GxEditChange receives only the edit and finds its model through this property.
    Edit->setProperty("gx", QVariant::fromValue(static_cast<void *>(&Gx)));
    Edit->installEventFilter(new TEditKeys(&Gx));
    Gx.gEdDat = Edit;
    Edit->clear();
    Gx.gESFIdx = FieldIdx;
    Gx.gKLen = 0;
    Gx.gEdMode = Mode;
    // Takes over the hook, so a gGetXFilt1 the owner set earlier no longer runs.
    Gx.gGetXFilt1 = ExternalFilter;
}

// With AllColumns the text becomes the word filter over the text columns shown; without it the
// text filters only the column with drwId 1, after gFiltOfEdit if that is set. Either way the
// matching hook is replaced.
void GxBindFilterEdit(TGx &Gx, QLineEdit *Edit, bool AllColumns) {
    Edit->setProperty("gx", QVariant::fromValue(static_cast<void *>(&Gx)));
    Edit->installEventFilter(new TEditKeys(&Gx));
    Gx.gEdFilt = Edit;
    Edit->clear();
    if (AllColumns)
        Gx.gGetXFilt2 = [](TGx *G, std::u16string &Text) { Text = G->gEdFilt ? UStr(G->gEdFilt->text()) : u""; };
    else
        Gx.gGetXFilt1 = ExternalFilter;
}

// To be called when the text of a bound edit changes. Lock is the owner's flag, shared with
// GxEditFromSel: while it is set the change comes from the program and false is returned. An edit
// without a valid model gives true with nothing done.
bool GxEditChange(QLineEdit *Edit, bool &Lock) {
    if (Lock) return false;
    auto *Gx = static_cast<TGx *>(Edit->property("gx").value<void *>());
    if (!Gx || !Gx->gValid) return true;
    // Typing in the search edit empties the filter edit, so that the two do not filter together.
    // Lock keeps the change this causes from coming back in here.
    if (Gx->gEdFilt && Gx->gEdMode > 0 && Edit->hasFocus() && Edit != Gx->gEdFilt) {
        Lock = true;
        Gx->gEdFilt->clear();
        Lock = false;
    }
    if (Gx->gEdMode == 2 && Edit == Gx->gEdDat) {
        Gx->gKLen = static_cast<int>(Edit->text().size());
        // Lock stays off here, unlike below, so a selection handler of the owner can call
        // GxEditFromSel to complete the text. 5 keeps the selection or takes the first row; 3
        // selects nothing.
        GxUpdateSel(*Gx, Gx->gSkip1 ? 3 : 5, 0);
    } else if (Edit == Gx->gEdDat) {
        const std::u16string Text = UStr(Edit->text());
        const int Line = Gx->gRxPP ? RxFindText(*Gx->gRxPP, Text.c_str(), Gx->gESFIdx, 0) : -1;
        Lock = true;
        // 18 is 2 + 16: select by line index and centre the row. When no line is found, 3 clears
        // the selection. Lock prevents GxEditFromSel from replacing what is being typed.
        GxUpdateSel(*Gx, Line >= 0 ? 18 : 3, Line);
        Lock = false;
    } else {
        GxUpdate(*Gx);
    }
    return true;
}

bool GxEditFromSel(TGx &Gx, bool &Lock) {
    if (Lock || !Gx.gEdDat || !Gx.gSelDataP) return false;
    const std::u16string Text = FieldStr(Gx.gSelDataP, Gx.gESFIdx);
    if (Text.empty()) return false;
    Lock = true;
    Gx.gEdDat->setText(QStr(Text));
    Lock = false;
    // While the person types in mode 2, the part after the typed characters is selected, so the
    // next key replaces it: gKLen 3 and "amsterdam" select 6 characters from position 3. In other
    // cases the text was not typed, and gKLen 0 keeps it from acting as a prefix.
    if (Gx.gEdMode == 2 && Gx.gEdDat->hasFocus())
        Gx.gEdDat->setSelection(Gx.gKLen, static_cast<int>(Text.size()) - Gx.gKLen);
    else
        Gx.gKLen = 0;
    return true;
}

// --- Sorting by the header -----------------------------------------------------------------------------------------

void GxHeaderClick(TGx &Gx) {
    TkoGrid *G = Gx.Grid;
    const int Field = G->HitField;
    if (Field <= 0 || Field >= Gx.gDrawDefCnt) return;
    TGxDrawDef &C = Gx.gDrawDefP[Field];
    // A hit on the column entry itself sorts, while the filter is reached with HitItem -1. Ctrl
    // turns sorting off, a click on the sorted column reverses it, and another column starts in
    // the direction its flags give.
    if (G->HitItem == Field) {
        if ((Gx.gState & gsNoHeaderSort) || (C.colFlags & cfNoClick)) return;
        if (G->CliShift & Qt::ControlModifier) {
            Gx.gSortField = 0;
            Gx.gSortInv = false;
        } else if (Gx.gSortField == Field) {
            Gx.gSortInv = !Gx.gSortInv;
        } else {
            Gx.gSortField = Field;
            Gx.gSortInv = C.colFlags & cfSortDescending;
        }
        GxUpdate(Gx);
        return;
    }
    if (G->HitItem != -1 || G->HitUser != 0) return;
    TGxDrawDef *F = GxFirstField(Gx, Field);
    if (!F) return;
    const int Kind = F->fldFlags & 3;
    if (Kind == ffNumber) {
        std::u16string Text = F->drwDataStr;
        if (DlgInput(Text, u"Numeric filter:", 0)) GxSetFilter(Gx, Field, Text, true);
    } else if (Kind == ffText) {
        // Repeated clicks on a text column go round: the first opens the box, the next empties it
        // if a filter is on, and a click with no filter on closes it. Date columns have no filter
        // entry here.
        if (Gx.gFilEdFld != Field || !G->Edit1->isVisible())
            GxEditFilter(Gx, Field);
        else if (C.colFiltOn)
            G->Edit1->clear();
        else
            GxEditFilter(Gx, 0);
    }
}

// --- Type-ahead ------------------------------------------------------------------------------------------------------

namespace {

struct {
    std::u16string Buffer;
    // Only compared with the current grid, never followed, so it may outlast the grid it points
    // to.
    const TkoGrid *Grid = nullptr;
} TypeAhead;

} // namespace

void GxResetTypeAhead() {
    TypeAhead.Buffer.clear();
}

// Scrolls to the first row whose sort text is not below Text; the selection is left alone. It
// needs a container and a sort column read directly from the lines. An empty text goes to the top.
void GxFindTop(TGx &Gx, std::u16string_view Text) {
    const TGxDrawDef *F = GxFirstField(Gx, Gx.gSortField);
    if (!Gx.gRxPP || !F || F->srcType != stText) return;
    TkoGrid *G = Gx.Grid;
    const std::u16string Key(Text);
    int Row = 0;
    if (!Key.empty()) {
        Row = G->RowCount;
        for (int R = 0; R < G->RowCount; ++R) {
            const int Line = G->RowLine(R);
            const std::u16string V = GxItemText(Gx, *F, GxLine(Gx, Line), Line);
            // Must compare in the same way as Sort, with the same loose flag, or the row found
            // would not fit the order shown.
            if (TextCompare(V.c_str(), Key.c_str(), Loose(*F), cmOrder) >= 0) {
                Row = R;
                break;
            }
        }
    }
    G->SetTopRow(Row);
}

// Returns true when the key has been used up; false leaves it to the caller. The buffer belongs to
// the grid that typed last, so a key in another grid starts a new one.
bool GxKeyPress(TGx &Gx, QKeyEvent *Event) {
    if (TypeAhead.Grid != Gx.Grid) {
        TypeAhead.Buffer.clear();
        TypeAhead.Grid = Gx.Grid;
    }
    if (Event->key() == Qt::Key_W && Event->modifiers() == Qt::ControlModifier) {
        if (Gx.gRxPP && XEditRx(*Gx.gRxPP, 1)) GxUpdate(Gx);
        return true;
    }
    if (Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    if (Event->key() == Qt::Key_Backspace) {
        if (TypeAhead.Buffer.empty()) return false;
        TypeAhead.Buffer.pop_back();
    } else {
        const QString T = Event->text();
        // Takes one visible character at a time: a space or a key without text is refused. The
        // length is tested before adding, so the buffer holds at most 11 characters.
        if (T.size() != 1 || T[0].unicode() < 33 || TypeAhead.Buffer.size() > 10) return false;
        TypeAhead.Buffer.push_back(T[0].unicode());
    }
    const std::u16string Buffer = TypeAhead.Buffer;
    GxFindTop(Gx, Buffer);
    // Put back in case scrolling called GxResetTypeAhead, which would lose the characters typed so
    // far.
    TypeAhead.Buffer = Buffer;
    return true;
}

// --- Layouts ---------------------------------------------------------------------------------------------------------

std::u16string GxLayoutText(TGx &Gx, int SkipField) {
    // The first field holds the sort direction and sort column, each further one a column number
    // and its width. With | between items, a descending sort on 3 and columns of 80 and 120 pixels
    // give "1|3", "1|80", "3|120". GxLoadLayout reads the same form.
    TkoGrid *G = Gx.Grid;
    std::u16string T = IntStrNZ(Gx.gSortInv) + u"\x02" + IntStrNZ(Gx.gSortField);
    for (int C = 0; G && C < G->XColCount; ++C) {
        if (G->XFields[C] == SkipField) continue;
        T.push_back(kFieldSep);
        T += IntStrNZ(G->XFields[C]);
        T.push_back(kItemSep);
        T += IntStrNZ(G->XColWidth[C]);
    }
    return T;
}

bool GxLoadLayout(TGx &Gx, std::u16string_view Text, bool Update) {
    // Uses Text, or the saved layout when Text is empty and the grid has an id, or else the
    // defaults of the table. True means a layout text was used. All column filters are dropped,
    // and the rows are not rebuilt here: that is left to the caller.
    TkoGrid *G = Gx.Grid;
    if (!G) return false;
    if (Update) Gx.gDoUpdate = true;
    std::u16string T(Text);
    if (T.empty() && Gx.gId) T = TextStr(GetSettingText(124, static_cast<int32_t>(Gx.gId)));
    Gx.gFilEdFld = 0;
    G->Edit1->hide();
    for (int I = 0; I < Gx.gDrawDefCnt; ++I) {
        Gx.gDrawDefP[I].drwDataStr.clear();
        Gx.gDrawDefP[I].colFiltOn = false;
    }
    auto IsColumn = [&](int F) { return F > 0 && F < Gx.gDrawDefCnt && Gx.gDrawDefP[F].Kind() == dkColumn; };
    std::vector<std::pair<int, int>> Cols;
    bool Valid = !T.empty();
    if (Valid) {
        const TTextPtr P = T.c_str();
        const int Sort = ItemInt(P, 0, 1);
        // The sort column must exist in the table but need not be among the columns shown.
        if (Sort != 0 && !IsColumn(Sort)) Valid = false;
        for (int32_t K = 1; Valid && K < FieldCount(P) && Cols.size() < kMaxXCols; ++K) {
            const int F = ItemInt(P, K, 0);
            if (F == 0) break;
            // One number that is not a column rejects the whole layout, as it may belong to a
            // different table. The sort is therefore taken over only after all columns have been
            // checked.
            if (!IsColumn(F)) Valid = false;
            Cols.emplace_back(F, ItemInt(P, K, 1));
        }
        if (Valid) {
            Gx.gSortInv = ItemInt(P, 0, 0) & 1;
            Gx.gSortField = Sort;
        }
    }
    if (!Valid) {
        Cols.clear();
        for (int I = 1; I < Gx.gDrawDefCnt && Cols.size() < kMaxXCols; ++I) {
            const TGxDrawDef &E = Gx.gDrawDefP[I];
            if (E.Kind() != dkColumn || (E.colFlags & cfHidden)) continue;
            Cols.emplace_back(I, 0);
            // A sort already in force is kept. Otherwise the first visible column flagged as
            // default wins, since gSortField is no longer 0 for those after it.
            if ((E.colFlags & cfDefaultSort) && Gx.gSortField == 0) {
                Gx.gSortField = I;
                Gx.gSortInv = E.colFlags & cfSortDescending;
            }
        }
    }
    G->XColCount = static_cast<int>(Cols.size());
    G->CWIRHFlag = false;
    int LastColumn = 0;
    for (int I = 1; I < Gx.gDrawDefCnt; ++I)
        if (Gx.gDrawDefP[I].Kind() == dkColumn) LastColumn = I;
    for (int C = 0; C < G->XColCount; ++C) {
        const int F = Cols[C].first;
        G->XFields[C] = static_cast<uint8_t>(F);
        G->XColSize[C] = Gx.gDrawDefP[F].colSize;
        G->XColWidth[C] = static_cast<uint16_t>(std::max(0, Cols[C].second));
        // The icons and fields that follow a column entry are its items; the first entry of
        // another kind ends them. One wrapping field in a shown column is enough to set the flag.
        for (int K = F + 1; K < Gx.gDrawDefCnt; ++K) {
            const TGxDrawDef &E = Gx.gDrawDefP[K];
            if (E.Kind() != dkIcon && E.Kind() != dkField) break;
            if (E.Kind() == dkField && (E.txtFlags & tfWrap)) G->CWIRHFlag = true;
        }
    }
    G->ColCount = G->XColCount;
    // Taken from the last column of the table, shown or not: size 12 with ColUSize 8 gives 96, and
    // a size of 0 or less gives 120.
    const int LastSize = LastColumn ? Gx.gDrawDefP[LastColumn].colSize : 0;
    G->DefColWidth = LastSize > 0 ? LastSize * G->ColUSize : 120;
    if (Gx.gColUpdate) Gx.gColUpdate(&Gx);
    GxAction(Gx, gaLayout);
    return Valid;
}

void GxToggleColumn(TGx &Gx, int Field, bool Shown) {
    // Shown is the present state, so true removes the column and false adds it at the right end
    // without a width. Going through GxLoadLayout means that the column filters are cleared as
    // well.
    std::u16string T = GxLayoutText(Gx, Shown ? Field : 0);
    if (!Shown) T += u"\x01" + IntStrNZ(Field);
    GxLoadLayout(Gx, T, true);
    GxUpdate(Gx);
}

void GxSaveLayout(TGx &Gx) {
    if (!Gx.gId || !DlgConfirm(u"Save current column layout?")) return;
    // Stored under the same key, 124 with the grid's id, that GxLoadLayout reads when it gets no
    // text. A grid without an id cannot save.
    SetSettingText(GxLayoutText(Gx, 0), 124, static_cast<int32_t>(Gx.gId));
    GxAction(Gx, gaLayoutSaved);
}

// --- Popup menus -----------------------------------------------------------------------------------------------------

namespace {

// Set by GxPopup before it calls the owner, so that GxPopupItem knows which grid the menu belongs
// to without being told.
TGx *PopupModel = nullptr;

} // namespace

void GxPopupItem(uint8_t Act, std::u16string_view Caption, bool Enabled, const QKeySequence &ShortCut, int ImageIndex,
                 bool Checked) {
    TGx *Gx = PopupModel;
    const uint8_t Double = Gx && Gx->gDClickAct ? Gx->gDClickAct : static_cast<uint8_t>(gaDblClick);
    // The model is captured now and not read from PopupModel on the click, as another popup may
    // have changed that by then.
    PopAdd(
        [Gx](int32_t A) {
            if (Gx) GxAction(*Gx, static_cast<uint8_t>(A));
        },
        Act, Caption, ShortCut, ImageIndex, Act == Double, Checked, Enabled);
}

void GxPopup(TGx &Gx) {
    TkoGrid *G = Gx.Grid;
    PopupModel = &Gx;
    TGx *M = &Gx;
    PopNew(Gx.gImgPopup, nullptr, G);
    if (G->CliRow < 0 && G->CliCol >= 0) {
        const int Field = G->CliField;
        // The owner's action routine can read from HitField which column the menu is for.
        G->HitField = Field;
        GxAction(Gx, gaHeaderPopup);
        if (!(Gx.gState & gsNoHeaderFilters)) {
            PopSeparator = true;
            const bool On = Field > 0 && Field < Gx.gDrawDefCnt && Gx.gDrawDefP[Field].colFiltOn;
            PopAdd(
                [M, Field](int32_t) {
                    // Closes the filter box first when it is open on this column, so it does not
                    // go on showing a text that no longer filters.
                    if (M->gFilEdFld == Field) GxEditFilter(*M, 0);
                    GxSetFilter(*M, Field, u"", true);
                },
                0, u"Clear filter\x01Wis filter", {}, -1, false, false, On);
            bool Any = false;
            for (int C = 0; C < G->XColCount; ++C)
                Any = Any || Gx.gDrawDefP[G->XFields[C]].colFiltOn;
            PopAdd(
                [M](int32_t) {
                    GxEditFilter(*M, 0);
                    // Covers the columns not shown too, and leaves the rebuild to the single
                    // GxUpdate after the loop.
                    for (int I = 1; I < M->gDrawDefCnt; ++I)
                        if (M->gDrawDefP[I].Kind() == dkColumn) GxSetFilter(*M, I, u"", false);
                    GxUpdate(*M);
                },
                0, u"Clear all filters\x01Wis alle filters", {}, -1, false, false, Any);
        }
        PopSeparator = true;
        PopSub(u"Colors\x01Kleuren");
        auto Theme = [M](int32_t N) {
            // Passes the present options along with the theme number, so the grid lines and
            // shading survive a change of colours. Number 0 stands for the default, and 1 to 4 are
            // one above the index in GxThemes.
            GxSetTheme(*M, IntStrNZ(N) + u"\x01" + IntStrNZ(M->gOptions));
            GxUpdate(*M);
        };
        PopAdd(Theme, 0, u"Default\x01Standaard", {}, -1, false, Gx.gThemeIdx == 0, true);
        PopSeparator = true;
        for (int N = 1; N <= 4; ++N)
            PopAdd([Theme, N](int32_t) { Theme(N); }, N, GxThemes[N - 1].Name, {}, -1, false, Gx.gThemeIdx == N, true);
        PopEnd();
        if (Gx.gState & gsColumnsMenu) {
            PopSub(u"Columns\x01Kolommen");
            PopAdd([M](int32_t) { GxSaveLayout(*M); }, 0, u"Save columns\x01Kolommen bewaren", {}, -1, false, false,
                   Gx.gId != 0);
            PopSeparator = true;
            for (int I = 1; I < Gx.gDrawDefCnt; ++I) {
                if (Gx.gDrawDefP[I].Kind() != dkColumn) continue;
                const bool Shown = G->FindColumn(I) >= 0;
                PopAdd([M, I, Shown](int32_t) { GxToggleColumn(*M, I, Shown); }, I, Gx.gDrawDefP[I].drwLabel, {}, -1,
                       false, Shown, true);
            }
            PopEnd();
        }
        GxAction(Gx, gaHeaderPopupEnd);
    } else {
        Gx.gCliDrawDefP = G->CliField > 0 && G->CliField < Gx.gDrawDefCnt ? &Gx.gDrawDefP[G->CliField] : nullptr;
        Gx.gCliDrawId = Gx.gCliDrawDefP ? Gx.gCliDrawDefP->drwId : 0;
        // Fills the gSel fields with the first selected row before the owner builds its items, so
        // the owner can base them on that line. A click outside the columns leaves gCliDrawDefP
        // nil and gCliDrawId 0.
        GxFirstSel(Gx);
        GxAction(Gx, gaRowPopup);
    }
    PopShow(G->PopupPos ? &*G->PopupPos : nullptr);
}
