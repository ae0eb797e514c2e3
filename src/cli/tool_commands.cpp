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

const char kHelp[] =
    "Usage: mandolo-cli [--xpath DIR] [--xdatapath DIR] COMMAND ...\n"
    "\n"
    "Commands:\n"
    "  --help                      show this text\n"
    "  --version                   show the program version\n"
    "  lh5 encode IN OUT [--fast]  write the raw -lh5- stream of IN to OUT and print its size\n"
    "                              (smallest; --fast: about five times faster, as the program saves)\n"
    "  lh5 decode IN SIZE OUT      decode the raw stream IN to exactly SIZE bytes in OUT\n"
    "  crc32 FILE                  print the CRC-32 of FILE\n"
    "  rx dump FILE                print the header values and the lines of an .rx file\n"
    "  rx pack DUMP OUT [--store]  build an .rx file from the form rx dump prints\n"
    "  rx check FILE               load an .rx file and print ok or the reason it is refused\n"
    "  settings show               print the folders, the settings files and every setting\n"
    "  settings get ID KEY         print the value of a setting\n"
    "  settings set ID KEY VALUE   store a setting (an empty VALUE deletes it)\n"
    "  books                       list the loaded cookbooks: key, title, author, dishes\n"
    "  dishes [WORDS]              list the dishes whose name holds all the words\n"
    "  dish export BOOKKEY DISHNUMBER FILE.drx\n"
    "                              write a dish as a dish file\n"
    "  dish import FILE.drx --book BOOKKEY\n"
    "                              add the dish of a dish file to a book of your own\n"
    "  import URL|FILE|FOLDER... --book BOOKKEY [--dry-run] [--report FILE] [--columns MEANING=HEADER,...]\n"
    "                              make dishes of recipes: web pages and lists of their addresses,\n"
    "                              MealMaster, Paprika, Mealie, Tandoor, Nextcloud Cookbook, recipe JSON,\n"
    "                              CSV; each line: ok, nieuw (product not in the catalogue), tekst;\n"
    "                              each recipe: geïmporteerd, nakijken, ongewijzigd, bijgewerkt,\n"
    "                              lokaal gewijzigd, mislukt; exit 0 all, 2 some failed, 1 none\n"
    "  book new TITLE [AUTHOR]     make an empty book of your own; prints its file and key\n"
    "  product show NAME           print a product's area, stock, weights and packs\n"
    "  product set NAME piece-weight|density|unit-weight|pack|price|shop VALUE\n"
    "                              keep a fact of a product: \"150 g\", \"0,55\" (g/ml), \"teen 5 g\",\n"
    "                              \"pak 1 kg @ 1,49\" (a pack, once per size), \"1 kg @ 1,49\",\n"
    "                              \"1 kg # SHOP\"; an empty VALUE clears\n"
    "  stock show | set PRODUCT AMOUNT [UNIT] | add PRODUCT AMOUNT [UNIT] | staple PRODUCT on|off\n"
    "                              what is in the house; a staple is always there\n"
    "  plan show | day | new | clear | text TEXT | add BOOKKEY DISHNUMBER [PERSONS]\n"
    "                              show or change the planning\n"
    "  needs show | text TEXT | add NAME AMOUNT UNIT\n"
    "                              show or add extra needs\n"
    "  shoplist [--new] [--save]   print the shopping list shop by shop (--new computes a list corrected by\n"
    "                              hand anew from the planning, --save writes sldata.rx)\n"
    "  shoplist shop PRODUCT SHOP|- [--always]\n"
    "                              buy PRODUCT in SHOP for this planning (or always; - for its area's shops)\n"
    "  shops show | multi on|off | set INDEX on|off | area INDEX AREA on|off\n"
    "                              show or change the shops, which of them are on and the areas each has\n"
    "  render dish BOOKKEY DISHNUMBER [--persons N] [--pics 0|1|2|3] [--print] [--template NAME|FILE]\n"
    "  render menu [--special MENUNAME] [--print]\n"
    "  render shoplist [--template slist_browser|slist_viewer|slist_cloud] [--print]\n"
    "                              write a page as HTML (add -o FILE to write it to a file)\n"
    "  service params [--force N]  fetch and show the service's parameters\n"
    "  messages [--delete ID]      show (or delete) the service's messages (-3: all)\n"
    "  books web                   merge the web book list: local, available, new, update\n"
    "  books download FILENAME     fetch a published cookbook, keeping ratings and comments\n"
    "  cloud                       send the shopping list to the cloud\n"
    "  cloud ticks                 what the phones ticked off on the list sent last (product, amount)\n"
    "  mail FILE --to ADDRESS [--subject TEXT] --kind 1|2|3|4\n"
    "                              mail a page (1 list, 2 menu, 3 dish) or a dish file (4)\n"
    "\n"
    "Folder parameters (anywhere on the line, also as /XPath=DIR and /XDataPath=DIR):\n"
    "  --xpath DIR                 use DIR as the program folder\n"
    "  --xdatapath DIR             use DIR as the data folder\n";

