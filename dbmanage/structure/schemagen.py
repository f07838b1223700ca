#!/usr/bin/env python3
"""Makes what follows from the structure file's working tables, at build time.

  --ads FILE      the shipped structure file: tarnwickq.ads.in with the archive twins of
                  ArchiveGroups.ini inserted (same format, byte for byte what it always was)
  --header FILE   the name constants (namespace twq::schema): one per table and one per distinct
                  field name, so that a misspelt name fails to compile
  --scripts DIR   the archive and restore scripts aaArchive*/aaRestore*.sql of every group
  --list-scripts  prints the file names --scripts writes, one a line (for CMake)

Usage: schemagen.py TEMPLATE GROUPS [--ads FILE] [--header FILE] [--scripts DIR] [--list-scripts]
"""
import argparse
import configparser
import os
import re
import sys

# Names that cannot be C++ identifiers as they are: keywords, and Qt's keyword macros.
RESERVED = set("""
alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
char32_t class compl concept const consteval constexpr constinit const_cast continue co_await
co_return co_yield decltype default delete do double dynamic_cast else enum explicit export
extern false float for friend goto if inline int long mutable namespace new noexcept not not_eq
nullptr operator or or_eq private protected public register reinterpret_cast requires return
short signed sizeof static static_assert static_cast struct switch template this thread_local
throw true try typedef typeid typename union unsigned using virtual void volatile wchar_t while
xor xor_eq signals slots emit foreach forever Q_EMIT Q_SIGNALS Q_SLOTS
""".split())


class Block:
    """One TABLE_BEGIN … INDEX_END block, kept as its lines."""

    def __init__(self, lines):
        self.lines = lines
        table = next(l for l in lines if keyword(l) == "TABLE")
        self.file = arguments(table).split("|", 1)[0]
        self.name = self.file.split(".", 1)[0]
        self.fields = [arguments(l).split("|", 1)[0] for l in lines if keyword(l) == "FIELD"]

    def twin(self):
        out = []
        for l in self.lines:
            if keyword(l) == "TABLE":
                l = l.replace(self.file, "Arc" + self.file, 1)
            out.append(l)
        return out


def keyword(line):
    return line.strip().split(" ", 1)[0]


def arguments(line):
    parts = line.strip().split(" ", 1)
    return parts[1] if len(parts) > 1 else ""


def read_structure(path):
    """The lines before the first block, and the blocks."""
    with open(path, encoding="utf-8", newline="") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    head, blocks, current = [], [], None
    for line in lines:
        if keyword(line) == "TABLE_BEGIN":
            current = [line]
            blocks.append(current)
        elif current is not None:
            current.append(line)
        else:
            head.append(line)
    return head, [Block(b) for b in blocks]


class Group:
    def __init__(self, name, section, blocks):
        self.name = name
        self.script = section["script"]
        self.master = section["master"]
        self.key = section["key"]
        self.param = section["param"]
        self.removal_params = int(section["removal_params"])
        self.removal_targets = section["removal_targets"]
        if self.removal_targets not in ("statement", "side"):
            sys.exit(f"ArchiveGroups.ini [{name}]: removal_targets is statement or side")
        self.details = " ".join(section["details"].split())
        self.names = {k: section[k] for k in ("archive1", "archive2", "restore1", "restore2")}
        by_name = {b.name: b for b in blocks}
        self.tables = []
        for t in section["tables"].split():
            if t not in by_name:
                sys.exit(f"ArchiveGroups.ini [{name}]: no table {t} in the structure file")
            block = by_name[t]
            if self.key not in block.fields:
                sys.exit(f"ArchiveGroups.ini [{name}]: table {t} has no field {self.key}")
            self.tables.append(block)
        if self.master not in by_name or self.key not in by_name[self.master].fields:
            sys.exit(f"ArchiveGroups.ini [{name}]: no master {self.master} with field {self.key}")

    def subject(self):
        # "Archive a flight: copy its details" -> "a flight"
        return self.names["archive1"].split(":", 1)[0].split(" ", 1)[1]


