/*
 * Carries out the commands that work on files and settings without loading the kitchen data:
 * packing and unpacking, checksums, .rx files as text, and the settings store. ToolCommand picks
 * the function by the first word, and each function checks its own words, does its work and
 * returns an exit status. The start of a run is here as well: RunGuarded wraps it against running
 * out of memory, and StartCommandLine must succeed before a command is chosen, since it sets up
 * the words and folders the functions rely on.
 */
#include "cli/tool_commands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/command_line.h"
#include "foundation/crc32.h"
#include "foundation/fields.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/last_error.h"
#include "foundation/lzh.h"
#include "foundation/numbers.h"
#include "foundation/settings.h"
#include "foundation/text.h"
#include "records/rx_files.h"

namespace {

// Covers the commands of all the groups, not just those handled here. A changed argument therefore
// needs both this text and the Usage line of its command changed.
const char kHelp[] =
    "Gebruik: mandolo-cli [--xpath MAP] [--xdatapath MAP] OPDRACHT ...\n"
    "\n"
    "Opdrachten:\n"
    "  --help                      deze tekst\n"
    "  --version                   de versie van het programma\n"
    "  lh5 encode IN UIT [--fast]  schrijf de kale -lh5-stroom van IN naar UIT en toon de grootte\n"
    "                              (zo klein mogelijk; --fast: ongeveer vijf keer sneller, zoals het programma "
    "bewaart)\n"
    "  lh5 decode IN GROOTTE UIT   pak de kale stroom IN uit tot precies GROOTTE bytes in UIT\n"
    "  crc32 BESTAND               toon de CRC-32 van BESTAND\n"
    "  rx dump BESTAND             toon de kopwaarden en de regels van een .rx-bestand\n"
    "  rx pack DUMP UIT [--store]  maak een .rx-bestand uit de vorm die rx dump toont\n"
    "  rx check BESTAND            laad een .rx-bestand en toon ok of waarom het geweigerd wordt\n"
    "  settings show               toon de mappen, de instellingenbestanden en elke instelling\n"
    "  settings get ID SLEUTEL     toon de waarde van een instelling\n"
    "  settings set ID SLEUTEL WAARDE\n"
    "                              bewaar een instelling (een lege WAARDE wist haar)\n"
    "  books                       de geladen kookboeken: sleutel, titel, auteur, gerechten\n"
    "  dishes [WOORDEN]            de gerechten met alle woorden in hun naam\n"
    "  dish export BOEK NUMMER BESTAND.drx\n"
    "                              schrijf een gerecht als gerechtbestand\n"
    "  dish import BESTAND.drx --book BOEK\n"
    "                              voeg het gerecht van een gerechtbestand toe aan een eigen boek\n"
    "  import ADRES|BESTAND|MAP... --book BOEK [--dry-run] [--report BESTAND] [--columns BETEKENIS=KOP,...]\n"
    "                              maak gerechten van recepten: webpagina's en lijsten van hun adressen,\n"
    "                              MealMaster, Paprika, Mealie, Tandoor, Nextcloud Cookbook, recept-JSON,\n"
    "                              CSV; elke regel: ok, nieuw (product niet in de catalogus), tekst;\n"
    "                              elk recept: geïmporteerd, nakijken, ongewijzigd, bijgewerkt,\n"
    "                              lokaal gewijzigd, mislukt; afloop 0 alles, 2 enkele mislukt, 1 geen\n"
    "  book new TITEL [AUTEUR]     maak een leeg eigen boek; toont zijn bestand en sleutel\n"
    "  product show NAAM           toon de afdeling, voorraad, gewichten en verpakkingen van een product\n"
    "  product set NAAM piece-weight|density|unit-weight|pack|price|shop|list WAARDE\n"
    "                              bewaar een gegeven van een product: \"150 g\", \"0,55\" (g/ml), \"teen 5 g\",\n"
    "                              \"pak 1 kg @ 1,49\" (een verpakking, een per grootte), \"1 kg @ 1,49\",\n"
    "                              \"1 kg # WINKEL\", list kopen|memo|nooit; een lege WAARDE wist\n"
    "  stock show | set PRODUCT HOEVEELHEID [EENHEID] | add PRODUCT HOEVEELHEID [EENHEID]\n"
    "        | staple PRODUCT on|off\n"
    "                              wat in huis is; wat altijd in huis is (staple) komt nooit op de lijst\n"
    "  plan show | day | new | clear | text TEKST | add BOEK NUMMER [PERSONEN]\n"
    "                              toon of wijzig de planning\n"
    "  needs show | text TEKST | add NAAM HOEVEELHEID EENHEID\n"
    "                              toon of voeg extra benodigdheden toe\n"
    "  shoplist [--new] [--save]   toon de boodschappenlijst per winkel (--new berekent een met de hand\n"
    "                              gewijzigde lijst opnieuw uit de planning, --save schrijft sldata.rx)\n"
    "  shoplist shop PRODUCT WINKEL|- [--always]\n"
    "                              koop PRODUCT in WINKEL voor deze planning (of altijd; - voor de winkels\n"
    "                              van zijn afdeling)\n"
    "  shops show | multi on|off | set NUMMER on|off | area NUMMER AFDELING on|off\n"
    "                              toon of wijzig de winkels, welke aan staan en welke afdelingen elk heeft\n"
    "  render dish BOEK NUMMER [--persons N] [--pics 0|1|2|3] [--print] [--template NAAM|BESTAND]\n"
    "  render menu [--special MENUNAAM] [--print]\n"
    "  render shoplist [--template slist_browser|slist_viewer|slist_cloud] [--print]\n"
    "                              schrijf een pagina als HTML (met -o BESTAND naar een bestand)\n"
    "  service params [--force N]  haal de parameters van de dienst op en toon ze\n"
    "  messages [--delete ID]      toon (of wis) de berichten van de dienst (-3: alle)\n"
    "  books web                   voeg de boekenlijst van het web samen: lokaal, beschikbaar, nieuw, bijwerken\n"
    "  books download BESTANDSNAAM haal een gepubliceerd kookboek op, met behoud van waarderingen en commentaar\n"
    "  cloud                       stuur de boodschappenlijst naar de cloud\n"
    "  cloud ticks                 wat de telefoons afvinkten op de laatst verstuurde lijst (product, hoeveelheid)\n"
    "  mail BESTAND --to ADRES [--subject TEKST] --kind 1|2|3|4\n"
    "                              mail een pagina (1 lijst, 2 menu, 3 gerecht) of een gerechtbestand (4)\n"
    "\n"
    "Mappen (overal op de regel, ook als /XPath=MAP en /XDataPath=MAP):\n"
    "  --xpath MAP                 gebruik MAP als programmamap\n"
    "  --xdatapath MAP             gebruik MAP als gegevensmap\n";

// On false the reason is in LastError, which the callers print; Size is to be used only after
// true.
bool ReadFile(const std::u16string &Name, TMemPtr &Data, size_t &Size) {
    return LoadFileToMem(Data, Size, AbsolutePath(Name));
}

int Lh5(const TArgs &W) {
    // With five words, encode is accepted only if the last is --fast. Anything else matches
    // neither branch and falls through to the usage line.
    const bool Fast = W.size() == 5 && W[4] == u"--fast";
    if ((W.size() == 4 || Fast) && W[1] == u"encode") {
        TMemPtr In;
        size_t Size;
        if (!ReadFile(W[2], In, Size)) return Fail(LastError);
        // Even random bytes never need twice their size.
        std::vector<unsigned char> Out(2 * Size + 1024);
        // The 1024 extra bytes give even an empty input some room: 0 bytes get a buffer of 1024,
        // and 1000 bytes get 3024. LzhEncode reports in Packed how much of it was used.
        size_t Packed = 0;
        if (!LzhEncode(In.get(), Size, Out.data(), Out.size(), Packed, Fast ? TLzhParse::Fast : TLzhParse::Best))
            return Fail(u"inpakken mislukt");
        // Only the first Packed bytes are the stream; the rest of the buffer is spare. The number
        // printed next is this packed size, not the GROOTTE that decode needs, which is the size
        // of the original.
        if (!SaveMemToFile(Out.data(), Packed, AbsolutePath(W[3]))) return Fail(LastError);
        std::printf("%zu\n", Packed);
        return 0;
    }
    if (W.size() == 5 && W[1] == u"decode") {
        TMemPtr In;
        size_t Size;
        if (!ReadFile(W[2], In, Size)) return Fail(LastError);
        const std::string Count = TextToUtf8(W[3]);
        char *End = nullptr;
        const unsigned long long Want = std::strtoull(Count.c_str(), &End, 10);
        // strtoull turns "-1" into a huge number instead of refusing it, hence the test for a
        // minus. For an empty text End points at the closing zero, so *End alone would let it pass
        // as 0. A text like "12x" stops at the x and is refused.
        if (Count.empty() || *End || Count[0] == '-') return Fail(u"ongeldige grootte: " + W[3]);
        // Checked before the buffer is made, so a mistyped size cannot ask for more memory than
        // the input could ever fill. A number too big for strtoull becomes its largest value and
        // meets this bound too.
        if (Want > LzhMaxDecodedSize(Size))
            return Fail(u"ongeldige grootte: " + W[3] + u" (de invoer geeft hoogstens " +
                        IntStrNZ(static_cast<int64_t>(LzhMaxDecodedSize(Size))) + u" bytes)");
        std::vector<unsigned char> Out;
        // A size within the bound can still be more than the machine has. Catching it here names
        // the size, where RunGuarded would only report a lack of memory.
        try {
            Out.resize(Want);
        } catch (const std::bad_alloc &) {
            return Fail(u"onvoldoende geheugen voor " + W[3] + u" bytes");
        }
        if (!LzhDecode(In.get(), Size, Out.data(), Out.size())) return Fail(LastError);
        if (!SaveMemToFile(Out.data(), Out.size(), AbsolutePath(W[4]))) return Fail(LastError);
        return 0;
    }
    return Usage("lh5 encode IN UIT [--fast] | lh5 decode IN GROOTTE UIT");
}

int Crc(const TArgs &W) {
    if (W.size() != 2) return Usage("crc32 BESTAND");
    TMemPtr In;
    size_t Size;
    if (!ReadFile(W[1], In, Size)) return Fail(LastError);
    // Always eight digits, padded with zeros: a sum of 1A2B prints as 00001A2B.
    std::printf("%08X\n", Crc32(In.get(), Size));
    return 0;
}

// ---- rx dump and rx pack ----------------------------------------------------------------------------------------
// Header lines "#name value", then "id<TAB>text" per line. In the text the code units 1, 2, 3, CR, LF and the
// backslash are written \1 \2 \3 \r \n \\, other control characters \xHH.

struct THeaderValue {
    const char *Name;
    // A pointer to a member, so one table serves both ways: RxDump reads the field through it from
    // a loaded head, and RxPackDump writes the field of the same name.
    uint32_t TRxHead::*Field;
};
// The flags, the id size and the line count are left out because they are no plain values to copy
// back: RxPackDump gives the flags to RxNew, and the other two follow from building the file.
const THeaderValue kHeaderValues[] = {
    {"rRecordId", &TRxHead::rRecordId},
    {"rSerial", &TRxHead::rSerial},
    {"rVersion", &TRxHead::rVersion},
    {"rV1", &TRxHead::rV1},
    {"rV2", &TRxHead::rV2},
    {"rXDataSize", &TRxHead::rXDataSize},
};

int RxDump(const std::u16string &Name) {
    TRxP P;
    if (!RxLoad(P, AbsolutePath(Name))) return Fail(LastError);
    const TRxHead *H = P.Head();
    std::printf("#rFlags %u\n#rIDSize %u\n", H->rFlags, H->rIDSize);
    for (const THeaderValue &V : kHeaderValues)
        std::printf("#%s %u\n", V.Name, H->*V.Field);
    std::printf("#lines %d\n", H->rCount);
    // Written only when there is extra data; RxPackDump accepts a dump without this line as long
    // as rXDataSize is 0 or absent.
    if (H->rXDataSize) std::printf("#XData %s\n", TextToUtf8(HexStr(RxXData(P), H->rXDataSize, 0)).c_str());
    for (int32_t I = 0; I < H->rCount; ++I)
        std::printf("%u\t%s\n", RxLineId(P, I), Escape(RxLineAt(P, I)).c_str());
    return 0;
}

// Rebuilds an .rx file from the text RxDump prints. Header lines are collected first, the first
// data line creates the file, further lines are appended to it, and the header values are put in
// just before saving. Nothing is written to Out until the whole dump has been read without an
// error.
int RxPackDump(const std::u16string &DumpName, const std::u16string &Out, bool Store) {
    TMemPtr Data;
    size_t Size;
    if (!ReadFile(DumpName, Data, Size)) return Fail(LastError);
    const std::string Text(reinterpret_cast<const char *>(Data.get()), Size);
    TRxP P;
    uint32_t Flags = 0, XSize = 0;
    std::string XHex;
    TRxHead Values{};
    size_t LineNo = 0;
    bool Created = false;
    for (size_t At = 0; At < Text.size();) {
        size_t End = Text.find('\n', At);
        // A last line without a line feed counts as well: End becomes the text size, and At then
        // lies past it, which ends the loop.
        if (End == std::string::npos) End = Text.size();
        const std::string Line = Text.substr(At, End - At);
        At = End + 1;
        ++LineNo;
        // Lines are counted from 1, with header and comment lines included, so the number matches
        // what an editor shows.
        auto Bad = [&] {
            return Fail(u"regel " + IntStrNZ(static_cast<int64_t>(LineNo)) + u": niet in de vorm van rx dump");
        };
        // A data line starts with its id, so a # in the first position can only be a header or
        // comment. A # in the text of a line comes after the tab and is not mistaken for one.
        if (!Line.empty() && Line[0] == '#') {
            const size_t Space = Line.find(' ');
            // In "#rVersion 3" the space is at 9, so the name is the 8 characters from position 1
            // and the value is "3". Without a space the value is empty, which is refused below
            // unless the name is empty or XData.
            const std::string Name = Line.substr(1, Space == std::string::npos ? std::string::npos : Space - 1);
            const std::string Value = Space == std::string::npos ? "" : Line.substr(Space + 1);
            if (Name.empty()) continue; // "# text" is a comment
            // Taken out before the number test, since its value is hexadecimal text. It is only
            // stored here, and decoded when its size can be compared with rXDataSize.
            if (Name == "XData") {
                XHex = Value;
                continue;
            }
            char *E = nullptr;
            const unsigned long N = std::strtoul(Value.c_str(), &E, 10);
            if (Value.empty() || *E) return Bad();
            // A name that matches nothing is passed over if its value is a number. That is how
            // "#rIDSize" and "#lines" from RxDump get through without effect.
            if (Name == "rFlags") Flags = static_cast<uint32_t>(N);
            for (const THeaderValue &V : kHeaderValues)
                if (Name == V.Name) Values.*V.Field = static_cast<uint32_t>(N);
            if (Name == "rXDataSize") XSize = static_cast<uint32_t>(N);
            continue;
        }
        // RxNew needs the flags, so creation waits for the first data line; RxDump writes the
        // header ahead of it.
        if (!Created) {
            if (!RxNew(P, Flags, 0) || !RxSetXDataSize(P, XSize)) return Fail(u"onvoldoende geheugen");
            Created = true;
        }
        const size_t Tab = Line.find('\t');
        // An empty line has no tab either, so blank lines are refused, not skipped.
        if (Tab == std::string::npos) return Bad();
        char *E = nullptr;
        const std::string IdText = Line.substr(0, Tab);
        const unsigned long Id = std::strtoul(IdText.c_str(), &E, 10);
        std::u16string LineText;
        // The empty test is needed because strtoul gives 0 for an empty text, which would pass as
        // an id. The text after the first tab must be valid in the escaped form RxDump writes.
        if (IdText.empty() || *E || !Unescape(Line.substr(Tab + 1), LineText)) return Bad();
        RxAppendVerbatim(P, LineText, static_cast<uint32_t>(Id));
    }
    // A dump without data lines never reached the creation in the loop. The file is made here, so
    // that the steps below have a head and a place for the extra data.
    if (!Created && (!RxNew(P, Flags, 0) || !RxSetXDataSize(P, XSize))) return Fail(u"onvoldoende geheugen");
    // Two digits per byte: rXDataSize 3 needs exactly 6 digits. The factor 2ull makes the product
    // 64 bits wide, so a very large size cannot wrap round to a small one and match. With no extra
    // data both sides are 0.
    if (XHex.size() != 2ull * XSize) return Fail(u"de XData-regel past niet bij rXDataSize");
    // With "0aff", byte 0 comes from "0a" and is 10, and byte 1 comes from "ff" and is 255.
    for (uint32_t I = 0; I < XSize; ++I)
        RxXData(P)[I] = static_cast<unsigned char>(std::strtoul(XHex.substr(2 * I, 2).c_str(), nullptr, 16));
    // Done after the lines are in, so the values of the dump replace whatever building the file
    // left in these fields. One that the dump does not name becomes 0, as Values starts zeroed.
    // rXDataSize is passed over because RxSetXDataSize has already set it together with its
    // storage.
    for (const THeaderValue &V : kHeaderValues)
        if (V.Field != &TRxHead::rXDataSize) P.Head()->*V.Field = Values.*V.Field;
    const std::u16string Target = AbsolutePath(Out);
    RemoveStaleSaveFiles(ExtractFilePath(Target), ExtractFileName(Target));
    // The last argument of RxSave asks for packing, so it is the reverse of --store.
    if (!RxSave(P, Target, !Store)) return Fail(LastError);
    return 0;
}

int Rx(const TArgs &W) {
    if (W.size() == 3 && W[1] == u"dump") return RxDump(W[2]);
    if (W.size() == 3 && W[1] == u"check") {
        TRxP P;
        if (RxLoad(P, AbsolutePath(W[2]))) {
            std::puts("ok");
            return 0;
        }
        // The reason goes to standard output, just as "ok" does; the status tells a script which
        // of the two it got.
        std::printf("%s\n", TextToUtf8(LastError).c_str());
        return 1;
    }
    // The test has already established that a fifth word is --store, so the count alone can serve
    // as the Store argument.
    if ((W.size() == 4 || (W.size() == 5 && W[4] == u"--store")) && W[1] == u"pack")
        return RxPackDump(W[2], W[3], W.size() == 5);
    return Usage("rx dump BESTAND | rx pack DUMP UIT [--store] | rx check BESTAND");
}

// ---- settings -----------------------------------------------------------------------------------------------------

int Settings(const TArgs &W) {
    // The three forms differ in their number of words, so at most one of these is true, and the
    // branches below can treat set as what remains.
    const bool Show = W.size() == 2 && W[1] == u"show";
    const bool Get = W.size() == 4 && W[1] == u"get";
    const bool Set = W.size() == 5 && W[1] == u"set";
    int64_t Id = 0, Key = 0;
    if (!Show && !Get && !Set) return Usage("settings show | settings get ID SLEUTEL | settings set ID SLEUTEL WAARDE");
    // For show there is no W[2] or W[3], so it must be tested first. The key may be negative, the
    // ID may not.
    if (!Show && (!ParseNumber(W[2], 1, 255, Id) || !ParseNumber(W[3], INT32_MIN, INT32_MAX, Key)))
        return Fail(u"ID moet 1 tot 255 zijn en SLEUTEL een getal");
    // The same folders and files as the desktop program, without its single-instance check.
    ResolveFolders(fmAuto, u"");
    if (!OpenSettings(smTwoFiles, u"mandolo")) return Fail(LastError);
    int Status = 0;
    if (Show) {
        std::printf("programmamap: %s\ngegevensmap: %s\nopslagwijze: %d\ninstellingenbestand: %s\nlokaal bestand: %s\n",
                    TextToUtf8(ProgramFolder).c_str(), TextToUtf8(DataFolder).c_str(), SettingsMode(),
                    TextToUtf8(ConfigFileName()).c_str(), TextToUtf8(LocalFileName()).c_str());
        const TRxP &Store = SettingsStore();
        // The id of a line is the setting's ID, field 0 its key and field 1 its value, so a
        // printed row gives the words that settings get and set take.
        for (int32_t I = 0; I < RxCount(Store, 0); ++I) {
            const TTextPtr Line = RxLineAt(Store, I);
            std::printf("%u\t%s\t%s\n", RxLineId(Store, I), Escape(FieldStr(Line, 0).c_str()).c_str(),
                        Escape(FieldPtr(Line, 1, 0)).c_str());
        }
    } else if (Get) {
        // A null result means the setting does not exist, which is an error here.
        const TTextPtr Value = GetSettingText(static_cast<uint32_t>(Id), static_cast<int32_t>(Key));
        if (Value)
            std::printf("%s\n", Escape(Value).c_str());
        else
            Status = Fail(u"instelling " + W[2] + u" " + W[3] + u" is niet gezet");
    } else {
        std::u16string Value;
        // Takes the escaped form that show and get print, so their output can be given back; \n
        // typed in WAARDE is stored as a line feed.
        if (!Unescape(TextToUtf8(W[4]), Value)) return Fail(u"ongeldige escape in WAARDE");
        SetSettingText(Value, static_cast<uint32_t>(Id), static_cast<int32_t>(Key));
        // SetSettingText comes before any saving, so a store that may not be written is reported
        // here instead of letting the command end as if the value were kept.
        if (SettingsNoSave())
            Status = Fail(u"instellingen niet bewaard: het instellingenbestand is alleen te lezen of in gebruik door "
                          u"een ander Mandolo");
        else if (!SaveSettings(true))
            Status = Fail(u"de instelling is niet bewaard: " + LastError);
    }
    FinalizeFoundation();
    return Status;
}

} // namespace

