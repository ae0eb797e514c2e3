/*
 * Turns RTF text into paragraphs of formatted runs and back again. RtfRead checks the size and the
 * opening, then gives the text to a TReader, whose Run splits it into braces, control words and
 * characters; Word and Char act on these under the state of the current group. An opening brace
 * saves that state and the closing brace restores it, while the tables, the alignment and the
 * bullet belong to the whole reader. RtfWrite goes the other way: it writes the body first,
 * collecting fonts and colours as it goes, and then puts their tables in front.
 */
#include "documents/rtf.h"

#include <algorithm>
#include <map>

#include "foundation/last_error.h"
#include "foundation/text.h"
#include "foundation/text_utils.h"

namespace {

// Where the characters of a group go.
enum TDest : uint8_t {
    dsText,     // the document
    dsSkip,     // not shown: everything up to the group's end is dropped
    dsFontTbl,  // font names
    dsColorTbl, // colour entries
    dsPn,       // old-style bullet definition: its words count, its text does not
};

// What a brace saves and restores. Alignment and bullet are kept in the reader instead, so a \qc
// inside a group still holds after its closing brace.
struct TState {
    TRtfRun Fmt; // no text
    TDest Dest = dsText;
    int32_t Uc = 1;       // characters to drop after \uN
    int32_t FontNum = -1; // in the font table: the entry being named
};

// Destinations whose text is not part of what a reader sees.
const std::u16string_view kSkipped[] = {
    u"annotation", u"author",       u"bkmkend",
    u"bkmkstart",  u"buptim",       u"colorschememapping",
    u"comment",    u"company",      u"creatim",
    u"datastore",  u"doccomm",      u"filetbl",
    u"fldinst",    u"footer",       u"footerf",
    u"footerl",    u"footerr",      u"footnote",
    u"generator",  u"header",       u"headerf",
    u"headerl",    u"headerr",      u"info",
    u"keywords",   u"latentstyles", u"listoverridetable",
    u"listtable",  u"listtext",     u"nonshppict",
    u"object",     u"operator",     u"pict",
    u"pntext",     u"printim",      u"revtbl",
    u"revtim",     u"rsidtbl",      u"stylesheet",
    u"subject",    u"themedata",    u"title",
    u"xmlnstbl",
};

// Words that stand for one character.
struct TSymbolWord {
    std::u16string_view Word;
    char16_t Char;
};
// A table cell ends in a tab, so a row reads as one paragraph with its cells apart; \row then ends
// that paragraph.
const TSymbolWord kSymbols[] = {
    {u"bullet", 0x2022}, {u"cell", u'\t'},       {u"emdash", 0x2014}, {u"emspace", u' '},  {u"endash", 0x2013},
    {u"enspace", u' '},  {u"ldblquote", 0x201C}, {u"line", 0x2028},   {u"lquote", 0x2018}, {u"nestcell", u'\t'},
    {u"qmspace", u' '},  {u"rdblquote", 0x201D}, {u"rquote", 0x2019}, {u"tab", u'\t'},
};

class TReader {
public:
    // The bound grows with the text: 3,200 characters allow 4,096 + 100 = 4,196 parts.
    explicit TReader(std::u16string_view Text) : S(Text), MaxParts(kRtfBaseParts + Text.size() / kRtfCharsPerPart) {}
    bool Run(TRtfDocument &Doc);

private:
    void Word(std::u16string_view W, bool HasNum, int32_t Num);
    void Char(char16_t C);
    void EndParagraph(bool Last = false);
    // Entry 0 and numbers outside the table give the default colour. After "{\colortbl
    // ;\red255\green0\blue0;}" \cf1 is 0xFF0000, while \cf0 and \cf2 are kRtfNoColor. The table
    // must have been read before the word that uses it.
    uint32_t ColorAt(int32_t N) const {
        return N > 0 && N < static_cast<int32_t>(Colors.size()) ? Colors[N] : kRtfNoColor;
    }