def read_groups(path, blocks):
    parser = configparser.ConfigParser(comment_prefixes=("#",), interpolation=None)
    parser.optionxform = str
    with open(path, encoding="utf-8") as f:
        parser.read_file(f)
    return [Group(name, parser[name], blocks) for name in parser.sections()]


def with_twins(head, blocks, groups):
    """The shipped file: each group's twins after the block of its last working table."""
    after = {}
    for g in groups:
        last = max(blocks.index(t) for t in g.tables)
        after.setdefault(last, []).extend(g.tables)
    out = list(head)
    for i, block in enumerate(blocks):
        out.extend(block.lines)
        for t in after.get(i, []):
            out.extend(t.twin())
    return "\n".join(out) + "\n"


# Scripts ------------------------------------------------------------------------------------

WIDTH = 100


def column_lines(fields, last):
    """The quoted field list, wrapped at WIDTH, indented by two; `last` ends the final line."""
    words = [f'"{f}"' for f in fields]
    lines, line = [], "  "
    for i, w in enumerate(words):
        piece = w + ("," if i + 1 < len(words) else last)
        candidate = piece if line == "  " else line + " " + piece
        if len(candidate) > WIDTH and line != "  ":
            lines.append(line)
            line = "  " + piece
        else:
            line = candidate if line != "  " else "  " + piece
    lines.append(line)
    return lines


def wrap_comment(text):
    words, lines, line = text.split(), [], "--"
    for w in words:
        if len(line) + 1 + len(w) > WIDTH:
            lines.append(line)
            line = "--"
        line += " " + w
    lines.append(line)
    return lines


def script_head(script_id, name, param, count, text):
    out = [f"-- ScriptID: {script_id}", f"-- Name: {name}"]
    out += [f"-- Param: {param}{i}=S" for i in range(1, count + 1)]
    out.append("--")
    out += wrap_comment(
        "Generated at build time by dbmanage/structure/schemagen.py from ArchiveGroups.ini and the "
        "working tables of tarnwickq.ads.in: change those, not this file.")
    out.append("--")
    out += wrap_comment(text)
    out.append("")
    return out


def copy_script(g, restore):
    script_id = ("aaRestore" if restore else "aaArchive") + g.script + "1"
    n = len(g.tables) + 1
    if restore:
        text = (f"Restoring {g.subject()}, first half: {g.details} are copied back from the archive "
                f"tables into the working tables, and its row in {g.master} is no longer marked "
                f"archived. A row whose key is already in a working table fails the unique index and "
                f"the whole restore is rolled back.")
    else:
        text = (f"Archiving {g.subject()}, first half: {g.details} are copied into the archive "
                f"tables (Arc + table name), and its row in {g.master} is marked archived (it stays, "
                f"hidden by the working filter).")
    text += (f" Every target is the {g.key}. The program runs this script and its second half in one "
             f"transaction, so the rows are either in the working tables or in the archive tables, "
             f"never in both and never lost. The column lists are spelt out, so that a twin whose "
             f"fields differ from its table's fails here instead of shifting values into the wrong "
             f"columns.")
    out = script_head(script_id, g.names["restore1" if restore else "archive1"], g.param, n, text)
    for i, t in enumerate(g.tables, 1):
        source, target = ("Arc" + t.name, t.name) if restore else (t.name, "Arc" + t.name)
        out.append(f"INSERT INTO {target} (")
        out += column_lines(t.fields, ")")
        out.append("SELECT")
        out += column_lines(t.fields, "")
        out.append(f'FROM {source} WHERE "{g.key}" = :{g.param}{i};')
        out.append("")
    archived = 0 if restore else 1
    out.append(f'UPDATE {g.master} SET "Archived" = {archived} WHERE "{g.key}" = :{g.param}{n};')
    return script_id, "\n".join(out) + "\n"