bool ReadFile(const std::u16string &Name, TMemPtr &Data, size_t &Size) {
    return LoadFileToMem(Data, Size, AbsolutePath(Name));
}

int Lh5(const TArgs &W) {
    const bool Fast = W.size() == 5 && W[4] == u"--fast";
    if ((W.size() == 4 || Fast) && W[1] == u"encode") {
        TMemPtr In;
        size_t Size;
        if (!ReadFile(W[2], In, Size)) return Fail(LastError);
        // Even random bytes never need twice their size.
        std::vector<unsigned char> Out(2 * Size + 1024);
        size_t Packed = 0;
        if (!LzhEncode(In.get(), Size, Out.data(), Out.size(), Packed, Fast ? TLzhParse::Fast : TLzhParse::Best))
            return Fail(u"encoding failed");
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
        if (Count.empty() || *End || Count[0] == '-') return Fail(u"invalid size: " + W[3]);
        if (Want > LzhMaxDecodedSize(Size))
            return Fail(u"invalid size: " + W[3] + u" (the input can give at most " +
                        IntStrNZ(static_cast<int64_t>(LzhMaxDecodedSize(Size))) + u" bytes)");
        std::vector<unsigned char> Out;
        try {
            Out.resize(Want);
        } catch (const std::bad_alloc &) {
            return Fail(u"not enough memory for " + W[3] + u" bytes");
        }
        if (!LzhDecode(In.get(), Size, Out.data(), Out.size())) return Fail(LastError);
        if (!SaveMemToFile(Out.data(), Out.size(), AbsolutePath(W[4]))) return Fail(LastError);
        return 0;
    }
    return Usage("lh5 encode IN OUT [--fast] | lh5 decode IN SIZE OUT");
}

int Crc(const TArgs &W) {
    if (W.size() != 2) return Usage("crc32 FILE");
    TMemPtr In;
    size_t Size;
    if (!ReadFile(W[1], In, Size)) return Fail(LastError);
    std::printf("%08X\n", Crc32(In.get(), Size));
    return 0;
}

// ---- rx dump and rx pack ----------------------------------------------------------------------------------------
// Header lines "#name value", then "id<TAB>text" per line. In the text the code units 1, 2, 3, CR, LF and the
// backslash are written \1 \2 \3 \r \n \\, other control characters \xHH.

struct THeaderValue {
    const char *Name;
    uint32_t TRxHead::*Field;
};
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
    if (H->rXDataSize) std::printf("#XData %s\n", TextToUtf8(HexStr(RxXData(P), H->rXDataSize, 0)).c_str());
    for (int32_t I = 0; I < H->rCount; ++I)
        std::printf("%u\t%s\n", RxLineId(P, I), Escape(RxLineAt(P, I)).c_str());
    return 0;
}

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
        if (End == std::string::npos) End = Text.size();
        const std::string Line = Text.substr(At, End - At);
        At = End + 1;
        ++LineNo;
        auto Bad = [&] {
            return Fail(u"line " + IntStrNZ(static_cast<int64_t>(LineNo)) + u": not in the form of rx dump");
        };
        if (!Line.empty() && Line[0] == '#') {
            const size_t Space = Line.find(' ');
            const std::string Name = Line.substr(1, Space == std::string::npos ? std::string::npos : Space - 1);
            const std::string Value = Space == std::string::npos ? "" : Line.substr(Space + 1);
            if (Name.empty()) continue; // "# text" is a comment
            if (Name == "XData") {
                XHex = Value;
                continue;
            }
            char *E = nullptr;
            const unsigned long N = std::strtoul(Value.c_str(), &E, 10);
            if (Value.empty() || *E) return Bad();
            if (Name == "rFlags") Flags = static_cast<uint32_t>(N);
            for (const THeaderValue &V : kHeaderValues)
                if (Name == V.Name) Values.*V.Field = static_cast<uint32_t>(N);
            if (Name == "rXDataSize") XSize = static_cast<uint32_t>(N);
            continue;
        }
        if (!Created) {
            if (!RxNew(P, Flags, 0) || !RxSetXDataSize(P, XSize)) return Fail(u"out of memory");
            Created = true;
        }
        const size_t Tab = Line.find('\t');
        if (Tab == std::string::npos) return Bad();
        char *E = nullptr;
        const std::string IdText = Line.substr(0, Tab);
        const unsigned long Id = std::strtoul(IdText.c_str(), &E, 10);
        std::u16string LineText;
        if (IdText.empty() || *E || !Unescape(Line.substr(Tab + 1), LineText)) return Bad();
        RxAppendVerbatim(P, LineText, static_cast<uint32_t>(Id));
    }
    if (!Created && (!RxNew(P, Flags, 0) || !RxSetXDataSize(P, XSize))) return Fail(u"out of memory");
    if (XHex.size() != 2ull * XSize) return Fail(u"the XData line does not match rXDataSize");
    for (uint32_t I = 0; I < XSize; ++I)
        RxXData(P)[I] = static_cast<unsigned char>(std::strtoul(XHex.substr(2 * I, 2).c_str(), nullptr, 16));
    for (const THeaderValue &V : kHeaderValues)
        if (V.Field != &TRxHead::rXDataSize) P.Head()->*V.Field = Values.*V.Field;
    const std::u16string Target = AbsolutePath(Out);
    RemoveStaleSaveFiles(ExtractFilePath(Target), ExtractFileName(Target));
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
        std::printf("%s\n", TextToUtf8(LastError).c_str());
        return 1;
    }
    if ((W.size() == 4 || (W.size() == 5 && W[4] == u"--store")) && W[1] == u"pack")
        return RxPackDump(W[2], W[3], W.size() == 5);
    return Usage("rx dump FILE | rx pack DUMP OUT [--store] | rx check FILE");
}