    std::u16string_view S;
    size_t Pos = 0;
    std::vector<TState> Stack;
    TState St;
    bool Starred = false;    // "\*" seen: the group's destination is skipped unless known
    bool GroupStart = false; // no word or text yet in the group just opened
    int32_t SkipChars = 0;   // replacement characters after \uN still to drop
    TRtfParagraph Par;
    TRtfAlign Align = raLeft;
    bool Bullet = false;
    int32_t DefFont = 0;
    std::map<int32_t, TRtfFont> Fonts;
    std::u16string FontName;
    std::vector<uint32_t> Colors;
    uint32_t Red = 0, Green = 0, Blue = 0;
    // Tells an entry without any component word, which is the default colour, from black written
    // as \red0\green0\blue0.
    bool ColorSet = false;
    TRtfDocument *Out = nullptr;
    size_t MaxParts;  // the bound on runs and paragraphs together
    size_t Parts = 0; // runs and paragraphs made so far
};

// Stores Par with the alignment and bullet in force at its end, not at its start. Last marks the
// call that closes Run: it stores the paragraph even past the bound, as the text gathered in it
// would otherwise be lost.
void TReader::EndParagraph(bool Last) {
    if (Parts >= MaxParts && !Last) {
        // Past the bound the paragraphs of the rest are lines of the last one.
        if (Par.Runs.empty()) {
            // There is no run to extend yet, so one is made beyond the bound; the text that
            // follows joins it in Char.
            const char16_t Break[1] = {u'\u2028'};
            RtfAddText(Par, St.Fmt, std::u16string_view(Break, 1));
        } else {
            Par.Runs.back().Text.push_back(u'\u2028');
        }
        return;
    }
    Par.Align = Align;
    Par.Bullet = Bullet;
    Out->Paragraphs.push_back(std::move(Par));
    ++Parts;
    Par = TRtfParagraph();
}

void TReader::Char(char16_t C) {
    if (SkipChars > 0) {
        --SkipChars;
        return;
    }
    switch (St.Dest) {
    case dsText: {
        if (C < 0x20 && C != u'\t') break; // control characters are not text
        const char16_t One[1] = {C};
        // Past the bound on runs a new format is not followed: the text joins the last run.
        if (Parts >= MaxParts && !Par.Runs.empty()) {
            Par.Runs.back().Text.push_back(C);
            break;
        }
        const size_t Before = Par.Runs.size();
        RtfAddText(Par, St.Fmt, std::u16string_view(One, 1));
        // RtfAddText makes a run only when the format differs from the last one, so this adds 0 or
        // 1.
        Parts += Par.Runs.size() - Before;
        break;
    }
    case dsFontTbl:
        if (C == u';') {
            // The semicolon stores the name, and it must come while the entry's group is open,
            // because the closing brace puts back the outer FontNum.
            if (St.FontNum >= 0 && Fonts.size() < 4096) Fonts[St.FontNum] = TrimText(FontName, u" ");
            FontName.clear();
        } else if (FontName.size() < 256 && C >= 0x20) {
            FontName += C;
        }
        break;
    case dsColorTbl:
        if (C == u';' && Colors.size() < 4096) {
            // Red 255, green 128 and blue 0 give 0xFF8000. The components are cleared afterwards,
            // so that an entry naming only some of them does not inherit the rest.
            Colors.push_back(ColorSet ? (Red << 16 | Green << 8 | Blue) : kRtfNoColor);
            Red = Green = Blue = 0;
            ColorSet = false;
        }
        break;
    default:
        break;
    }
}

void TReader::Word(std::u16string_view W, bool HasNum, int32_t Num) {
    const bool Start = GroupStart;
    GroupStart = false;
    if (W == u"bin") {
        // Binary data, in any destination: its bytes are not text and may look like braces.
        if (HasNum && Num > 0) Pos += std::min<size_t>(static_cast<size_t>(Num), S.size() - Pos);
        return;
    }
    if (St.Dest == dsSkip) return;
    // After "\*" only \pn is followed, for its bullet words; a group starting with another word is
    // dropped up to its closing brace.
    if (Start && Starred) {
        Starred = false;
        if (W == u"pn") {
            St.Dest = dsPn;
            return;
        }
        St.Dest = dsSkip;
        return;
    }
    if (Start) {
        if (W == u"fonttbl") {
            St.Dest = dsFontTbl;
            return;
        }
        if (W == u"colortbl") {
            St.Dest = dsColorTbl;
            return;
        }
        if (W == u"pn") {
            St.Dest = dsPn;
            return;
        }
        // These words count only at the start of a group: "{\title x}" is dropped, while \title
        // further on in a group does nothing.
        if (std::find(std::begin(kSkipped), std::end(kSkipped), W) != std::end(kSkipped)) {
            St.Dest = dsSkip;
            return;
        }
    }
    if (W == u"u") {
        // A character in any destination (font names too).
        Char(static_cast<char16_t>(Num < 0 ? Num + 65536 : Num));
        // Set after the call to Char, which would otherwise drop the very character it is given.
        SkipChars = St.Uc;
        return;
    }
    if (W == u"uc") {
        St.Uc = std::clamp(Num, 0, 16);
        return;
    }
    if (St.Dest == dsPn) {
        // Bullet belongs to the reader, so it stays set when the definition's group closes and
        // reaches the paragraph's end.
        if (W == u"pnlvlblt" || W == u"pnlvlbody" || W == u"pnlvlcont") Bullet = true;
        return;
    }
    if (St.Dest == dsFontTbl) {
        // Here \f names the entry being defined; further down the same word chooses a font for
        // text.
        if (W == u"f" && HasNum) St.FontNum = Num;
        return;
    }
    if (St.Dest == dsColorTbl) {
        const uint32_t V = static_cast<uint32_t>(std::clamp(Num, 0, 255));
        if (W == u"red")
            Red = V, ColorSet = true;
        else if (W == u"green")
            Green = V, ColorSet = true;
        else if (W == u"blue")
            Blue = V, ColorSet = true;
        return;
    }
    // Document text. A word takes the place of one replacement character after \uN.
    if (SkipChars > 0) {
        --SkipChars;
        return;
    }
    // \b and \b1 switch bold on, \b0 switches it off.
    const bool On = !HasNum || Num != 0;
    if (W == u"par" || W == u"sect" || W == u"page" || W == u"row") {
        if (St.Dest == dsText) EndParagraph();
    } else if (W == u"pard") {
        // Only the paragraph's properties are reset; the character format stays until \plain or
        // the end of the group.
        Align = raLeft;
        Bullet = false;
    } else if (W == u"ql") {
        Align = raLeft;
    } else if (W == u"qc") {
        Align = raCenter;
    } else if (W == u"qr") {
        Align = raRight;
    } else if (W == u"qj") {
        Align = raJustify;
    } else if (W == u"ls") {
        // The list tables are skipped, so the kind of list is not known: a positive list number
        // counts as a bullet, for a numbered list too.
        if (HasNum && Num > 0) Bullet = true;
    } else if (W == u"plain") {
        St.Fmt = TRtfRun();
    } else if (W == u"b") {
        St.Fmt.Bold = On;
    } else if (W == u"i") {
        St.Fmt.Italic = On;
    } else if (W == u"ul" || W == u"uld" || W == u"uldb" || W == u"ulw" || W == u"ulth" || W == u"uldash" ||
               W == u"ulwave") {
        St.Fmt.Underline = On;
    } else if (W == u"ulnone") {
        St.Fmt.Underline = false;
    } else if (W == u"fs") {
        // In half points: \fs without a number means 24, which is 12 points, and the upper limit
        // of 1998 is 999 points. \fs0 gives the default size.
        St.Fmt.HalfPoints = HasNum ? std::clamp(Num, 0, 1998) : 24;
    } else if (W == u"cf") {
        St.Fmt.Color = ColorAt(Num);
    } else if (W == u"highlight" || W == u"cb") {
        St.Fmt.Back = ColorAt(Num);
    } else if (W == u"f") {
        const auto F = Fonts.find(Num);
        // The document's default font is kept as the empty font, as is a number not in the table,
        // so such text has the same format as text without any \f.
        St.Fmt.Font = Num == DefFont || F == Fonts.end() ? TRtfFont() : F->second;
    } else if (W == u"deff") {
        DefFont = Num;
    } else {
        for (const TSymbolWord &Sym : kSymbols)
            if (W == Sym.Word) {
                // SkipChars is 0 here, because a pending replacement has already been counted
                // above, so the symbol is not dropped.
                Char(Sym.Char);
                break;
            }
    }
}

// Reads the text in one pass and fails only on too deep nesting. It stops at the brace that closes
// the first group, so what follows the document is not read; a text that ends earlier keeps the
// paragraphs found so far.
bool TReader::Run(TRtfDocument &Doc) {
    Out = &Doc;
    bool Done = false;
    while (Pos < S.size() && !Done) {
        const char16_t C = S[Pos++];
        if (C == u'{') {
            // With 200 groups open the next opening brace is refused, which bounds the saved
            // states.
            if (Stack.size() >= static_cast<size_t>(kRtfMaxDepth)) {
                LastError = u"RTF te diep genest";
                return false;
            }
            // St itself is not reset: the new group starts with the format and destination of the
            // one around it.
            Stack.push_back(St);
            if (St.Dest == dsFontTbl) FontName.clear();
            GroupStart = true;
            Starred = false;
            SkipChars = 0;
        } else if (C == u'}') {
            if (Stack.empty()) break;
            St = Stack.back();
            Stack.pop_back();
            Done = Stack.empty();
            GroupStart = false;
            Starred = false;
            SkipChars = 0;
        } else if (C == u'\\') {
            if (Pos >= S.size()) break;
            const char16_t N = S[Pos];
            if ((N >= u'a' && N <= u'z') || (N >= u'A' && N <= u'Z')) {
                const size_t B = Pos;
                while (Pos < S.size() && Pos - B < 32 &&
                       ((S[Pos] >= u'a' && S[Pos] <= u'z') || (S[Pos] >= u'A' && S[Pos] <= u'Z')))
                    ++Pos;
                const std::u16string_view W = S.substr(B, Pos - B);
                bool Neg = false, HasNum = false;
                int64_t Num = 0;
                if (Pos < S.size() && S[Pos] == u'-') Neg = true, ++Pos;
                // Digits after the tenth are passed over without being added, so Num cannot
                // overflow: eleven nines give 9999999999, which the clamp below makes 2147483647.
                for (int Digits = 0; Pos < S.size() && S[Pos] >= u'0' && S[Pos] <= u'9'; ++Pos, ++Digits)
                    if (Digits < 10) Num = Num * 10 + (S[Pos] - u'0'), HasNum = true;
                // One space belongs to the word as its end; a second one is text.
                if (Pos < S.size() && S[Pos] == u' ') ++Pos;
                Num = std::clamp<int64_t>(Neg ? -Num : Num, INT32_MIN, INT32_MAX);
                Word(W, HasNum, static_cast<int32_t>(Num));
            } else {
                ++Pos;
                const bool Start = GroupStart;
                GroupStart = false;
                if (N == u'*') {
                    Starred = Start;
                    // The word after "\*" must still count as the group's first, or Word would not
                    // see the mark as applying to it.
                    GroupStart = Start;
                } else if (N == u'\'') {
                    int32_t V = 0, Got = 0;
                    for (; Got < 2 && Pos < S.size(); ++Got, ++Pos) {
                        const char16_t H = S[Pos];
                        const int32_t D = H >= u'0' && H <= u'9'   ? H - u'0'
                                          : H >= u'a' && H <= u'f' ? H - u'a' + 10
                                          : H >= u'A' && H <= u'F' ? H - u'A' + 10
                                                                   : -1;
                        if (D < 0) break;
                        V = V * 16 + D;
                    }
                    // \'e9 gives 14 * 16 + 9 = 233, the letter é. The digits are read in a skipped
                    // group as well, so that they are passed over with the rest.
                    if (St.Dest != dsSkip) Char(Cp1252Char(static_cast<unsigned char>(V)));
                } else if (St.Dest != dsSkip) {
                    switch (N) {
                    case u'\\':
                    case u'{':
                    case u'}':
                        Char(N);
                        break;
                    case u'~':
                        Char(0x00A0);
                        break;
                    case u'_':
                        Char(0x2011);
                        break;
                    // A backslash before a line end means \par. Of a \r\n pair the \r is taken
                    // here and the \n is then ignored as a line end of the file.
                    case u'\r':
                    case u'\n':
                        Word(u"par", false, 0);
                        break;
                    case u'\t':
                        Char(u'\t');
                        break;
                    default: // \- (optional hyphen), \| and \: (formula and index marks) show nothing
                        if (SkipChars > 0) --SkipChars;
                        break;
                    }
                }
            }
        } else if (C == u'\r' || C == u'\n') {
            // Line ends of the file are not text.
        } else {
            // Line ends do not come here, so a control word on the line after an opening brace can
            // still choose the group's destination.
            GroupStart = false;
            if (St.Dest != dsSkip && (C >= 0x20 || C == u'\t')) Char(C);
        }
    }
    // After a final \par there are no runs left, so no empty paragraph is added at the end.
    if (!Par.Runs.empty()) EndParagraph(true);
    return true;
}

// Writes text so that only 7-bit characters remain and no character of it can be taken for RTF
// syntax.
void AppendEscaped(std::u16string &Out, std::u16string_view Text) {
    for (const char16_t C : Text) {
        if (C == u'\\' || C == u'{' || C == u'}') {
            Out += u'\\';
            Out += C;
        } else if (C == u'\t') {
            // The reader takes the space as the end of the word; without it a letter that follows
            // would become part of the word.
            Out += u"\\tab ";
        } else if (C == 0x2028 || C == u'\n') {
            Out += u"\\line ";
        } else if (C < 0x20) {
            // Control characters are not text.
        } else if (C < 0x80) {
            Out += C;
        } else {
            Out += u"\\u";
            const int32_t V = C > 32767 ? static_cast<int32_t>(C) - 65536 : C;
            const std::string Num = std::to_string(V);
            Out.append(Num.begin(), Num.end());
            Out += u'?';
        }
    }
}

void AppendNumber(std::u16string &Out, std::u16string_view Word, int64_t N) {
    Out += Word;
    const std::string Num = std::to_string(N);
    Out.append(Num.begin(), Num.end());
}

} // namespace

