#!/usr/bin/env python3
# Lists the C++ functions longer than a limit (150 lines by default) and the
# source files longer than another (2,000 lines), in the files git tracks
# under the given folders of the tree (default: all of it), longest first. A
# function's length runs from the first line of its signature to its closing
# brace; a lambda counts as part of the function around it. Exits with 1 when
# it lists anything. The tree is the checkout this script belongs to, or
# --root; where that is no git checkout of its own, every source file in it
# counts but those in hidden folders and in build/. The layering test runs it.
#
#   scripts/long-functions.py                 # the whole tree
#   scripts/long-functions.py tools           # tools/ only
#   scripts/long-functions.py --function-lines 100 engine
#   scripts/long-functions.py --root /tmp/tree
import argparse
import itertools
import os
import re
import subprocess
import sys

EXTENSIONS = (".h", ".hpp", ".cpp", ".cc", ".c")
CONTROL = {"if", "for", "while", "switch", "catch", "return", "sizeof", "alignof", "decltype", "noexcept"}
QUALIFIERS = {"const", "noexcept", "override", "final", "mutable", "volatile", "&", "&&"}
ACCESS = {"public", "private", "protected"}


# What is not code, in one pass: preprocessor lines (with their
# continuations; the line end before one is part of the match), comments,
# raw and plain string and character literals, and the digit separators of
# numbers (1'000). Each branch opens with a character of its own, so that
# the search skips every other character quickly.
NOT_CODE = re.compile(
    r"""\n[ \t\r\f\v]*\#(?P<pp>(?:\\\n|[^\n])*)
      | /(?P<line>/[^\n]*)
      | /(?P<block>\*[\s\S]*?(?:\*/|\Z))
      | "(?P<raw>(?<=R")(?P<delim>[^(]*)\([\s\S]*?(?:\)(?P=delim)"|\Z))
      | '(?P<separator>(?<=[0-9a-fA-F]')(?<!u8')(?=[0-9a-zA-Z]))
      | "(?P<string>(?:\\[\s\S]|[^"\\\n])*(?:"|\n|\\?\Z))
      | '(?P<char>(?:\\[\s\S]|[^'\\\n])*(?:'|\n|\\?\Z))
    """,
    re.VERBOSE,
)
# The tokens of a line of code: a literal's stand-in with its prefix (u8, L,
# R, ...), identifiers and numbers whole, "::", "->" and "&&", and any other
# character alone.
TOKEN = re.compile(r'(?:u8R|uR|UR|LR|u8|u|U|L|R)?""|\w+|::|->|&&|[^ \t\r\f\v]')


def stand_in(match):
    """What stands in for a piece that is not code: as many line ends as it
    spans, so that lines keep their numbers, and for a literal "" where it
    starts."""
    ends = "\n" * match.group(0).count("\n")
    if match.group("pp") is not None:
        return ends
    if match.group("line") is not None or match.group("block") is not None or match.group("separator") is not None:
        # What stands on either side stays apart.
        return " " + ends
    return '""' + ends


def tokens(text):
    """The tokens of C++ source as (text, line), without comments, literals
    and preprocessor lines (a literal is one token, ""). Identifiers and
    numbers are whole tokens; any other character is a token of its own but
    for "::", "->" and "&&"."""
    # A line end in front, so that a preprocessor line opens on one.
    code = NOT_CODE.sub(stand_in, "\n" + text).split("\n")
    out = []
    for number in range(1, len(code)):
        found = TOKEN.findall(code[number])
        if '""' in code[number]:
            found = ['""' if token.endswith('""') else token for token in found]
        out.extend(zip(found, itertools.repeat(number)))
    return out


def matching_open(toks, close_index, open_char, close_char):
    depth = 0
    for k in range(close_index, -1, -1):
        if toks[k][0] == close_char:
            depth += 1
        elif toks[k][0] == open_char:
            depth -= 1
            if depth == 0:
                return k
    return -1


def function_head(toks, brace):
    """The index of the ')' that closes a function's parameters before the
    body that opens at `brace`, or -1 when the brace opens anything else."""
    k = brace - 1
    while k >= 0:
        word = toks[k][0]
        if word in QUALIFIERS:
            k -= 1
        elif word == ")" and k >= 1:
            # noexcept(...) or a constructor's initialiser: look before it.
            open_index = matching_open(toks, k, "(", ")")
            if open_index > 0 and toks[open_index - 1][0] == "noexcept":
                k = open_index - 2
                continue
            return k
        else:
            break
    # A trailing return type: ") -> Type {".
    j = k
    while j >= 0 and (toks[j][0] not in ("->", ";", "{", "}", "(", ")")):
        j -= 1
    if j >= 1 and toks[j][0] == "->" and toks[j - 1][0] == ")":
        return j - 1
    return -1


