#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The guides (docs/guides/*.md) and README.md show code and its output verbatim from files under
docs/guides/snippets/, which the test stages 85-guides and 80-dotnet compile and run. In a
Markdown file,

    <!-- snippet: snippets/solve.c -->
    ```c
    ...the file's text...
    ```

marks a fenced block that must hold exactly the named file (a path relative to the Markdown
file's folder).

    guide_snippets.py check    every marked block equals its file, and every snippet file is shown
    guide_snippets.py update   rewrites the marked blocks from the files
"""
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
GUIDES = os.path.join(ROOT, "docs", "guides")
SNIPPETS = os.path.join(GUIDES, "snippets")
MARKER = re.compile(r"^<!-- snippet: (\S+) -->\n```[a-z+]*\n", re.M)


def blocks(text):
    """(file name, start, end) of each marked block's content."""
    for match in MARKER.finditer(text):
        end = text.find("\n```\n", match.end() - 1)
        if end < 0:
            raise SystemExit("unterminated block after %s" % match.group(0).strip())
        yield match.group(1), match.end(), end + 1


def documents():
    return [os.path.join(GUIDES, name) for name in sorted(os.listdir(GUIDES)) if name.endswith(".md")] + \
        [os.path.join(ROOT, "README.md")]


def main(mode):
    problems, shown = [], set()
    for path in documents():
        guide = os.path.relpath(path, ROOT)
        with open(path, encoding="utf-8") as file:
            text = file.read()
        pieces, last = [], 0
        for name, start, end in blocks(text):
            snippet = os.path.normpath(os.path.join(os.path.dirname(path), name))
            shown.add(snippet)
            with open(snippet, encoding="utf-8") as file:
                wanted = file.read()
            if text[start:end] != wanted:
                problems.append("%s: the block of %s differs from the file" % (guide, name))
            pieces += [text[last:start], wanted]
            last = end
        pieces.append(text[last:])
        if mode == "update" and "".join(pieces) != text:
            with open(path, "w", encoding="utf-8") as file:
                file.write("".join(pieces))
            print("updated", guide)
    for name in sorted(os.listdir(SNIPPETS)):
        if os.path.join(SNIPPETS, name) not in shown:
            problems.append("snippets/%s is shown nowhere" % name)
    if mode == "check":
        for problem in problems:
            print("FAILED:", problem)
        print("guide snippets: %d blocks shown, %d problems" % (len(shown), len(problems)))
        return 1 if problems else 0
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2 or sys.argv[1] not in ("check", "update"):
        raise SystemExit(__doc__)
    sys.exit(main(sys.argv[1]))
