#!/usr/bin/env python3
# Lists the C++ functions longer than a limit (150 lines by default) and the
# source files longer than another (2,000 lines), in the files git tracks
# under the given folders (default: the whole tree), longest first. A
# function's length runs from the first line of its signature to its closing
# brace; a lambda counts as part of the function around it. Exits with 1 when
# it lists anything.
#
#   scripts/long-functions.py                 # the whole tree
#   scripts/long-functions.py tools           # tools/ only
#   scripts/long-functions.py --function-lines 100 engine
import argparse
import os
import subprocess
import sys

EXTENSIONS = (".h", ".hpp", ".cpp", ".cc", ".c")
CONTROL = {"if", "for", "while", "switch", "catch", "return", "sizeof", "alignof", "decltype", "noexcept"}
QUALIFIERS = {"const", "noexcept", "override", "final", "mutable", "volatile", "&", "&&"}
ACCESS = {"public", "private", "protected"}


def tokens(text):
    """The tokens of C++ source as (text, line), without comments, literals
    and preprocessor lines. Identifiers and numbers are whole tokens; any
    other character is a token of its own but for "::" and "->"."""
    out = []
    i = 0
    n = len(text)
    line = 1
    at_line_start = True
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            at_line_start = True
            i += 1
            continue
        if c in " \t\r\f\v":
            i += 1
            continue
        if at_line_start and c == "#":
            # A preprocessor line, with its continuations.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    line += 1
                    i += 1
                i += 1
            continue
        at_line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            line += text.count("\n", i, end)
            i = end
            continue
        if c == '"' or c == "'":
            # A raw string: R"delim( ... )delim", with any prefix before R.
            if c == '"' and i > 0 and text[i - 1] == "R":
                open_paren = text.find("(", i)
                closing = ")" + text[i + 1 : open_paren] + '"'
                end = text.find(closing, open_paren)
                end = n if end < 0 else end + len(closing)
                line += text.count("\n", i, end)
                i = end
                out.append(('""', line))
                continue
            # A digit separator (1'000) is not a character literal.
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c:
                if text[j] == "\\":
                    j += 1
                elif text[j] == "\n":
                    break
                j += 1
            out.append(('""', line))
            i = j + 1
            continue
        if c.isalnum() or c == "_":
            j = i
            while j < n and (text[j].isalnum() or text[j] == "_"):
                j += 1
            word = text[i:j]
            # A literal's prefix (u8"", L'', R"") belongs to the literal.
            if j < n and text[j] in "\"'" and word in ("R", "u8", "u", "U", "L", "u8R", "uR", "UR", "LR"):
                i = j  # a raw string's quote sees the R before it
                continue
            out.append((word, line))
            i = j
            continue
        if text.startswith("::", i) or text.startswith("->", i) or text.startswith("&&", i):
            out.append((text[i : i + 2], line))
            i += 2
            continue
        out.append((c, line))
        i += 1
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


def tracked_files(root, folders):
    listed = subprocess.run(
        ["git", "-C", root, "ls-files", "-z", "--"] + (folders or ["."]), check=True, capture_output=True
    ).stdout.decode()
    return [path for path in listed.split("\0") if path.endswith(EXTENSIONS)]


def main():
    parser = argparse.ArgumentParser(description="Lists functions and files over a length.")
    parser.add_argument("folders", nargs="*", help="folders or files to scan (default: the tree)")
    parser.add_argument("--function-lines", type=int, default=150, help="longest function allowed (150)")
    parser.add_argument("--file-lines", type=int, default=2000, help="longest source file allowed (2000)")
    args = parser.parse_args()
    root = subprocess.run(["git", "rev-parse", "--show-toplevel"], check=True, capture_output=True, text=True)
    root = root.stdout.strip()

    long_files = []
    long_functions = []
    for path in tracked_files(root, args.folders):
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