bool IsRtf(std::u16string_view Text) {
    const size_t B = Text.find_first_not_of(u" \t\r\n");
    return B != std::u16string_view::npos && Text.substr(B, 5) == u"{\\rtf";
}

bool RtfRead(std::u16string_view Text, TRtfDocument &Doc) {
    // Emptied before the checks, so a refused text leaves nothing of an earlier document.
    Doc = TRtfDocument();
    if (Text.size() > kRtfMaxSize) {
        LastError = u"RTF te groot";
        return false;
    }
    if (!IsRtf(Text)) {
        LastError = u"Geen RTF-tekst";
        return false;
    }
    // IsRtf has shown that only blanks come before the first brace, so the search succeeds and Run
    // begins by opening the outermost group.
    TReader R(Text.substr(Text.find(u'{')));
    if (!R.Run(Doc)) {
        // Run may already have stored paragraphs before it failed.
        Doc = TRtfDocument();
        return false;
    }
    return true;
}

void RtfAddText(TRtfParagraph &Par, const TRtfRun &Format, std::u16string_view Text) {
    // Keeps the rule that a paragraph holds no empty run.
    if (Text.empty()) return;
    if (!Par.Runs.empty() && Par.Runs.back().SameFormat(Format)) {
        Par.Runs.back().Text += Text;
        return;
    }
    TRtfRun R = Format;
    // Only the format of Format counts; text it may carry is replaced.
    R.Text = Text;
    Par.Runs.push_back(std::move(R));
}