def functions(text):
    """(name, first line, last line) of every function body in the text."""
    toks = tokens(text)
    found = []
    stack = []  # per open brace: None, or (name, first line)
    for index, (word, line) in enumerate(toks):
        if word == "{":
            entry = None
            close = function_head(toks, index)
            if close >= 0:
                open_index = matching_open(toks, close, "(", ")")
                before = toks[open_index - 1][0] if open_index > 0 else ""
                if open_index > 0 and before not in CONTROL and before != "]" and (
                    before[0].isalpha() or before[0] == "_" or before in ">=+-*/%^&|!<[]~,"
                ):
                    # Walk back to the start of the declaration.
                    s = open_index - 1
                    while s > 0:
                        prev = toks[s - 1][0]
                        if prev in (";", "{", "}"):
                            break
                        if prev == ":" and s >= 2 and toks[s - 2][0] in ACCESS:
                            break
                        s -= 1
                    # The name: what stands before the first parenthesis.
                    first_paren = s
                    while toks[first_paren][0] != "(":
                        first_paren += 1
                    name_start = first_paren - 1
                    while name_start > s and (
                        toks[name_start - 1][0] == "::" or toks[name_start][0] == "::" or toks[name_start - 1][0] == "~"
                    ):
                        name_start -= 1
                    name = "".join(t for t, _ in toks[name_start:first_paren])
                    if name.isupper():  # a macro such as TEST(Suite, Case)
                        close_first = first_paren
                        depth = 0
                        for m in range(first_paren, len(toks)):
                            if toks[m][0] == "(":
                                depth += 1
                            elif toks[m][0] == ")":
                                depth -= 1
                                if depth == 0:
                                    close_first = m
                                    break
                        name += "(" + " ".join(t for t, _ in toks[first_paren + 1 : close_first]).replace(" ,", ",") + ")"
                    entry = (name, toks[s][1])
            stack.append(entry)
        elif word == "}" and stack:
            entry = stack.pop()
            if entry:
                found.append((entry[0], entry[1], line))
    return found


def git_top(root):
    """The top folder of the git checkout `root` lies in, or None."""
    try:
        shown = subprocess.run(
            ["git", "-C", root, "rev-parse", "--show-toplevel"], check=True, capture_output=True, text=True
        )
    except (OSError, subprocess.CalledProcessError):
        return None
    return shown.stdout.strip()


def source_files(root, folders):
    """The source files under `folders` of `root` (all of it when none is
    given), as paths from `root`: those git tracks when `root` is the top of
    a checkout, else all but those in hidden folders and in build/."""
    top = git_top(root)
    if top and os.path.realpath(top) == os.path.realpath(root):
        listed = subprocess.run(
            ["git", "-C", root, "ls-files", "-z", "--"] + (folders or ["."]), check=True, capture_output=True
        ).stdout.decode()
        return [path for path in listed.split("\0") if path.endswith(EXTENSIONS)]
    paths = []
    for folder in folders or ["."]:
        start = os.path.join(root, folder)
        if os.path.isfile(start):
            paths.append(os.path.normpath(folder))
            continue
        for here, subfolders, names in os.walk(start):
            subfolders[:] = sorted(
                name
                for name in subfolders
                if not name.startswith(".") and not (name == "build" and os.path.samefile(here, root))
            )
            paths.extend(os.path.relpath(os.path.join(here, name), root) for name in sorted(names))
    return [path for path in paths if path.endswith(EXTENSIONS)]


def main():
    parser = argparse.ArgumentParser(description="Lists functions and files over a length.")
    parser.add_argument("folders", nargs="*", help="folders or files to scan (default: the tree)")
    parser.add_argument("--function-lines", type=int, default=150, help="longest function allowed (150)")
    parser.add_argument("--file-lines", type=int, default=2000, help="longest source file allowed (2000)")
    parser.add_argument(
        "--root",
        default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
        help="the tree (default: the checkout of this script)",
    )
    args = parser.parse_args()
    root = args.root

    long_files = []
    long_functions = []
    for path in source_files(root, args.folders):
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        count = text.count("\n") + (0 if text.endswith("\n") or not text else 1)
        if count > args.file_lines:
            long_files.append((count, path))
        for name, first, last in functions(text):
            size = last - first + 1
            if size > args.function_lines:
                long_functions.append((size, path, first, name))

    for count, path in sorted(long_files, key=lambda f: (-f[0], f[1])):
        print(f"{path}: {count} lines (file)")
    for size, path, first, name in sorted(long_functions, key=lambda f: (-f[0], f[1], f[2])):
        print(f"{path}:{first}: {name}: {size} lines")
    return 1 if long_files or long_functions else 0


if __name__ == "__main__":
    sys.exit(main())