// Handled is set first, so each return on the way claims the command; only the end, where no word
// matched, takes it back and lets Run ask the next group.
int ToolCommand(const TArgs &W, bool &Handled) {
    Handled = true;
    const std::u16string &Command = W[0];
    if (Command == u"--help" || Command == u"-h" || Command == u"help") {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (Command == u"--version" || Command == u"version") {
        std::printf("Mandolo %s\n", TextToUtf8(VersionStr()).c_str());
        return 0;
    }
    if (Command == u"lh5") return Lh5(W);
    if (Command == u"crc32") return Crc(W);
    if (Command == u"rx") return Rx(W);
    if (Command == u"settings") return Settings(W);
    Handled = false;
    return 0;
}

// Catches a failed allocation anywhere in the run and turns it into a message and a status. Other
// exceptions are not caught here.
int RunGuarded(int (*Run)(int, char **), int argc, char **argv) {
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc &) {
        return Fail(u"onvoldoende geheugen");
    }
}

// Returns 0 to go on; any other value is the exit status, and Run stops with it. The program's own
// name in argv[0] is skipped, and the words are converted from UTF-8 before InitProgram sorts out
// the folder options.
int StartCommandLine(int argc, char **argv) {
    TArgs Args;
    for (int I = 1; I < argc; ++I)
        Args.push_back(Utf8ToText(argv[I]));
    if (!InitProgram(Args)) return Fail(LastError);
    ProductName = u"Mandolo";
    // The data tools take the folder parameters as they stand; settings resolve them as the program does.
    if (!ProgramArgs.XPath.empty()) ProgramFolder = WithTrailingSlash(AbsolutePath(ProgramArgs.XPath));
    // The trailing slash is needed because file names are put directly behind the folder, as in
    // DataFolder + u"booklist.rx". Without the option, the folder keeps the value it had.
    if (!ProgramArgs.XDataPath.empty()) DataFolder = WithTrailingSlash(AbsolutePath(ProgramArgs.XDataPath));
    // Folder options alone are not a command. This test is what allows W[0] to be read without
    // checking everywhere else.
    if (ProgramArgs.Words.empty()) return Fail(u"geen opdracht gegeven; zie --help");
    return 0;
}