def removal_script(g, restore):
    script_id = ("aaRestore" if restore else "aaArchive") + g.script + "2"
    n = g.removal_params
    if restore:
        text = (f"Restoring {g.subject()}, second half (after aaRestore{g.script}1, in the same "
                f"transaction): the rows that are back in the working tables leave the archive tables.")
    else:
        text = (f"Archiving {g.subject()}, second half (after aaArchive{g.script}1, in the same "
                f"transaction): the rows copied into the archive tables leave the working tables.")
    text += (f" Every target is the {g.key}; only rows whose key reached the other side are removed, so "
             f"a first half that copied nothing can never make this half lose a row.")
    out = script_head(script_id, g.names["restore2" if restore else "archive2"], g.param, n, text)
    for i, t in enumerate(g.tables, 1):
        if g.removal_targets == "side":
            p, q = f":{g.param}1", f":{g.param}2"
        else:
            p = q = f":{g.param}{min(i, n)}"
        row = t.fields[0]
        doomed, kept = ("Arc" + t.name, t.name) if restore else (t.name, "Arc" + t.name)
        out.append(f'DELETE FROM {doomed} WHERE "{g.key}" = {p}')
        out.append(f'  AND "{row}" IN (SELECT "{row}" FROM {kept} WHERE "{g.key}" = {q});')
        out.append("")
    out.pop()
    return script_id, "\n".join(out) + "\n"


def scripts(groups):
    for g in groups:
        for restore in (False, True):
            yield copy_script(g, restore)
            yield removal_script(g, restore)


# Name constants -----------------------------------------------------------------------------

def identifier(name):
    """A name as a C++ identifier: other characters become "_", a leading digit gets a "_"
    before it, a reserved word a "_" after it."""
    ident = re.sub(r"[^A-Za-z0-9_]", "_", name)
    if ident[0].isdigit():
        ident = "_" + ident
    if ident in RESERVED:
        ident += "_"
    return ident


def constants(names):
    seen = {}
    out = []
    for name in sorted(set(names)):
        ident = identifier(name)
        if ident in seen:
            sys.exit(f"schemagen: {name} and {seen[ident]} make the same identifier {ident}")
        seen[ident] = name
        out.append(f'inline const QString {ident} = QStringLiteral("{name}");')
    return out


def header(blocks):
    tables = [b.name for b in blocks]
    fields = [f for b in blocks for f in b.fields]
    out = [
        "// Generated at build time by dbmanage/structure/schemagen.py from the structure file",
        "// (tarnwickq.ads.in and the archive twins of ArchiveGroups.ini): do not edit.",
        "#pragma once",
        "",
        "#include <QString>",
        "",
        "// The names of the tables and fields of the structure file, one constant each, so that a",
        "// misspelt name fails to compile. A constant is a QString made once from static data: using",
        "// it neither allocates nor copies. A name that is no C++ identifier as it stands is mangled:",
        "// a leading digit gets a \"_\" before it (\"142_Training\" is _142_Training), a character",
        "// other than a letter, digit or \"_\" becomes \"_\", a reserved word gets a \"_\" after it.",
        "namespace twq::schema {",
        "",
        "// Table names as the structure file writes them, without the file extension.",
        "namespace table {",
    ]
    out += constants(tables)
    out += ["}  // namespace table", "", "// Every field name of any table, each once.", "namespace field {"]
    out += constants(fields)
    out += ["}  // namespace field", "", "}  // namespace twq::schema", ""]
    return "\n".join(out)


def write_if_changed(path, text):
    """Writes only a changed file, so that what depends on it is not rebuilt for nothing."""
    try:
        with open(path, encoding="utf-8", newline="") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("template")
    ap.add_argument("groups")
    ap.add_argument("--ads")
    ap.add_argument("--header")
    ap.add_argument("--scripts")
    ap.add_argument("--list-scripts", action="store_true")
    args = ap.parse_args()

    head, blocks = read_structure(args.template)
    groups = read_groups(args.groups, blocks)
    if args.list_scripts:
        for script_id, _ in scripts(groups):
            print(script_id + ".sql")
    if args.ads:
        write_if_changed(args.ads, with_twins(head, blocks, groups))
    if args.header:
        twins = [b for g in groups for b in g.tables]
        all_blocks = blocks + [Block(t.twin()) for t in twins]
        write_if_changed(args.header, header(all_blocks))
    if args.scripts:
        for script_id, text in scripts(groups):
            write_if_changed(os.path.join(args.scripts, script_id + ".sql"), text)


if __name__ == "__main__":
    main()