std::u16string RtfWrite(const TRtfDocument &Doc) {
    std::vector<TRtfFont> Fonts;
    std::vector<uint32_t> Colors;
    // Gives the position counted from 1, adding a value at its first use: the first colour gets 1,
    // another colour 2, and the first one again 1. Number 0 is left for the default entry of each
    // table.
    const auto IndexOf = [](auto &List, const auto &Value) {
        const auto It = std::find(List.begin(), List.end(), Value);
        if (It != List.end()) return static_cast<int64_t>(It - List.begin()) + 1;
        List.push_back(Value);
        return static_cast<int64_t>(List.size());
    };
    std::u16string Body;
    for (const TRtfParagraph &P : Doc.Paragraphs) {
        Body += u"\\pard";
        // The \pntext group shows a bullet in programs that do not know \pn. The reader here skips
        // it and takes the bullet from \pnlvlblt.
        if (P.Bullet) Body += u"{\\pntext\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnindent360{\\pntxtb\\'B7}}\\fi-360\\li720";
        if (P.Align == raCenter) Body += u"\\qc";
        if (P.Align == raRight) Body += u"\\qr";
        if (P.Align == raJustify) Body += u"\\qj";
        for (const TRtfRun &R : P.Runs) {
            // A group for each run ends its format at the closing brace, so no words are needed to
            // switch bold or a colour off again.
            Body += u'{';
            if (R.Bold) Body += u"\\b";
            if (R.Italic) Body += u"\\i";
            if (R.Underline) Body += u"\\ul";
            if (R.HalfPoints > 0) AppendNumber(Body, u"\\fs", R.HalfPoints);
            if (R.Color != kRtfNoColor) AppendNumber(Body, u"\\cf", IndexOf(Colors, R.Color));
            if (R.Back != kRtfNoColor) AppendNumber(Body, u"\\highlight", IndexOf(Colors, R.Back));
            if (!R.Font.empty()) AppendNumber(Body, u"\\f", IndexOf(Fonts, R.Font));
            // The space ends the last format word. In a run without such words it would be read as
            // text, so it is left out.
            if (Body.back() != u'{') Body += u' ';
            AppendEscaped(Body, R.Text);
            Body += u'}';
        }
        Body += u"\\par";
    }
    // Font 0 is both declared and made the default, so runs without a font need no \f and come
    // back with an empty one.
    std::u16string Out = u"{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fnil Tahoma;}";
    for (size_t I = 0; I < Fonts.size(); ++I) {
        AppendNumber(Out, u"{\\f", static_cast<int64_t>(I) + 1);
        Out += u"\\fnil ";
        std::u16string Name(static_cast<std::u16string_view>(Fonts[I]));
        // A semicolon inside the name would end the table entry too early.
        std::erase(Name, u';');
        AppendEscaped(Out, Name);
        Out += u";}";
    }
    Out += u"}";
    if (!Colors.empty()) {
        // The lone semicolon makes the empty entry 0, which keeps the numbers from IndexOf in step
        // with the table.
        Out += u"{\\colortbl ;";
        for (const uint32_t C : Colors) {
            AppendNumber(Out, u"\\red", C >> 16 & 255);
            AppendNumber(Out, u"\\green", C >> 8 & 255);
            AppendNumber(Out, u"\\blue", C & 255);
            Out += u';';
        }
        Out += u'}';
    }
    // The body must follow the tables, because the reader looks up \f and \cf at the moment it
    // meets them.
    Out += Body;
    Out += u'}';
    return Out;
}

std::u16string RtfPlainText(const TRtfDocument &Doc) {
    std::u16string Out;
    for (size_t I = 0; I < Doc.Paragraphs.size(); ++I) {
        if (I > 0) Out += u'\n';
        for (const TRtfRun &R : Doc.Paragraphs[I].Runs)
            for (const char16_t C : R.Text)
                Out += C == 0x2028 ? u'\n' : C;
    }
    return Out;
}

std::u16string RtfBytesToText(std::string_view Bytes) {
    return Cp1252ToText(Bytes);
}