// ---- settings -----------------------------------------------------------------------------------------------------

int Settings(const TArgs &W) {
    const bool Show = W.size() == 2 && W[1] == u"show";
    const bool Get = W.size() == 4 && W[1] == u"get";
    const bool Set = W.size() == 5 && W[1] == u"set";
    int64_t Id = 0, Key = 0;
    if (!Show && !Get && !Set) return Usage("settings show | settings get ID KEY | settings set ID KEY VALUE");
    if (!Show && (!ParseNumber(W[2], 1, 255, Id) || !ParseNumber(W[3], INT32_MIN, INT32_MAX, Key)))
        return Fail(u"ID must be 1 to 255 and KEY a number");
    // The same folders and files as the desktop program, without its single-instance check.
    ResolveFolders(fmAuto, u"");
    if (!OpenSettings(smTwoFiles, u"mandolo")) return Fail(LastError);
    int Status = 0;
    if (Show) {
        std::printf("program folder: %s\ndata folder: %s\nstore mode: %d\nconfig file: %s\nlocal file: %s\n",
                    TextToUtf8(ProgramFolder).c_str(), TextToUtf8(DataFolder).c_str(), SettingsMode(),
                    TextToUtf8(ConfigFileName()).c_str(), TextToUtf8(LocalFileName()).c_str());
        const TRxP &Store = SettingsStore();
        for (int32_t I = 0; I < RxCount(Store, 0); ++I) {
            const TTextPtr Line = RxLineAt(Store, I);
            std::printf("%u\t%s\t%s\n", RxLineId(Store, I), Escape(FieldStr(Line, 0).c_str()).c_str(),
                        Escape(FieldPtr(Line, 1, 0)).c_str());
        }
    } else if (Get) {
        const TTextPtr Value = GetSettingText(static_cast<uint32_t>(Id), static_cast<int32_t>(Key));
        if (Value)
            std::printf("%s\n", Escape(Value).c_str());
        else
            Status = Fail(u"setting " + W[2] + u" " + W[3] + u" is not set");
    } else {
        std::u16string Value;
        if (!Unescape(TextToUtf8(W[4]), Value)) return Fail(u"invalid escape in VALUE");
        SetSettingText(Value, static_cast<uint32_t>(Id), static_cast<int32_t>(Key));
        if (SettingsNoSave())
            Status = Fail(u"settings are not saved: the config file is read-only or in use by a running copy");
        else if (!SaveSettings(true))
            Status = Fail(u"the setting is not saved: " + LastError);
    }
    FinalizeFoundation();
    return Status;
}

} // namespace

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

int RunGuarded(int (*Run)(int, char **), int argc, char **argv) {
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc &) {
        return Fail(u"not enough memory");
    }
}

int StartCommandLine(int argc, char **argv) {
    TArgs Args;
    for (int I = 1; I < argc; ++I)
        Args.push_back(Utf8ToText(argv[I]));
    if (!InitProgram(Args)) return Fail(LastError);
    ProductName = u"Mandolo";
    // The data tools take the folder parameters as they stand; settings resolve them as the program does.
    if (!ProgramArgs.XPath.empty()) ProgramFolder = WithTrailingSlash(AbsolutePath(ProgramArgs.XPath));
    if (!ProgramArgs.XDataPath.empty()) DataFolder = WithTrailingSlash(AbsolutePath(ProgramArgs.XDataPath));
    if (ProgramArgs.Words.empty()) return Fail(u"no command given; try --help");
    return 0;
}
