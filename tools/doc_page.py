#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes one of the project's Markdown documents as a plain HTML page.

Usage: doc_page.py IN.md OUT.html

The page's link to the game format opens this (the service worker keeps it
for offline use), so it needs no script and no other file. It knows the
Markdown our documents use: headings, paragraphs, lists (with their
continued lines), tables, fenced code, and inline code, bold, italics,
links and pictures.
"""
import html
import os
import re
import sys

STYLE = """body { font: 16px/1.5 sans-serif; max-width: 50em; margin: 1em auto; padding: 0 1em;
  background: #202428; color: #e8e8e8; }
a { color: #9cf; } code, pre { font-family: monospace; background: #30363c; }
pre { padding: 0.5em; overflow-x: auto; } table { border-collapse: collapse; }
th, td { border: 1px solid #666; padding: 0.2em 0.5em; vertical-align: top; text-align: left; }
img { max-width: 100%; }"""


def inline(text):
    out = []
    # Code spans first: nothing inside them is markup.
    for i, part in enumerate(re.split(r'(`[^`]*`)', text)):
        if i % 2:
            out.append('<code>' + html.escape(part[1:-1]) + '</code>')
            continue
        s = html.escape(part, quote=False)
        s = re.sub(r'!\[([^\]]*)\]\(([^)\s]+)\)', lambda m: '<img alt="%s" src="%s">' % (m[1], html.escape(m[2])), s)
        s = re.sub(r'\[([^\]]+)\]\(([^)\s]+)\)', lambda m: '<a href="%s">%s</a>' % (html.escape(m[2]), m[1]), s)
        s = re.sub(r'\*\*([^*]+)\*\*', r'<strong>\1</strong>', s)
        s = re.sub(r'(?<![\w*])\*([^*\s][^*]*)\*(?![\w*])', r'<em>\1</em>', s)
        out.append(s)
    return ''.join(out)


def cells(line):
    return [c.strip() for c in line.strip().strip('|').split('|')]


def render(lines):
    out = []
    i = 0
    n = len(lines)
    while i < n:
        line = lines[i]
        if not line.strip():
            i += 1
            continue
        if line.startswith('```'):
            j = i + 1
            while j < n and not lines[j].startswith('```'):
                j += 1
            out.append('<pre><code>' + html.escape('\n'.join(lines[i + 1:j])) + '</code></pre>')
            i = j + 1
            continue
        m = re.match(r'(#{1,6})\s+(.*)', line)
        if m:
            k = len(m[1])
            out.append('<h%d>%s</h%d>' % (k, inline(m[2].strip()), k))
            i += 1
            continue
        if line.lstrip().startswith('|') and i + 1 < n and re.match(r'^\s*\|?[\s:|-]+\|?\s*$', lines[i + 1]):
            rows = ['<tr>' + ''.join('<th>%s</th>' % inline(c) for c in cells(line)) + '</tr>']
            i += 2
            while i < n and lines[i].lstrip().startswith('|'):
                rows.append('<tr>' + ''.join('<td>%s</td>' % inline(c) for c in cells(lines[i])) + '</tr>')
                i += 1
            out.append('<table>\n' + '\n'.join(rows) + '\n</table>')
            continue
        m = re.match(r'(\s*)([-*]|\d+\.)\s+', line)
        if m:
            tag = 'ol' if m[2][0].isdigit() else 'ul'
            items = []
            while i < n:
                m = re.match(r'(\s*)([-*]|\d+\.)\s+(.*)', lines[i])
                if not m or ('ol' if m[2][0].isdigit() else 'ul') != tag:
                    break
                item = [m[3]]
                i += 1
                # Its continued lines: indented, or running on without a blank.
                while i < n and lines[i].strip() and not re.match(r'\s*([-*]|\d+\.)\s+', lines[i]):
                    item.append(lines[i].strip())
                    i += 1
                items.append('<li>' + inline(' '.join(item)) + '</li>')
                while i < n and not lines[i].strip() and i + 1 < n and re.match(r'\s*([-*]|\d+\.)\s+', lines[i + 1]):
                    i += 1
            out.append('<%s>\n%s\n</%s>' % (tag, '\n'.join(items), tag))
            continue
        para = []
        while i < n and lines[i].strip() and not lines[i].startswith('```') and not re.match(r'#{1,6}\s', lines[i]) \
                and not re.match(r'\s*([-*]|\d+\.)\s+', lines[i]) and not lines[i].lstrip().startswith('|'):
            para.append(lines[i].strip())
            i += 1
        if not para:  # a line none of the above takes
            para.append(lines[i].strip())
            i += 1
        out.append('<p>' + inline(' '.join(para)) + '</p>')
    return '\n'.join(out)


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: doc_page.py IN.md OUT.html')
    with open(sys.argv[1], encoding='utf-8') as f:
        lines = f.read().split('\n')
    title = next((re.sub(r'^#+\s*', '', l).strip() for l in lines if l.startswith('# ')), 'Leapvista')
    body = render(lines)
    page = ('<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n'
            '<meta name="viewport" content="width=device-width, initial-scale=1">\n'
            '<title>%s</title>\n<style>\n%s\n</style>\n</head>\n<body>\n'
            '<p><a href="../index.html">Leapvista</a></p>\n%s\n</body>\n</html>\n') % (html.escape(title), STYLE, body)
    with open(sys.argv[2] + '.tmp', 'w', encoding='utf-8') as f:
        f.write(page)
    os.replace(sys.argv[2] + '.tmp', sys.argv[2])


if __name__ == '__main__':
    main()
