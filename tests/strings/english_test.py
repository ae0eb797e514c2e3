#!/usr/bin/env python3
"""No English left where people read: every string literal of the program's sources (windows, pages, messages, the
command line's help and messages) is searched for English words. A literal counts as English when two of its words
are English words ("of", Dutch too, is none), or when it is one English caption word alone.

    english_test.py SOURCE_DIR

The texts listed in ALLOWED are kept as they stand: captions and messages of the program's design that people know
it by (its developer windows among them), the command line's own command and option words, and words a reader of
recipes has to recognise in English pages. Anything else English fails the test with its file and line.
"""
import pathlib
import re
import sys

ENGLISH = set("""the a an and or to are was were be been not no cannot can't could couldn't would should will with
without for from at by this that these those it its there their your you we our file files folder directory error errors
failed failure unknown invalid missing found such unable must given try read write create lock saved save settings
setting memory enough command escape size encoding refused unpacks more than line lines does match only into out copy
upload download connect connection resolve subject text undefined ingredient ingredients shoplist multiselect add
please click choose select cancel delete remove show hide name amount unit shop area book dish dishes""".split())
CAPTION_WORDS = {"text", "undefined", "subject", "multiselect", "copy", "cancel", "delete", "ok + add"}

# Kept as they stand (see above); each an exact literal, or a regular expression for a family of literals.
ALLOWED = [
    # Captions and messages of the design.
    "Ok + Add", "Mail to:", "Subject:", "Upload error", "Online shoplist: ", "Multi shop", "Text", "Undefined",
    "Multiselect: gebruik CTRL of Shift", "Empty list, file not created!", "File %s created with %d books.",
    "Save shoplist.rx", "rx files|*rx|any file|*", "error creating directory ", "Error renaming file.\\r\\n",
    "Error renaming file ", "Invalid memory pointer", "Memory allocation error, ", "Not enough memory",
    "%s\\r\\nWarning, modifications will be lost!\\r\\nAre you shure?\\x01",
    "Warning, file already exists!\\r\\nShure to replace it?\\x01", "HTML save error",
    '<h4 style=\\"text-align: center; color: red\\">missing ', '<h4 style=\\"text-align: center; color: red\\">missing rsc ',
    "Post file not found: ", "Undefined error", "file not found ", "file not found", "missing key", "missing filename",
    "missing reference: ", ".rx out of memory", "RxLoadXData not enough memory",
    re.compile(r"^(Load|Save) (Rx|XData|text|to|from)\b.*"), re.compile(r".*\bfiles? \(\*?\.\w+.*"),
    re.compile(r"^(Text|RTF|Rx|text) files?\b.*"), "Text size: ", "Delete lines with id:", "Add line",
    "Save Rx as &text...", "Save text...", "Select rx file.", "Delete line", "Delete id lines", "Cancel", "Copy",
    re.compile(r"^Cancel\\x02Ok\\x02.*"),
    # The record store's refusal names the sizes of the file it refuses, for whoever restores it.
    "rx file refused: it unpacks to ", " bytes, more than ", " for its ",
    # The command line's command and option words.
    re.compile(r"^[a-z0-9 |\[\]\-.<>]*\b(plan|needs|shops|shoplist|settings|mail|render|stock|product|dish) "
               r"(show|text|add|set|get|multi|dish|menu|shop|export|import)\b.*"),
    re.compile(r"^\s*(plan|needs|shops|shoplist|settings|mail|dish \w+|messages) .*\\n$"), "text", "--subject", "subject",
    re.compile(r"^mail \S+ --to .*"),
    # Column names a CSV file of another program may have, as the person names them after --columns.
    " (name, ingredients, instructions, yield, source, picture, categories)",
    # Names of outside formats and of the service's parameters, no words for people.
    re.compile(r"^[a-z0-9_]+$"), re.compile(r"^[a-z0-9_]+(\\x01[a-z0-9_]+)*\\x01$"),
    # Words of English recipe pages the reader has to know.
    re.compile(r"^\|.*\|$"), re.compile(r".*\|(the|for|or|with|without|to|at|cut|into)\|.*"),
]

LITERAL = re.compile(r'(?:u8|u|U|L)?"((?:[^"\\\n]|\\.)*)"')


def allowed(text):
    return any(a.match(text) if isinstance(a, re.Pattern) else a == text for a in ALLOWED)


def english(text):
    words = re.findall(r"[A-Za-z']+", text)
    hits = [w for w in words if w.lower() in ENGLISH]
    return (len(words) >= 2 and len(hits) >= 2) or text.strip().lower() in CAPTION_WORDS


def main():
    root = pathlib.Path(sys.argv[1])
    found = []
    for path in sorted(root.rglob("*")):
        # The picture generator runs at build time only.
        if path.suffix not in (".cpp", ".h", ".htm") or path.name == "draw_pictures.cpp":
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            if line.lstrip().startswith(("#include", "//", "#pragma")):
                continue
            code = line if path.suffix == ".htm" else re.sub(r"//.*$", "", line)
            for match in LITERAL.finditer(code):
                text = match.group(1)
                if english(text) and not allowed(text):
                    found.append(f"{path.relative_to(root)}:{number}: {text}")
    if found:
        print("English where people read:\n  " + "\n  ".join(found))
        return 1
    print("no English left")
    return 0


if __name__ == "__main__":
    sys.exit(main())
